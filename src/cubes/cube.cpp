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

// The tables above name each vertex by its signs; a cube takes its vertices from its eight corners,
// computed once per cube with the same products, since three products per vertex were most of the
// cube grid's own time. A corner's index has bit 0, 1 or 2 set where its x, y or z sign is +1.
static unsigned char faceCornerIds[6][4];
static unsigned char wireCornerIds[15][2];
static bool cornerIdsReady = false;

static int cornerId(const signed char *sign)
{
    return (sign[0] > 0) | (sign[1] > 0) << 1 | (sign[2] > 0) << 2;
}

static void prepareCornerIds()
{
    for (int face = 0; face < 6; face++)
        for (int corner = 0; corner < 4; corner++)
            faceCornerIds[face][corner] = (unsigned char)cornerId(faceCorners[face][corner]);
    for (int segment = 0; segment < 15; segment++)
        for (int end = 0; end < 2; end++)
            wireCornerIds[segment][end] = (unsigned char)cornerId(wireSegments[segment][end]);
    cornerIdsReady = true;
}

static void computeCorners(float s, float corners[8][3])
{
    if (!cornerIdsReady)
        prepareCornerIds();
    float minus = -1 * s, plus = +1 * s;
    for (int id = 0; id < 8; id++) {
        corners[id][0] = id & 1 ? plus : minus;
        corners[id][1] = id & 2 ? plus : minus;
        corners[id][2] = id & 4 ? plus : minus;
    }
}

// Emits two consecutive faces of the table inside an open GL_QUADS block.
static void emitFacePair(int first, const float corners[8][3])
{
    for (int face = first; face < first + 2; face++)
        for (int corner = 0; corner < 4; corner++)
            glVertex3fv(corners[faceCornerIds[face][corner]]);
}

void drawColourCube(float halfSize)
{
    const float *c = cubeColour;
    float corners[8][3];
    computeCorners(halfSize, corners);
    glBegin(GL_QUADS);
    glColor4f(c[0] * 0.7f, c[1] * 0.7f, c[2] * 0.7f, c[3]);
    emitFacePair(0, corners);
    glColor4f(c[0] * 0.9f, c[1] * 0.9f, c[2] * 0.9f, c[3]);
    emitFacePair(2, corners);
    glColor4f(c[0], c[1], c[2], c[3]);
    emitFacePair(4, corners);
    glEnd();
}

void drawGreyCube(float halfSize)
{
    float corners[8][3];
    computeCorners(halfSize, corners);
    glBegin(GL_QUADS);
    glColor4f(0.7f, 0.7f, 0.7f, 0.5f);
    emitFacePair(0, corners);
    glColor4f(0.9f, 0.9f, 0.9f, 0.5f);
    emitFacePair(2, corners);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    emitFacePair(4, corners);
    glEnd();
}

// Shaded the other way round from the two cubes above: brightest on the z faces.
void drawSolidCube(float halfSize)
{
    const float *c = solidCubeColour;
    float corners[8][3];
    computeCorners(halfSize, corners);
    glBegin(GL_QUADS);
    glColor3f(c[0], c[1], c[2]);
    emitFacePair(0, corners);
    glColor3f(c[0] * 0.9f, c[1] * 0.9f, c[2] * 0.9f);
    emitFacePair(2, corners);
    glColor3f(c[0] * 0.7f, c[1] * 0.7f, c[2] * 0.7f);
    emitFacePair(4, corners);
    glEnd();
}

static void emitWire(const float corners[8][3], float greyLevel)
{
    glColor3f(greyLevel, greyLevel, greyLevel);
    glBegin(GL_LINES);
    for (int segment = 0; segment < 15; segment++) {
        glVertex3fv(corners[wireCornerIds[segment][0]]);
        glVertex3fv(corners[wireCornerIds[segment][1]]);
    }
    glEnd();
}

void drawWireCube(float halfSize, float greyLevel)
{
    float corners[8][3];
    computeCorners(halfSize, corners);
    emitWire(corners, greyLevel);
}

void drawBlendedWireCube(float halfSize, float greyLevel)
{
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float corners[8][3];
    computeCorners(halfSize, corners);
    emitWire(corners, greyLevel);
    // A quarter turn about x maps (x, y, z) to (x, -z, y) and supplies the two edges the first pass lacks.
    glPushMatrix();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    emitWire(corners, greyLevel);
    glPopMatrix();
    glDisable(GL_BLEND);
}
