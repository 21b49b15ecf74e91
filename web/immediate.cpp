// Immediate mode: glBegin and glEnd with the vertex, colour and texture-coordinate calls. Each vertex is
// transformed to clip space here, in single precision as the desktop's GL transforms it, and its primitive
// is assembled into triangles: quads split as Mesa splits them, lines widened to the line width across
// their minor axis and points to squares, so that points, lines and faces share the frame's runs.
#include "batch.h"
#include "matrices.h"
#include "pipeline.h"
#include "state.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

// A colour channel in [0, 1] as a half float, rounded to the nearest (ties to even).
static uint16_t halfOf(float value)
{
    const float smallestNormal = 6.103515625e-05f; // 2^-14
    if (value < smallestNormal)
        return (uint16_t)lrintf(value * 16777216.0f); // a multiple of 2^-24
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    uint32_t mantissa = bits & 0x7fffff;
    uint32_t half = ((((bits >> 23) & 0xff) - 127 + 15) << 10) | (mantissa >> 13);
    uint32_t rest = mantissa & 0x1fff;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        half++;
    return (uint16_t)half;
}

static bool closeBlockRun()
{
    return closeRun(effectiveDrawState(renderer.blockOpaque, renderer.blockTexture), renderer.blockFirst);
}

// Room for count vertices. When the batch cannot grow, what it holds is drawn at once and the block goes
// on in an empty batch; only when even that fails is the primitive lost, with GL's out-of-memory error.
static Vertex *room(int count)
{
    if (Vertex *out = reserveVertices(count))
        return out;
    if (!closeBlockRun())
        recordError(GL_OUT_OF_MEMORY);
    flushBatches();
    renderer.blockFirst = 0;
    Vertex *out = reserveVertices(count);
    if (!out)
        recordError(GL_OUT_OF_MEMORY);
    return out;
}

static void emitTriangle(const Vertex &a, const Vertex &b, const Vertex &c)
{
    if (Vertex *out = room(3)) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
    }
}

// A quad (v0, v1, v2, v3) as the triangles (v0, v1, v3) and (v1, v2, v3): the split the desktop's frames
// show where the knot tube's swirled quads are folded.
static void emitQuad(const Vertex &v0, const Vertex &v1, const Vertex &v2, const Vertex &v3)
{
    if (Vertex *out = room(6)) {
        out[0] = v0;
        out[1] = v1;
        out[2] = v3;
        out[3] = v1;
        out[4] = v2;
        out[5] = v3;
    }
}

// The part of a line in front of the near plane (z >= -w in clip space) is what the desktop draws of it.
static void cutAtNearPlane(Vertex &behind, const Vertex &front)
{
    float db = behind.clip[2] + behind.clip[3];
    float df = front.clip[2] + front.clip[3];
    float t = db / (db - df);
    for (int c = 0; c < 4; c++)
        behind.clip[c] += t * (front.clip[c] - behind.clip[c]);
}

// GL's aliased line of width w covers, in each column of an x-major line (each row of a y-major one), the
// pixel centres within w / 2 of it across the minor axis: the quad that far either side of it covers the
// same centres. Width 1 is one pixel per column. As GL asks of lines without antialiasing, Mesa rounds
// the width to a whole number of pixels first (halves up: 4.5 draws 5) within its range of 1 to 255.
const float widestLine = 255;

static float drawnLineWidth()
{
    float rounded = floorf(renderer.lineWidth + 0.5f);
    return rounded < 1 ? 1 : rounded > widestLine ? widestLine : rounded;
}

static void emitLine(Vertex a, Vertex b)
{
    bool aBehind = a.clip[2] + a.clip[3] < 0;
    bool bBehind = b.clip[2] + b.clip[3] < 0;
    if (aBehind && bBehind)
        return;
    if (aBehind)
        cutAtNearPlane(a, b);
    if (bBehind)
        cutAtNearPlane(b, a);
    float width = (float)renderer.viewport[2], height = (float)renderer.viewport[3];
    float dx = (b.clip[0] / b.clip[3] - a.clip[0] / a.clip[3]) * width;
    float dy = (b.clip[1] / b.clip[3] - a.clip[1] / a.clip[3]) * height;
    bool xMajor = fabsf(dx) >= fabsf(dy);
    int across = xMajor ? 1 : 0;
    // Half the width in normalised device coordinates, where the viewport spans 2.
    float half = drawnLineWidth() / (xMajor ? height : width);
    Vertex quad[4] = {a, b, b, a};
    quad[0].clip[across] -= half * a.clip[3];
    quad[1].clip[across] -= half * b.clip[3];
    quad[2].clip[across] += half * b.clip[3];
    quad[3].clip[across] += half * a.clip[3];
    emitQuad(quad[0], quad[1], quad[2], quad[3]);
}

