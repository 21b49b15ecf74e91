// The cube primitives: solid cubes shaded per pair of opposite faces, and wire-frame outlines.
#include "cubes/cube.h"

#include <GL/gl.h>

float cubeColour[4] = {0.4f, 0.5f, 0.6f, 0.05f};
float solidCubeColour[4] = {0.5f, 0.5f, 0.5f, 0.5f};

// Corners of the six faces as signs of the half-size: the z planes, the x planes, the y planes, so
// each pair of opposite faces follows one colour.
static const signed char faceCorners[6][4][3] = {
    {{-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}}, // z = -s
    {{-1, +1, +1}, {+1, +1, +1}, {+1, -1, +1}, {-1, -1, +1}}, // z = +s
    {{-1, +1, -1}, {-1, +1, +1}, {-1, -1, +1}, {-1, -1, -1}}, // x = -s
    {{+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}, {+1, -1, -1}}, // x = +s
    {{-1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}}, // y = -s
    {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}}, // y = +s
};

// The outline's fifteen segments as pairs of corners; two edges are missing and some are drawn twice,
// so a single outline needs its turned twin to be complete.
static const signed char wireSegments[15][2][3] = {
    {{-1, +1, -1}, {+1, +1, -1}}, //  1
    {{+1, -1, -1}, {-1, -1, -1}}, //  2
    {{-1, +1, -1}, {-1, +1, +1}}, //  3
    {{+1, +1, +1}, {+1, -1, +1}}, //  4
    {{-1, -1, +1}, {-1, +1, +1}}, //  5
    {{-1, +1, -1}, {-1, +1, +1}}, //  6
    {{-1, -1, +1}, {-1, -1, -1}}, //  7
    {{-1, +1, -1}, {+1, +1, -1}}, //  8
    {{+1, +1, +1}, {+1, -1, +1}}, //  9
    {{+1, -1, -1}, {+1, +1, -1}}, // 10
    {{-1, -1, -1}, {-1, -1, +1}}, // 11
    {{+1, -1, +1}, {+1, -1, -1}}, // 12
    {{-1, -1, -1}, {-1, +1, -1}}, // 13
    {{-1, +1, +1}, {+1, +1, +1}}, // 14
    {{-1, +1, -1}, {+1, +1, -1}}, // 15
};

static void emitCorner(const signed char *sign, float s)
{
    glVertex3f(sign[0] * s, sign[1] * s, sign[2] * s);
}

// Emits two consecutive faces of the table inside an open GL_QUADS block.
static void emitFacePair(int first, float s)
{
    for (int face = first; face < first + 2; face++)
        for (int corner = 0; corner < 4; corner++)
            emitCorner(faceCorners[face][corner], s);
}

void drawColourCube(float halfSize)
{
    const float *c = cubeColour;
    glBegin(GL_QUADS);
    glColor4f(c[0] * 0.7f, c[1] * 0.7f, c[2] * 0.7f, c[3]);
    emitFacePair(0, halfSize);
    glColor4f(c[0] * 0.9f, c[1] * 0.9f, c[2] * 0.9f, c[3]);
    emitFacePair(2, halfSize);
    glColor4f(c[0], c[1], c[2], c[3]);
    emitFacePair(4, halfSize);
    glEnd();
}

void drawGreyCube(float halfSize)
{
    glBegin(GL_QUADS);
    glColor4f(0.7f, 0.7f, 0.7f, 0.5f);
    emitFacePair(0, halfSize);
    glColor4f(0.9f, 0.9f, 0.9f, 0.5f);
    emitFacePair(2, halfSize);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    emitFacePair(4, halfSize);
    glEnd();
}

// Shaded the other way round from the two cubes above: brightest on the z faces.
void drawSolidCube(float halfSize)
{
    const float *c = solidCubeColour;
    glBegin(GL_QUADS);
    glColor3f(c[0], c[1], c[2]);
    emitFacePair(0, halfSize);
    glColor3f(c[0] * 0.9f, c[1] * 0.9f, c[2] * 0.9f);
    emitFacePair(2, halfSize);
    glColor3f(c[0] * 0.7f, c[1] * 0.7f, c[2] * 0.7f);
    emitFacePair(4, halfSize);
    glEnd();
}

void drawWireCube(float halfSize, float greyLevel)
{
    glColor3f(greyLevel, greyLevel, greyLevel);
    glBegin(GL_LINES);
    for (int segment = 0; segment < 15; segment++) {
        emitCorner(wireSegments[segment][0], halfSize);
        emitCorner(wireSegments[segment][1], halfSize);
    }
    glEnd();
}

void drawBlendedWireCube(float halfSize, float greyLevel)
{
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawWireCube(halfSize, greyLevel);
    // A quarter turn about x maps (x, y, z) to (x, -z, y) and supplies the two edges the first pass lacks.
    glPushMatrix();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    drawWireCube(halfSize, greyLevel);
    glPopMatrix();
    glDisable(GL_BLEND);
}
