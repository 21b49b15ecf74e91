// Immediate mode: glBegin and glEnd with the vertex, colour and texture-coordinate calls. Each vertex is
// stored as the calls give it, with its block's entry in the matrix palette, and its primitive is
// assembled: faces into quads, split as Mesa splits them, lines and points into records of their two ends,
// which the vertex shader transforms and widens to the line width across their minor axis.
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
                    renderer.blockStream, renderer.blockFirst);
}

// Room for count records of the block's stream. When the batch cannot grow, what it holds is drawn at once
// and the block goes on in an empty batch, its matrix given to the fresh palette (so the records read the
// block's entry after this); only when even that fails is the primitive lost, with GL's out-of-memory
// error.
template <typename Stored> static Stored *room(int count)
{
    if (void *out = reserveRecords(renderer.blockStream, count))
        return (Stored *)out;
    if (!closeBlockRun())
        recordError(GL_OUT_OF_MEMORY);
    flushBatches();
    renderer.blockFirst = 0;
    renderer.blockMatrix = currentPaletteEntry();
    void *out = renderer.blockMatrix >= 0 ? reserveRecords(renderer.blockStream, count) : nullptr;
    if (!out)
        recordError(GL_OUT_OF_MEMORY);
    return (Stored *)out;
}

// Every face reaches the batch as a quad of four corners, which the WebGL side draws through a fixed index
// pattern as (v0, v1, v3) and (v1, v2, v3): the split the desktop's frames show where the knot tube's
// swirled quads are folded. A triangle is the quad (a, b, c, c), whose second half has no area and draws
// nothing. A plain corner takes the position and the colour alone.
static void emitQuad(const GivenVertex &v0, const GivenVertex &v1, const GivenVertex &v2,
                     const GivenVertex &v3)
{
    const GivenVertex *from[cornersPerQuad] = {&v0, &v1, &v2, &v3};
    if (renderer.blockStream == plainCornerStream) {
        if (PlainCorner *out = room<PlainCorner>(cornersPerQuad))
            for (int i = 0; i < cornersPerQuad; i++) {
                memcpy(out[i].position, from[i]->position, sizeof out[i].position);
                memcpy(out[i].colour, from[i]->colour, sizeof out[i].colour);
                out[i].matrix = (uint16_t)renderer.blockMatrix;
                out[i].unused = 0;
            }
    } else if (Corner *out = room<Corner>(cornersPerQuad)) {
        for (int i = 0; i < cornersPerQuad; i++) {
            memcpy(out[i].position, from[i]->position, sizeof out[i].position);
            memcpy(out[i].colour, from[i]->colour, sizeof out[i].colour);
            memcpy(out[i].texCoord, from[i]->texCoord, sizeof out[i].texCoord);
            out[i].matrix = (uint16_t)renderer.blockMatrix;
            out[i].texture = (uint16_t)renderer.blockTexture;
        }
    }
}

static void emitTriangle(const GivenVertex &a, const GivenVertex &b, const GivenVertex &c)
{
    emitQuad(a, b, c, c);
}

// A line of width w is widened by the vertex shader as GL's aliased line covers its pixels: in each column
// of an x-major line (each row of a y-major one), the pixel centres within w / 2 of it across the minor
// axis, in window coordinates, after the part behind the near plane is cut off. As GL asks of lines without
// antialiasing, Mesa rounds the width to a whole number of pixels first (halves up: 4.5 draws 5) within
// its range of 1 to 255; width 0 marks a point, drawn as the pixel square around it.
const float widestLine = 255;

static uint16_t drawnLineWidth()
{
    float rounded = floorf(renderer.lineWidth + 0.5f);
    return (uint16_t)(rounded < 1 ? 1 : rounded > widestLine ? widestLine : rounded);
}

// A line drawn again where its block already drew it, in either direction, changes nothing under the
// depth test: its fragments have exactly the first drawing's depths, which GL_LESS turns away wherever that
// drawing passed (depth writes are always on here), and where it failed the depth is nearer still. GL takes
// no matrix change inside a block, so the same ends in object coordinates are the same line on the screen:
// the check needs no transformed position. The demo's outlines draw some edges of a cube two or three times
// in one block, a third of the cube grid's lines, so a depth-tested block remembers the lines it drew and
// leaves such repeats out. The lines are kept in a small table, found by a hash of their ends' x
// coordinates; an entry stamped with an earlier block's number is free.
const int lineTableSize = 64; // a power of 2, four times the demo's longest outline block

// A line as its ends' object coordinates and its width, compared bit for bit; ends holds the two ends' x.
struct DrawnLine {
    uint32_t block;
    uint64_t ends;
    uint32_t bits[7];
};

static DrawnLine drawnLines[lineTableSize];
static uint32_t lineBlock = 0;
static int linesInBlock = 0;