// A point of size 1: the pixel square around it.
static void emitPoint(const Vertex &v)
{
    if (v.clip[2] + v.clip[3] < 0)
        return;
    float halfX = v.clip[3] / (float)renderer.viewport[2], halfY = v.clip[3] / (float)renderer.viewport[3];
    Vertex square[4] = {v, v, v, v};
    square[0].clip[0] -= halfX;
    square[0].clip[1] -= halfY;
    square[1].clip[0] += halfX;
    square[1].clip[1] -= halfY;
    square[2].clip[0] += halfX;
    square[2].clip[1] += halfY;
    square[3].clip[0] -= halfX;
    square[3].clip[1] += halfY;
    emitQuad(square[0], square[1], square[2], square[3]);
}

// The vertex n of the block (from 0) completes the primitives it ends; strips and fans keep what their
// next primitives share.
static void assemble(const Vertex &v)
{
    RendererState &s = renderer;
    Vertex *c = s.corners;
    int n = s.blockVertices++;
    switch (s.blockMode) {
    case GL_POINTS:
        emitPoint(v);
        break;
    case GL_LINES:
        if (n % 2 == 1)
            emitLine(c[0], v);
        c[0] = v;
        break;
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
        if (n == 0)
            s.blockStart = v;
        else
            emitLine(c[0], v);
        c[0] = v;
        break;
    case GL_TRIANGLES:
        c[n % 3] = v;
        if (n % 3 == 2)
            emitTriangle(c[0], c[1], c[2]);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle has its first two vertices swapped, so that all keep the strip's winding.
        if (n >= 2) {
            if (n % 2 == 0)
                emitTriangle(c[0], c[1], v);
            else
                emitTriangle(c[1], c[0], v);
            c[0] = c[1];
        }
        c[n >= 2 ? 1 : n] = v;
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        if (n == 0)
            s.blockStart = v;
        else if (n >= 2)
            emitTriangle(s.blockStart, c[0], v);
        c[0] = v;
        break;
    case GL_QUADS:
        c[n % 4] = v;
        if (n % 4 == 3)
            emitQuad(c[0], c[1], c[2], c[3]);
        break;
    case GL_QUAD_STRIP:
        // The quad of the pairs (v0, v1) and (v2, v3) is v0, v1, v3, v2.
        if (n >= 3 && n % 2 == 1) {
            emitQuad(c[0], c[1], v, c[2]);
            c[0] = c[2];
            c[1] = v;
        } else {
            c[n < 2 ? n : 2] = v;
        }
        break;
    }
}

extern "C" {

void glBegin(GLenum mode)
{
    if (renderer.blockMode != noBlock) {
        recordError(GL_INVALID_OPERATION);
        return;
    }
    // Mesa's compatibility profile takes the adjacency modes too, which the demo never gives: their blocks
    // are taken and draw nothing here. Patches need a tessellation shader; any other mode is none of GL's.
    const GLenum patches = 0x000e;
    if (mode >= patches) {
        recordError(mode == patches ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
        return;
    }
    renderer.blockMode = mode;
    renderer.blockFirst = vertexCount();
    renderer.blockOpaque = true;
    renderer.blockTexture = currentTexture();
    renderer.blockVertices = 0;
}

// An incomplete last primitive is dropped, as in GL; a loop is closed back to its first vertex.
void glEnd()
{
    if (renderer.blockMode == noBlock) {
        recordError(GL_INVALID_OPERATION);
        return;
    }
    if (renderer.blockMode == GL_LINE_LOOP && renderer.blockVertices >= 2)
        emitLine(renderer.corners[0], renderer.blockStart);
    if (!closeBlockRun())
        recordError(GL_OUT_OF_MEMORY);
    renderer.blockMode = noBlock;
}

// A vertex outside a block draws nothing.
void glVertex3f(float x, float y, float z)
{
    if (renderer.blockMode == noBlock)
        return;
    const float *m = modelViewProjection();
    Vertex v;
    for (int row = 0; row < 4; row++)
        v.clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    memcpy(v.colour, renderer.colour, sizeof v.colour);
    v.texCoord[0] = renderer.texCoord[0];
    v.texCoord[1] = renderer.texCoord[1];
    v.fog = 0;
    v.texture = (uint16_t)renderer.blockTexture;
    v.unused = 0;
    if (renderer.fogging) {
        // The fog coordinate is the eye-space depth's magnitude.
        const float *e = modelView();
        v.fog = fabsf(e[2] * x + e[6] * y + e[10] * z + e[14]);
    }
    renderer.blockOpaque = renderer.blockOpaque && renderer.colourOpaque;
    assemble(v);
}

void glVertex3fv(const float *xyz)
{
    glVertex3f(xyz[0], xyz[1], xyz[2]);
}

void glColor4f(float red, float green, float blue, float alpha)
{
    renderer.colour[0] = halfOf(clamped(red));
    renderer.colour[1] = halfOf(clamped(green));
    renderer.colour[2] = halfOf(clamped(blue));
    renderer.colour[3] = halfOf(clamped(alpha));
    renderer.colourOpaque = alpha >= 1.0f;
}

void glColor3f(float red, float green, float blue)
{
    glColor4f(red, green, blue, 1.0f);
}

void glColor3fv(const float *rgb)
{
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

void glColor4fv(const float *rgba)
{
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void glTexCoord2f(float s, float t)
{
    renderer.texCoord[0] = s;
    renderer.texCoord[1] = t;
}
}
