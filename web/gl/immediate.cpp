// Immediate mode: glBegin and glEnd with the vertex, colour and texture-coordinate calls. Each vertex is
// transformed to clip space here, in single precision as the desktop's GL transforms it, and its primitive
// is assembled into triangles: quads split as Mesa splits them, lines widened to the line width across
// their minor axis and points to squares, so that points, lines and faces share the frame's runs.
#include "batch.h"
#include "context.h"
#include "matrices.h"
#include "pipeline.h"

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
    return closeRun(effectiveDrawState(renderer.blockOpaque, renderer.blockTexture, renderer.blockFogging),
                    renderer.blockFirst);
}

// Room for count vertices of the block's stream. When the batch cannot grow, what it holds is drawn at
// once and the block goes on in an empty batch; only when even that fails is the primitive lost, with GL's
// out-of-memory error.
template <typename Stored> static Stored *room(Stored *(*reserve)(int), int count)
{
    if (Stored *out = reserve(count))
        return out;
    if (!closeBlockRun())
        recordError(GL_OUT_OF_MEMORY);
    flushBatches();
    renderer.blockFirst = 0;
    Stored *out = reserve(count);
    if (!out)
        recordError(GL_OUT_OF_MEMORY);
    return out;
}

// Every primitive reaches the batch as a quad of four vertices, which the WebGL side draws through a fixed
// index pattern as (v0, v1, v3) and (v1, v2, v3): the split the desktop's frames show where the knot
// tube's swirled quads are folded. A triangle is the quad (a, b, c, c), whose second half has no area and
// draws nothing; so quads and lines are uploaded as four vertices, not six.
// Each corner is stored at its own position with the rest of the vertex it comes from, in the block's
// stream: a plain vertex takes the position and the colour alone.
static void storeQuad(const float *const (&clip)[verticesPerQuad],
                      const Vertex *const (&from)[verticesPerQuad])
{
    if (renderer.blockPlain) {
        if (PlainVertex *out = room(reservePlainVertices, verticesPerQuad))
            for (int i = 0; i < verticesPerQuad; i++) {
                memcpy(out[i].clip, clip[i], sizeof out[i].clip);
                memcpy(out[i].colour, from[i]->colour, sizeof out[i].colour);
            }
    } else if (Vertex *out = room(reserveVertices, verticesPerQuad)) {
        for (int i = 0; i < verticesPerQuad; i++) {
            out[i] = *from[i];
            memcpy(out[i].clip, clip[i], sizeof out[i].clip);
        }
    }
}

static void emitQuad(const Vertex &v0, const Vertex &v1, const Vertex &v2, const Vertex &v3)
{
    storeQuad({v0.clip, v1.clip, v2.clip, v3.clip}, {&v0, &v1, &v2, &v3});
}

