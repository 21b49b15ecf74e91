// The records and the run as the wasm side writes them and the WebGL side reads them: one description of
// each, checked here against the structs at compile time and handed to the script when it starts.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The vertices are stored as the calls give them: the object's coordinates, the colour in half floats, the
// texture coordinate, with the index of their modelview in the flush's matrix palette; the vertex shader
// transforms them. Every texture stays bound to a unit of its own and each record names its texture (0
// none, else its unit plus 1), so primitives drawn with different textures can share a draw call.
//
// Faces are quads of four corners. A corner of an untextured, unfogged primitive (most of what the demo
// draws) keeps the position, the colour and the matrix alone, in a stream of its own.
struct PlainCorner {
    float position[3];
    uint16_t colour[4];
    uint16_t matrix;
    uint16_t unused;
};

struct Corner {
    float position[3];
    uint16_t colour[4];
    float texCoord[2];
    uint16_t matrix;
    uint16_t texture;
};

// Lines and points are stored once, as their two ends (a point as one end twice, of width 0): the WebGL
// side hands them to the vertex shader as an integer texture of whole 16-byte texels, from which the six
// vertices of each one's quad fetch it, and the shader makes the quad in window coordinates. (Drawn as
// instances instead, SwiftShader ran the cube grid at a twentieth of the speed: it draws each instance on
// its own.) The width is in whole pixels of the frame drawn.
struct PlainLine {
    float ends[2][3];
    uint16_t colours[2][4];
    uint16_t matrix;
    uint16_t width;
    uint32_t unused;
};

struct Line {
    float ends[2][3];
    uint16_t colours[2][4];
    float texCoords[2][2];
    uint16_t matrix;
    uint16_t width;
    uint16_t texture;
    uint16_t unused;
};

// The four streams of a flush, each of one kind of record.
enum Stream : int32_t { plainCornerStream, cornerStream, plainLineStream, lineStream, streamCount };

// What a draw call is made with; blending off is (0, 0), no fog 0. Fields that do not apply are 0, so
// that two states compare equal exactly when their draws would be the same. The texture is that of
// every record of the run (0 none), or mixedTextures when textured records of several textures share it.
struct DrawState {
    int32_t blendSource, blendDestination;
    int32_t depthTest;
    int32_t texture;
    int32_t fogMode;
    float fogDensity, fogStart, fogEnd, fogColour[3];
};

const int32_t mixedTextures = -1;

// The runs whose records are plain ones, in the plain streams: those drawn without texture or fog.
inline bool plainRun(const DrawState &state)
{
    return state.texture == 0 && state.fogMode == 0;
}

// A run of records of one stream drawn with one state: one draw call. First and count are in corners for
// the faces' streams and in lines for the lines'.
struct Run {
    DrawState state;
    int32_t stream, first, count;
};

// Every face is a quad of four corners, drawn as two triangles of these corners; a line's instance is the
// same pattern over its quad's corners (0 and 3 at its first end, 1 and 2 at its second).
const int32_t cornersPerQuad = 4, indicesPerQuad = 6;
const int32_t quadCorners[indicesPerQuad] = {0, 1, 3, 1, 2, 3};

// The matrix palette: for each entry the projection times the modelview (16 floats, column-major, as the
// desktop's GL forms the product) and the modelview's third row (the eye-space depth, for fog), in rows of
// paletteEntriesPerRow entries of an RGBA float texture.
const int32_t paletteFloats = 20, paletteEntriesPerRow = 256, largestPalette = 65536;
// The lines' textures hold this many records a row.
const int32_t linesPerRow = 256;

// One flush as the WebGL side reads it: the slot its streams are kept in (the flush's place in the frame),
// the streams whose records equal what the slot was last given (a bit for each, not uploaded again), each
// stream's records and their count, the palette's entries, the runs, and the viewport's size.
struct Flush {
    int32_t slot, unchanged;
    const void *records[streamCount];
    int32_t counts[streamCount];
    const float *palette;
    int32_t paletteEntries;
    const Run *runs;
    int32_t runCount;
    int32_t viewportWidth, viewportHeight;
};

// GL's enumerants for the attribute types, so that this header needs no GL header.
const int32_t layoutFloat = 0x1406, layoutHalfFloat = 0x140b, layoutUnsignedShort = 0x1403;

