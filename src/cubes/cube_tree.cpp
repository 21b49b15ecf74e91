// The cube tree scene: a branching tree of cubes that glows by the frame buffer's alpha.
#include "cubes/cube_tree.h"

#include "cubes/cube.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

void drawCubeTree(float angle, int depth, float spread)
{
    if (depth <= 0)
        return;
    glPushMatrix();
    glTranslatef(0.0f, 2.0f, 0.0f);

    float first = angle + spread;
    glPushMatrix();
    glRotatef(first, 1.0f, 0.0f, 1.0f);
    drawCubeTree(first, depth - 1, spread);
    glPopMatrix();

    float second = angle - spread;
    glPushMatrix();
    glRotatef(second, 0.0f, 1.0f, 1.0f);
    drawCubeTree(second, depth - 1, spread);
    glPopMatrix();

    // The node's own cube comes after both subtrees, so the root is drawn last.
    drawColourCube(1.0f);
    glPopMatrix();
}

int cubeTreeDepth(double phase)
{
    return (int)(2.5 * sin(phase / 3.0) + 7.0);
}

void sceneCubeTree()
{
    double phase = demoPhase;
    glLoadIdentity();
    glPushMatrix();
    gluLookAt(20.0 * sin(phase), 10.0 * sin(2.0 * phase), 10.0, 0.0, 10.0, 0.0, 0.0, 1.0, 0.0);

    // Each fragment adds its colour weighted by the alpha already there, so overlaps glow.
    glBlendFunc(GL_DST_ALPHA, GL_ONE);
    glEnable(GL_BLEND);

    float angle = (float)(45.0 * cos(2.0 * phase) + 46.0);
    float spread = (float)(45.0 * sin(phase / 2.0) + 90.0);
    drawCubeTree(angle, cubeTreeDepth(phase), spread);

    glDisable(GL_BLEND);
    glPopMatrix();
}