static void emitTriangle(const Vertex &a, const Vertex &b, const Vertex &c)
{
    emitQuad(a, b, c, c);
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

// A line drawn again where its block already drew it, in either direction, changes nothing under the
// depth test: its fragments have exactly the first drawing's depths, which GL_LESS turns away wherever that
// drawing passed (depth writes are always on here), and where it failed the depth is nearer still. The
// demo's outlines draw some edges of a cube two or three times in one block, a third of the cube grid's
// lines, so a depth-tested block remembers the lines it drew and leaves such repeats out. The lines are
// kept in a small table, found by a hash of their ends' x coordinates; an entry stamped with
// an earlier block's number is free.
const int lineTableSize = 64; // a power of 2, four times the demo's longest outline block

// A line as its ends' clip coordinates and its width, compared bit for bit; ends holds the two ends' x.
struct DrawnLine {
    uint32_t block;
    uint64_t ends;
    uint32_t bits[9];
};

static DrawnLine drawnLines[lineTableSize];
static uint32_t lineBlock = 0;
static int linesInBlock = 0;

// Compared in place: memcmp is a call into the C library in wasm, and every repeat comes here.
static bool sameWords(const uint32_t (&a)[9], const uint32_t (&b)[9])
{
    bool same = true;
    for (int i = 0; i < 9; i++)
        same = same && a[i] == b[i];
    return same;
}

// Whether the block drew the line between these ends before; if not, it is remembered while the table is
// less than half full.
static bool drawnBefore(const float *aClip, const float *bClip, float width)
{
    DrawnLine line;
    memcpy(line.bits, aClip, 4 * sizeof(float));
    memcpy(line.bits + 4, bClip, 4 * sizeof(float));
    memcpy(line.bits + 8, &width, sizeof width);
    line.ends = (uint64_t)line.bits[0] << 32 | line.bits[4];
    line.block = lineBlock;
    uint32_t slot = (uint32_t)((line.ends * 0x9e3779b97f4a7c15ull) >> 58);
    for (;; slot = (slot + 1) & (lineTableSize - 1)) {
        DrawnLine &entry = drawnLines[slot];
        if (entry.block != lineBlock)
            break;
        if (entry.ends == line.ends && sameWords(entry.bits, line.bits))
            return true;
    }
    if (linesInBlock < lineTableSize / 2) {
        drawnLines[slot] = line;
        linesInBlock++;
    }
    return false;
}

// Any fixed order of the ends will do: their clip coordinates' bits, compared as unsigned words.
static bool precedes(const Vertex &a, const Vertex &b)
{
    uint32_t aBits[4], bBits[4];
    memcpy(aBits, a.clip, sizeof aBits);
    memcpy(bBits, b.clip, sizeof bBits);
    for (int c = 0; c < 4; c++)
        if (aBits[c] != bBits[c])
            return aBits[c] < bBits[c];
    return false;
}

// The quad of a line whose ends are both in front of the near plane.
static void widenLine(const Vertex &a, const Vertex &b, float lineWidth)
{
    float width = (float)renderer.viewport[2], height = (float)renderer.viewport[3];
    float dx = (b.clip[0] / b.clip[3] - a.clip[0] / a.clip[3]) * width;
    float dy = (b.clip[1] / b.clip[3] - a.clip[1] / a.clip[3]) * height;
    bool xMajor = fabsf(dx) >= fabsf(dy);
    int across = xMajor ? 1 : 0;
    // Half the width in normalised device coordinates, where the viewport spans 2.
    float half = lineWidth / (xMajor ? height : width);
    float corners[verticesPerQuad][4];
    memcpy(corners[0], a.clip, sizeof corners[0]);
    memcpy(corners[1], b.clip, sizeof corners[1]);
    memcpy(corners[2], b.clip, sizeof corners[2]);
    memcpy(corners[3], a.clip, sizeof corners[3]);
    corners[0][across] -= half * a.clip[3];
    corners[1][across] -= half * b.clip[3];
    corners[2][across] += half * b.clip[3];
    corners[3][across] += half * a.clip[3];
    storeQuad({corners[0], corners[1], corners[2], corners[3]}, {&a, &b, &b, &a});
}

// The ends are taken in a fixed order, so that a line drawn backwards makes the same quad, its two
// triangles split along the same diagonal.
static void emitLine(const Vertex &first, const Vertex &second)
{
    bool backwards = precedes(second, first);
    const Vertex &a = backwards ? second : first, &b = backwards ? first : second;
    float lineWidth = drawnLineWidth();
    if (renderer.depthTesting && drawnBefore(a.clip, b.clip, lineWidth))
        return;
    bool aBehind = a.clip[2] + a.clip[3] < 0;
    bool bBehind = b.clip[2] + b.clip[3] < 0;
    if (aBehind && bBehind)
        return;
    if (!aBehind && !bBehind) {
        widenLine(a, b, lineWidth);
        return;
    }
    Vertex aCut = a, bCut = b;
    if (aBehind)
        cutAtNearPlane(aCut, b);
    if (bBehind)
        cutAtNearPlane(bCut, a);
    widenLine(aCut, bCut, lineWidth);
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

// Where the vertex n of the block is made: separate lines, triangles and quads keep their vertices in the
// corners until the primitive is complete, and are made there; the other modes take each vertex from the
// incoming one into what their next primitives share.
static Vertex &vertexSlot(int n)
{
    Vertex *c = renderer.corners;
    switch (renderer.blockMode) {
    case GL_LINES:
        return c[n % 2];
    case GL_TRIANGLES:
        return c[n % 3];
    case GL_QUADS:
        return c[n % 4];
    default:
        return renderer.incoming;
    }
}

// The vertex n of the block (from 0), made in its slot, completes the primitives it ends; strips and fans
// keep what their next primitives share.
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
            emitLine(c[0], c[1]);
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
    renderer.blockOpaque = true;
    renderer.blockTexture = currentTexture();
    renderer.blockFogging = renderer.fogging;
    renderer.blockPlain = renderer.blockTexture == 0 && !renderer.blockFogging;
    renderer.blockFirst = vertexCount(renderer.blockPlain);
    renderer.blockVertices = 0;
    // A new block number frees every entry of the line table; at its wrap the table is cleared.
    if (++lineBlock == 0)
        memset(drawnLines, 0, sizeof drawnLines), lineBlock = 1;
    linesInBlock = 0;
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
    Vertex &v = vertexSlot(renderer.blockVertices);
    for (int row = 0; row < 4; row++)
        v.clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    memcpy(v.colour, renderer.colour, sizeof v.colour);
    v.texCoord[0] = renderer.texCoord[0];
    v.texCoord[1] = renderer.texCoord[1];
    v.fog = 0;
    v.texture = (uint16_t)renderer.blockTexture;
    v.unused = 0;
    if (renderer.blockFogging) {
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
