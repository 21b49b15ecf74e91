// The fog tunnel scene: ten breathing rings of grey cubes sliding along the z axis.
#include "cubes/fog_tunnel.h"

#include "assets/prepare.h"
#include "cubes/cube.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

const int tunnelRingCount = 10;
const double ringWave = 0.3141592653589793; // pi / 10: one breath per 20 units of z
const float tunnelLength = 10.0f;           // a ring past this depth starts again at the mouth

static void setUpFog(float density)
{
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, backgroundColor);
    glFogf(GL_FOG_DENSITY, density);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 5.0f);
    glEnable(GL_FOG);
}

static void drawRingCube(float angle, float x, float y, float z, float halfSize)
{
    glPushMatrix();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(x, y, z);
    drawGreyCube(halfSize);
    glPopMatrix();
}

void sceneFogTunnel(float fogDensity)
{
    glLoadIdentity();
    setUpFog(fogDensity);

    double phase = demoPhase;
    glPushMatrix();
    gluLookAt(5.0 * sin(phase), 5.0 * cos(phase), 0.0, 0.0, 0.0, 5.0, 0.0, 1.0, 0.0);

    for (int i = 0; i < tunnelRingCount; i++) {
        float z = tunnelSceneTable[i];
        float angle = 9.0f * i;
        // The cubes' half-size is half the radius, so neighbours touch along an edge.
        float r = (float)(1.0 + sin(phase + z * ringWave));
        float s = r * 0.5f;
        drawRingCube(angle, -r, 0.0f, z, s);
        drawRingCube(angle, r, 0.0f, z, s);
        drawRingCube(angle, 0.0f, r, z, s);
        drawRingCube(angle, 0.0f, -r, z, s);
    }
    glPopMatrix();
    glDisable(GL_FOG);
    // Each ring reads only its own place, so the rings may move after all of them are drawn.
    advanceTunnelRings();
}

void advanceTunnelRings()
{
    // The rings advance per drawn frame; the step that would reach the end lands just past it.
    for (int i = 0; i < tunnelRingCount; i++) {
        float advanced = (float)((double)tunnelSceneTable[i] + 0.1);
        tunnelSceneTable[i] = advanced > tunnelLength ? 0.0f : advanced;
    }
}

void resetTunnelRings()
{
    resetTunnelSceneTable();
}