// Compared in place: memcmp is a call into the C library in wasm, and every repeat comes here.
static bool sameWords(const uint32_t (&a)[7], const uint32_t (&b)[7])
{
    bool same = true;
    for (int i = 0; i < 7; i++)
        same = same && a[i] == b[i];
    return same;
}

// Whether the block drew the line between these ends before; if not, it is remembered while the table is
// less than half full.
static bool drawnBefore(const float *a, const float *b, uint16_t width)
{
    DrawnLine line;
    memcpy(line.bits, a, 3 * sizeof(float));
    memcpy(line.bits + 3, b, 3 * sizeof(float));
    line.bits[6] = width;
    line.ends = (uint64_t)line.bits[0] << 32 | line.bits[3];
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

// Any fixed order of the ends will do: their coordinates' bits, compared as unsigned words.
static bool precedes(const GivenVertex &a, const GivenVertex &b)
{
    uint32_t aBits[3], bBits[3];
    memcpy(aBits, a.position, sizeof aBits);
    memcpy(bBits, b.position, sizeof bBits);
    for (int c = 0; c < 3; c++)
        if (aBits[c] != bBits[c])
            return aBits[c] < bBits[c];
    return false;
}

// The line's two ends as one record of the block's stream.
static void storeLine(const GivenVertex &a, const GivenVertex &b, uint16_t width)
{
    if (renderer.blockStream == plainLineStream) {
        if (PlainLine *out = room<PlainLine>(1)) {
            memcpy(out->ends[0], a.position, sizeof out->ends[0]);
            memcpy(out->ends[1], b.position, sizeof out->ends[1]);
            memcpy(out->colours[0], a.colour, sizeof out->colours[0]);
            memcpy(out->colours[1], b.colour, sizeof out->colours[1]);
            out->matrix = (uint16_t)renderer.blockMatrix;
            out->width = width;
            out->unused = 0;
        }
    } else if (Line *out = room<Line>(1)) {
        memcpy(out->ends[0], a.position, sizeof out->ends[0]);
        memcpy(out->ends[1], b.position, sizeof out->ends[1]);
        memcpy(out->colours[0], a.colour, sizeof out->colours[0]);
        memcpy(out->colours[1], b.colour, sizeof out->colours[1]);
        memcpy(out->texCoords[0], a.texCoord, sizeof out->texCoords[0]);
        memcpy(out->texCoords[1], b.texCoord, sizeof out->texCoords[1]);
        out->matrix = (uint16_t)renderer.blockMatrix;
        out->width = width;
        out->texture = (uint16_t)renderer.blockTexture;
        out->unused = 0;
    }
}

// The ends are taken in a fixed order, so that a line drawn backwards makes the same quad, its two
// triangles split along the same diagonal.
static void emitLine(const GivenVertex &first, const GivenVertex &second)
{
    bool backwards = precedes(second, first);
    const GivenVertex &a = backwards ? second : first, &b = backwards ? first : second;
    uint16_t width = drawnLineWidth();
    if (renderer.depthTesting && drawnBefore(a.position, b.position, width))
        return;
    storeLine(a, b, width);
}

static void emitPoint(const GivenVertex &v)
{
    storeLine(v, v, 0);
}

// Where the vertex n of the block is made: separate lines, triangles and quads keep their vertices in the
// corners until the primitive is complete, and are made there; the other modes take each vertex from the
// incoming one into what their next primitives share.
static GivenVertex &vertexSlot(int n)
{
    GivenVertex *c = renderer.corners;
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
static void assemble(const GivenVertex &v)
{
    RendererState &s = renderer;
    GivenVertex *c = s.corners;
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
    bool plain = renderer.blockTexture == 0 && !renderer.blockFogging;
    bool lines = mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
    renderer.blockStream =
        lines ? (plain ? plainLineStream : lineStream) : (plain ? plainCornerStream : cornerStream);
    // A full palette is drawn and emptied; a block whose matrix no palette can take draws nothing.
    renderer.blockMatrix = currentPaletteEntry();
    if (renderer.blockMatrix < 0) {
        flushBatches();
        renderer.blockMatrix = currentPaletteEntry();
        if (renderer.blockMatrix < 0)
            recordError(GL_OUT_OF_MEMORY);
    }
    renderer.blockFirst = recordCount(renderer.blockStream);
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

// A vertex outside a block draws nothing. The transform and the fog coordinate are the vertex shader's.
void glVertex3f(float x, float y, float z)
{
    if (renderer.blockMode == noBlock || renderer.blockMatrix < 0)
        return;
    GivenVertex &v = vertexSlot(renderer.blockVertices);
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    memcpy(v.colour, renderer.colour, sizeof v.colour);
    v.texCoord[0] = renderer.texCoord[0];
    v.texCoord[1] = renderer.texCoord[1];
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
