// Immediate mode: glBegin and glEnd with the vertex, colour and texture-coordinate calls. Each vertex is
// transformed to clip space here, in single precision as the desktop's GL transforms it, and its primitive
// is assembled into triangles: quads split as Mesa splits them, lines widened to one pixel across their
// major axis, so that lines and faces share the frame's runs.
#include "batch.h"
#include "matrices.h"
#include "pipeline.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

static GLenum blockMode = GL_TRIANGLES;
static int blockFirst = 0;
static bool blockOpaque = true;
static int blockTexture = 0;
static Vertex corners[4];
static int cornerCount = 0;

static uint16_t currentColour[4] = {0x3c00, 0x3c00, 0x3c00, 0x3c00}; // white, in half floats
static bool currentOpaque = true;
static float currentTexCoord[2] = {0, 0};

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

// GL clamps a colour to [0, 1] before it is drawn: an alpha below 0 draws nothing visible.
static float clamped(float value)
{
    return value < 0 ? 0 : value > 1 ? 1 : value;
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

// GL's aliased line of width 1 covers one pixel per column of an x-major line (per row of a y-major one):
// the quad half a pixel either side of it across the major axis covers the same pixel centres.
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
    float width, height;
    viewportSize(&width, &height);
    float dx = (b.clip[0] / b.clip[3] - a.clip[0] / a.clip[3]) * width;
    float dy = (b.clip[1] / b.clip[3] - a.clip[1] / a.clip[3]) * height;
    bool xMajor = fabsf(dx) >= fabsf(dy);
    int across = xMajor ? 1 : 0;
    float halfPixel = xMajor ? 1.0f / height : 1.0f / width; // in normalised device coordinates
    Vertex quad[4] = {a, b, b, a};
    quad[0].clip[across] -= halfPixel * a.clip[3];
    quad[1].clip[across] -= halfPixel * b.clip[3];
    quad[2].clip[across] += halfPixel * b.clip[3];
    quad[3].clip[across] += halfPixel * a.clip[3];
    Vertex *out = reserveVertices(6);
    out[0] = quad[0];
    out[1] = quad[1];
    out[2] = quad[3];
    out[3] = quad[1];
    out[4] = quad[2];
    out[5] = quad[3];
}

// A complete primitive: quads (v0, v1, v2, v3) become (v0, v1, v3) and (v1, v2, v3), as Mesa splits them.
static void emitPrimitive()
{
    if (blockMode == GL_TRIANGLES) {
        Vertex *out = reserveVertices(3);
        memcpy(out, corners, sizeof(Vertex) * 3);
    } else if (blockMode == GL_QUADS) {
        Vertex *out = reserveVertices(6);
        out[0] = corners[0];
        out[1] = corners[1];
        out[2] = corners[3];
        out[3] = corners[1];
        out[4] = corners[2];
        out[5] = corners[3];
    } else {
        emitLine(corners[0], corners[1]);
    }
    cornerCount = 0;
}

static int cornersOf(GLenum mode)
{
    return mode == GL_QUADS ? 4 : mode == GL_TRIANGLES ? 3 : 2;
}

extern "C" {

// Of the primitives only those the demo draws are assembled; a block of any other kind draws nothing.
void glBegin(GLenum mode)
{
    blockMode = mode;
    blockFirst = vertexCount();
    blockOpaque = true;
    blockTexture = currentTexture();
    cornerCount = 0;
}

// An incomplete last primitive is dropped, as in GL.
void glEnd()
{
    cornerCount = 0;
    closeRun(effectiveDrawState(blockOpaque, blockTexture), blockFirst);
}

void glVertex3f(float x, float y, float z)
{
    if (blockMode != GL_QUADS && blockMode != GL_TRIANGLES && blockMode != GL_LINES)
        return;
    const float *m = modelViewProjection();
    Vertex &v = corners[cornerCount++];
    for (int row = 0; row < 4; row++)
        v.clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    memcpy(v.colour, currentColour, sizeof currentColour);
    v.texCoord[0] = currentTexCoord[0];
    v.texCoord[1] = currentTexCoord[1];
    v.fog = 0;
    v.texture = (uint16_t)blockTexture;
    v.unused = 0;
    if (fogEnabled()) {
        // The fog coordinate is the eye-space depth's magnitude.
        const float *e = modelView();
        v.fog = fabsf(e[2] * x + e[6] * y + e[10] * z + e[14]);
    }
    blockOpaque = blockOpaque && currentOpaque;
    if (cornerCount == cornersOf(blockMode))
        emitPrimitive();
}

void glVertex3fv(const float *xyz)
{
    glVertex3f(xyz[0], xyz[1], xyz[2]);
}

void glColor4f(float red, float green, float blue, float alpha)
{
    currentColour[0] = halfOf(clamped(red));
    currentColour[1] = halfOf(clamped(green));
    currentColour[2] = halfOf(clamped(blue));
    currentColour[3] = halfOf(clamped(alpha));
    currentOpaque = alpha >= 1.0f;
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
    currentTexCoord[0] = s;
    currentTexCoord[1] = t;
}
}
