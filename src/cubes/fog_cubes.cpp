// The fog column scene: a hundred spinning cubes with their satellites, drifting towards the camera.
#include "cubes/fog_cubes.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "cubes/cube.h"
#include "frame/clock.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

int fogCubesLastMs = 0;

const int fogLevelCount = 100;
const int untexturedId = 18;                  // holds no image, so what is drawn next shows its plain colours
const double levelTurn = 0.06283185307179587; // 2 pi / 100: one swing of the helix over the column
const double helixTurn = 0.25132741228718347; // 2 pi / 25: satellites turn once per 25 units of z
static const float firstSpinAxis[3] = {0.0f, 1.0f, 1.25f};
static const float secondSpinAxis[3] = {1.0f, 1.0f, 1.0f};
static const float glowSides[2] = {1.0f, -1.0f}; // x offsets of a level's two glows

static void setUpFog()
{
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, backgroundColor);
    glFogf(GL_FOG_DENSITY, 0.05f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 10.0f);
    glEnable(GL_FOG);
}

// A grey satellite at angle `around` about the column's axis, spun by the phase about its own axis.
static void drawSatellite(double phase, int level, float z, double around, const float spinAxis[3])
{
    glPushMatrix();
    glRotatef((float)(360.0 * sin(phase + level * levelTurn)), 0.0f, 0.0f, 1.25f);
    glTranslatef((float)(2.0 * sin(around)), (float)(2.0 * cos(around)), z);
    glPushMatrix();
    glRotatef((float)phase, spinAxis[0], spinAxis[1], spinAxis[2]);
    drawSolidCube(0.4f);
    glPopMatrix();
    glPopMatrix();
}

void sceneFogCubes()
{
    glDisable(GL_BLEND);
    setUpFog();

    double phase = demoPhase;
    glPushMatrix();
    gluLookAt(sin(phase / 2.0), cos(phase / 3.0), 110.0 - (10.0 * sin(phase) + 10.0),
              3.0 * sin(phase / 2.0 + M_PI / 2.0), 3.0 * cos(phase / 3.0 + M_PI / 2.0),
              25.0 * sin(0.2 * phase + M_PI / 2.0) + 75.0, 0.0, 1.0, 0.0);

    for (int i = 0; i < fogLevelCount; i++) {
        float z = fogSceneTable[i];

        glPushMatrix();
        glTranslatef(0.0f, 0.0f, z);
        glRotatef((float)(360.0 * sin(phase + i)), 1.0f, 1.0f, 1.25f);
        glScalef(0.25f, 0.25f, 0.25f);
        drawColourCube(0.75f);
        drawBlendedWireCube(1.0f, 0.0f);
        glPopMatrix();

        // The glows keep the depth test, so the cubes in front hide them.
        if (i % 2 == 1) {
            for (float side : glowSides) {
                glPushMatrix();
                glTranslatef(0.0f, 0.0f, z);
                drawBillboard(glowTexture, side, 0.0f, 0.0f, 0.25f, 1);
                glPopMatrix();
            }
        }
        bindSpriteTexture(untexturedId, 0.0f, 0.0f, 0.0f);

        // The two satellites sit on opposite sides of the axis: a double helix along the column.
        drawSatellite(phase, i, z, z * helixTurn, firstSpinAxis);
        drawSatellite(phase, i, z, z * helixTurn + M_PI, secondSpinAxis);
    }
    glPopMatrix();
    glDisable(GL_FOG);
    // Each level reads only its own place, so the column may move after the whole of it is drawn.
    advanceFogColumn();
}

void advanceFogColumn()
{
    for (int i = 0; i < fogLevelCount; i++)
        fogSceneTable[i] += (float)(demoTimeMs - fogCubesLastMs) * 0.001f;
    fogCubesLastMs = demoTimeMs;
}

void resetFogColumn()
{
    resetFogSceneTable();
    fogCubesLastMs = 0;
}
