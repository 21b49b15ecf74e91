// Immediate mode: glBegin and glEnd with the vertex, colour and texture-coordinate calls. Each vertex is
// stored as the calls give it, with its block's entry in the matrix palette, and its primitive is
// assembled: faces into quads, split as Mesa splits them, lines and points into records of their two ends,
// which the vertex shader transforms and widens to the line width across their minor axis. Separate quads
// and lines, nearly all the demo draws, take a short path: a quad's corners are written into its records
// as they come.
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

// The table of the lines a block drew, started afresh for each block (below).
static void startLineTable();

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
    startLineTable();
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
static void storeCorner(PlainCorner &out, const float *position, const uint16_t *colour, const float *)
{
    memcpy(out.position, position, sizeof out.position);
    memcpy(out.colour, colour, sizeof out.colour);
    out.matrix = (uint16_t)renderer.blockMatrix;
    out.unused = 0;
}

static void storeCorner(Corner &out, const float *position, const uint16_t *colour, const float *texCoord)
{
    memcpy(out.position, position, sizeof out.position);
    memcpy(out.colour, colour, sizeof out.colour);
    memcpy(out.texCoord, texCoord, sizeof out.texCoord);
    out.matrix = (uint16_t)renderer.blockMatrix;
    out.texture = (uint16_t)renderer.blockTexture;
}

template <typename Stored> static void storeQuad(const GivenVertex *const (&from)[cornersPerQuad])
{
    if (Stored *out = room<Stored>(cornersPerQuad))
        for (int i = 0; i < cornersPerQuad; i++)
            storeCorner(out[i], from[i]->position, from[i]->colour, from[i]->texCoord);
}