// What the script reads: for each stream its record's size, its attribute count and each attribute's
// location, component count, type and byte offset (the lines' streams have none: they are textures); then the
// run's size in words and the word each field starts at; then the quad's corners; then the flush's size in
// words and its fields' words; then the palette's floats an entry and entries a row.
// clang-format off
const int32_t rendererLayout[] = {
    (int32_t)sizeof(PlainCorner), 3,
    0, 3, layoutFloat,         (int32_t)offsetof(PlainCorner, position),
    1, 4, layoutHalfFloat,     (int32_t)offsetof(PlainCorner, colour),
    3, 1, layoutUnsignedShort, (int32_t)offsetof(PlainCorner, matrix),
    (int32_t)sizeof(Corner), 5,
    0, 3, layoutFloat,         (int32_t)offsetof(Corner, position),
    1, 4, layoutHalfFloat,     (int32_t)offsetof(Corner, colour),
    2, 2, layoutFloat,         (int32_t)offsetof(Corner, texCoord),
    3, 1, layoutUnsignedShort, (int32_t)offsetof(Corner, matrix),
    4, 1, layoutUnsignedShort, (int32_t)offsetof(Corner, texture),
    (int32_t)sizeof(PlainLine), 0,
    (int32_t)sizeof(Line), 0,
    (int32_t)(sizeof(Run) / 4),
    (int32_t)(offsetof(Run, state.blendSource) / 4),
    (int32_t)(offsetof(Run, state.depthTest) / 4),
    (int32_t)(offsetof(Run, state.texture) / 4),
    (int32_t)(offsetof(Run, state.fogMode) / 4),
    (int32_t)(offsetof(Run, state.fogDensity) / 4),
    (int32_t)(offsetof(Run, stream) / 4),
    (int32_t)(offsetof(Run, first) / 4),
    (int32_t)(offsetof(Run, count) / 4),
    quadCorners[0], quadCorners[1], quadCorners[2], quadCorners[3], quadCorners[4], quadCorners[5],
    (int32_t)(sizeof(Flush) / 4),
    (int32_t)(offsetof(Flush, slot) / 4),
    (int32_t)(offsetof(Flush, unchanged) / 4),
    (int32_t)(offsetof(Flush, records) / 4),
    (int32_t)(offsetof(Flush, counts) / 4),
    (int32_t)(offsetof(Flush, palette) / 4),
    (int32_t)(offsetof(Flush, paletteEntries) / 4),
    (int32_t)(offsetof(Flush, runs) / 4),
    (int32_t)(offsetof(Flush, runCount) / 4),
    (int32_t)(offsetof(Flush, viewportWidth) / 4),
    paletteFloats, paletteEntriesPerRow, linesPerRow,
};
// clang-format on

// The script reads the run and the flush as 32-bit words and the fog terms as six consecutive floats, the
// blend pair as two consecutive words: padding anywhere would shift them.
static_assert(sizeof(PlainCorner) == 24 && sizeof(Corner) == 32, "the corners have no padding");
static_assert(sizeof(PlainLine) == 48 && sizeof(Line) == 64, "the lines are whole texels, without padding");
// The line shader reads the records by these words: the ends from 0, the colours' halves from 6, then the
// texture coordinates from 10 (full lines), and the matrix and the width as the low and high half of a word.
static_assert(offsetof(PlainLine, colours) == 24 && offsetof(PlainLine, matrix) == 40 &&
                  offsetof(PlainLine, width) == 42,
              "the plain line's words");
static_assert(offsetof(Line, colours) == 24 && offsetof(Line, texCoords) == 40 &&
                  offsetof(Line, matrix) == 56 && offsetof(Line, width) == 58 &&
                  offsetof(Line, texture) == 60,
              "the line's words");
static_assert(sizeof(DrawState) == 11 * 4 && sizeof(Run) == 14 * 4, "the run is whole words");
static_assert(offsetof(DrawState, blendDestination) == offsetof(DrawState, blendSource) + 4, "blend pair");
static_assert(offsetof(DrawState, fogColour) == offsetof(DrawState, fogDensity) + 12, "fog terms in a row");
static_assert(offsetof(Flush, viewportHeight) == offsetof(Flush, viewportWidth) + 4, "viewport pair");
static_assert(sizeof(void *) != 4 || sizeof(Flush) == 16 * 4, "the flush is whole words in wasm");