static void emitQuad(const GivenVertex &v0, const GivenVertex &v1, const GivenVertex &v2,
                     const GivenVertex &v3)
{
    const GivenVertex *const from[cornersPerQuad] = {&v0, &v1, &v2, &v3};
    if (renderer.blockStream == plainCornerStream)
        storeQuad<PlainCorner>(from);
    else
        storeQuad<Corner>(from);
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
// in one block, a third of the cube grid's lines, so a depth-tested block gives back the record of a line
// it drew before. Its lines are found by a hash of their ends' x coordinates in a small table of their
// records' places in the stream; an entry stamped with an earlier block's number is free. Leaving a repeat
// in draws the same picture, so a block that has to flush in its middle simply starts the table afresh.
const int lineTableSize = 64; // a power of 2, four times the demo's longest outline block

struct DrawnLine {
    uint32_t block;
    int record;
};

static DrawnLine drawnLines[lineTableSize];
static uint32_t lineBlock = 0;
static int linesInBlock = 0;

// A new block number frees every entry; at its wrap the table is cleared.
static void startLineTable()
{
    if (++lineBlock == 0)
        memset(drawnLines, 0, sizeof drawnLines), lineBlock = 1;
    linesInBlock = 0;
}

// A line's ends, the six words at the start of both records; a block's lines all have its width.
const int lineWords = 6;

template <typename Stored> static bool sameLine(const Stored &a, const Stored &b)
{
    uint32_t x[lineWords], y[lineWords];
    memcpy(x, a.ends, sizeof x);
    memcpy(y, b.ends, sizeof y);
    bool same = true;
    for (int i = 0; i < lineWords; i++)
        same = same && x[i] == y[i];
    return same;
}

// Whether the block drew this line, the last record of its stream, before; if not, it is remembered while
// the table is less than half full.
template <typename Stored> static bool drawnBefore(const Stored &line)
{
    uint32_t x[2];
    memcpy(&x[0], &line.ends[0][0], sizeof x[0]);
    memcpy(&x[1], &line.ends[1][0], sizeof x[1]);
    uint64_t ends = (uint64_t)x[0] << 32 | x[1];
    int record = recordCount(renderer.blockStream) - 1;
    uint32_t slot = (uint32_t)((ends * 0x9e3779b97f4a7c15ull) >> 58);
    for (;; slot = (slot + 1) & (lineTableSize - 1)) {
        DrawnLine &entry = drawnLines[slot];
        if (entry.block != lineBlock)
            break;
        if (sameLine(*(&line - (record - entry.record)), line))
            return true;
    }
    if (linesInBlock < lineTableSize / 2) {
        drawnLines[slot] = DrawnLine{lineBlock, record};
        linesInBlock++;
    }
    return false;
}

// One end of a line record: the vertex's position and colour, and its texture coordinate in a full one.
static void storeEnd(PlainLine &line, int end, const float *position, const uint16_t *colour, const float *)
{
    memcpy(line.ends[end], position, sizeof line.ends[end]);
    memcpy(line.colours[end], colour, sizeof line.colours[end]);
}

static void storeEnd(Line &line, int end, const float *position, const uint16_t *colour,
                     const float *texCoord)
{
    memcpy(line.ends[end], position, sizeof line.ends[end]);
    memcpy(line.colours[end], colour, sizeof line.colours[end]);
    memcpy(line.texCoords[end], texCoord, sizeof line.texCoords[end]);
}

static void storeLineState(PlainLine &line, uint16_t width)
{
    line.matrix = (uint16_t)renderer.blockMatrix;
    line.width = width;
    line.unused = 0;
}

static void storeLineState(Line &line, uint16_t width)
{
    line.matrix = (uint16_t)renderer.blockMatrix;
    line.width = width;
    line.texture = (uint16_t)renderer.blockTexture;
    line.unused = 0;
}

// Any fixed order of the ends will do: their coordinates' bits, compared as unsigned words.
static bool backwards(const float *first, const float *second)
{
    uint32_t a[3], b[3];
    memcpy(a, first, sizeof a);
    memcpy(b, second, sizeof b);
    for (int c = 0; c < 3; c++)
        if (a[c] != b[c])
            return b[c] < a[c];
    return false;
}

// The two ends trade places, with their colours and texture coordinates.
template <typename T, size_t n> static void swapPair(T (&pair)[2][n])
{
    T first[n];
    memcpy(first, pair[0], sizeof first);
    memcpy(pair[0], pair[1], sizeof first);
    memcpy(pair[1], first, sizeof first);
}

static void swapEnds(PlainLine &line)
{
    swapPair(line.ends);
    swapPair(line.colours);
}

static void swapEnds(Line &line)
{
    swapPair(line.ends);
    swapPair(line.colours);
    swapPair(line.texCoords);
}

// A line record whose two ends are stored, the last of its stream, is completed: its ends are put in a
// fixed order, so that a line drawn backwards makes the same quad, its two triangles split along the same
// diagonal, and a repeat gives its record back.
template <typename Stored> static void finishLine(Stored &line)
{
    if (backwards(line.ends[0], line.ends[1]))
        swapEnds(line);
    storeLineState(line, renderer.blockWidth);
    if (renderer.depthTesting && drawnBefore(line))
        releaseRecords(renderer.blockStream, 1);
}

template <typename Stored> static void storeLine(const GivenVertex &a, const GivenVertex &b)
{
    if (Stored *line = room<Stored>(1)) {
        storeEnd(*line, 0, a.position, a.colour, a.texCoord);
        storeEnd(*line, 1, b.position, b.colour, b.texCoord);
        finishLine(*line);
    }
}

static void emitLine(const GivenVertex &a, const GivenVertex &b)
{
    if (renderer.blockStream == plainLineStream)
        storeLine<PlainLine>(a, b);
    else
        storeLine<Line>(a, b);
}

// A point is its vertex as both ends, of width 0.
template <typename Stored> static void storePoint(const GivenVertex &v)
{
    if (Stored *point = room<Stored>(1)) {
        storeEnd(*point, 0, v.position, v.colour, v.texCoord);
        storeEnd(*point, 1, v.position, v.colour, v.texCoord);
        storeLineState(*point, 0);
    }
}

static void emitPoint(const GivenVertex &v)
{
    if (renderer.blockStream == plainLineStream)
        storePoint<PlainLine>(v);
    else
        storePoint<Line>(v);
}

// The paths a block's vertices take: separate quads written into their records as they come, separate
// lines made from each pair, and the other modes assembled from what their primitives share.
enum VertexPath { quadPath, linePath, assembledPath };

// A corner of a separate quad goes straight into the records the quad's first corner took, the end of a
// separate line into the record its first end took.
template <typename Stored> static void quadCorner(float x, float y, float z)
{
    int n = renderer.blockVertices++ % cornersPerQuad;
    if (n == 0)
        renderer.blockRecord = room<Stored>(cornersPerQuad);
    if (Stored *quad = (Stored *)renderer.blockRecord) {
        const float position[3] = {x, y, z};
        storeCorner(quad[n], position, renderer.colour, renderer.texCoord);
    }
}

template <typename Stored> static void lineEnd(float x, float y, float z)
{
    int n = renderer.blockVertices++ % 2;
    if (n == 0)
        renderer.blockRecord = room<Stored>(1);
    if (Stored *line = (Stored *)renderer.blockRecord) {
        const float position[3] = {x, y, z};
        storeEnd(*line, n, position, renderer.colour, renderer.texCoord);
        if (n == 1)
            finishLine(*line);
    }
}

// Where the vertex n of the block is made: separate triangles keep their vertices in the corners until
// the triangle is complete, and are made there; the other modes take each vertex from the incoming one
// into what their next primitives share.
static GivenVertex &vertexSlot(int n)
{
    return renderer.blockMode == GL_TRIANGLES ? renderer.corners[n % 3] : renderer.incoming;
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
    renderer.blockPath = mode == GL_QUADS ? quadPath : mode == GL_LINES ? linePath : assembledPath;
    renderer.blockWidth = drawnLineWidth();
    renderer.blockRecord = nullptr;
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
    startLineTable();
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
    // An incomplete last quad or line gives back the records its first vertex took.
    if (renderer.blockRecord && renderer.blockPath == quadPath &&
        renderer.blockVertices % cornersPerQuad != 0)
        releaseRecords(renderer.blockStream, cornersPerQuad);
    if (renderer.blockRecord && renderer.blockPath == linePath && renderer.blockVertices % 2 != 0)
        releaseRecords(renderer.blockStream, 1);
    if (!closeBlockRun())
        recordError(GL_OUT_OF_MEMORY);
    renderer.blockMode = noBlock;
}

// A vertex outside a block draws nothing. The transform and the fog coordinate are the vertex shader's.
void glVertex3f(float x, float y, float z)
{
    if (renderer.blockMode == noBlock || renderer.blockMatrix < 0)
        return;
    renderer.blockOpaque = renderer.blockOpaque && renderer.colourOpaque;
    switch (renderer.blockStream) {
    case plainCornerStream:
        if (renderer.blockPath == quadPath)
            return quadCorner<PlainCorner>(x, y, z);
        break;
    case cornerStream:
        if (renderer.blockPath == quadPath)
            return quadCorner<Corner>(x, y, z);
        break;
    case plainLineStream:
        if (renderer.blockPath == linePath)
            return lineEnd<PlainLine>(x, y, z);
        break;
    default:
        if (renderer.blockPath == linePath)
            return lineEnd<Line>(x, y, z);
        break;
    }
    GivenVertex &v = vertexSlot(renderer.blockVertices);
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    memcpy(v.colour, renderer.colour, sizeof v.colour);
    v.texCoord[0] = renderer.texCoord[0];
    v.texCoord[1] = renderer.texCoord[1];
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
