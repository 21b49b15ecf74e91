// The vertex and the run as the wasm side writes them and the WebGL side reads them: one description of
// each, checked here against the structs at compile time and handed to the script when it starts.
#pragma once

#include <stddef.h>
#include <stdint.h>

// One vertex as the shader reads it: the clip-space position, the colour in half floats, the texture
// coordinate, the fog coordinate (the eye-space distance) and the texture it is drawn with (0 none, else
// its texture unit plus 1). Every texture stays bound to a unit of its own, so primitives drawn with
// different textures can share a draw call.
struct Vertex {
    float clip[4];
    uint16_t colour[4];
    float texCoord[2];
    float fog;
    uint16_t texture;
    uint16_t unused;
};

// A vertex of an untextured, unfogged primitive, most of what the demo draws: the position and the colour
// alone, as the first two attributes of the vertex above, so that the cube grid uploads 24 bytes a vertex
// rather than 40. Such primitives gather in a stream of their own.
struct PlainVertex {
    float clip[4];
    uint16_t colour[4];
};

// What a draw call is made with; blending off is (0, 0), no fog 0. Fields that do not apply are 0, so
// that two states compare equal exactly when their draws would be the same. The texture is that of
// every vertex of the run (0 none), or mixedTextures when textured vertices of several textures share it.
struct DrawState {
    int32_t blendSource, blendDestination;
    int32_t depthTest;
    int32_t texture;
    int32_t fogMode;
    float fogDensity, fogStart, fogEnd, fogColour[3];
};

const int32_t mixedTextures = -1;

// The runs whose vertices are plain ones, in the plain stream: those drawn without texture or fog.
inline bool plainRun(const DrawState &state)
{
    return state.texture == 0 && state.fogMode == 0;
}

// A run of vertices drawn with one state: one draw call.
struct Run {
    DrawState state;
    int32_t first, count;
};

// Every primitive is a quad of four vertices, drawn as two triangles of these corners.
const int32_t verticesPerQuad = 4, indicesPerQuad = 6;
const int32_t quadCorners[indicesPerQuad] = {0, 1, 3, 1, 2, 3};

// GL's enumerants for the attribute types, so that this header needs no GL header.
const int32_t layoutFloat = 0x1406, layoutHalfFloat = 0x140b, layoutUnsignedShort = 0x1403;

// What the script reads: the vertex's size and each attribute's location, component count, type and byte
// offset; then the run's size in words and the word each field starts at; then the quad's corners; then
// the plain vertex's size and its two attributes' byte offsets.
// clang-format off
const int32_t vertexAttributeCount = 5;
const int32_t rendererLayout[] = {
    (int32_t)sizeof(Vertex),
    0, 4, layoutFloat,         (int32_t)offsetof(Vertex, clip),
    1, 4, layoutHalfFloat,     (int32_t)offsetof(Vertex, colour),
    2, 2, layoutFloat,         (int32_t)offsetof(Vertex, texCoord),
    3, 1, layoutFloat,         (int32_t)offsetof(Vertex, fog),
    4, 1, layoutUnsignedShort, (int32_t)offsetof(Vertex, texture),
    (int32_t)(sizeof(Run) / 4),
    (int32_t)(offsetof(Run, state.blendSource) / 4),
    (int32_t)(offsetof(Run, state.depthTest) / 4),
    (int32_t)(offsetof(Run, state.texture) / 4),
    (int32_t)(offsetof(Run, state.fogMode) / 4),
    (int32_t)(offsetof(Run, state.fogDensity) / 4),
    (int32_t)(offsetof(Run, first) / 4),
    (int32_t)(offsetof(Run, count) / 4),
    quadCorners[0], quadCorners[1], quadCorners[2], quadCorners[3], quadCorners[4], quadCorners[5],
    (int32_t)sizeof(PlainVertex), (int32_t)offsetof(PlainVertex, clip), (int32_t)offsetof(PlainVertex, colour),
};
// clang-format on

// The script reads the run as 32-bit words and the fog terms as six consecutive floats, the blend pair
// as two consecutive words: padding anywhere would shift them.
static_assert(sizeof(Vertex) == 40 && sizeof(PlainVertex) == 24, "the vertices have no padding");
static_assert(sizeof(DrawState) == 11 * 4 && sizeof(Run) == 13 * 4, "the run is whole words");
static_assert(offsetof(DrawState, blendDestination) == offsetof(DrawState, blendSource) + 4, "blend pair");
static_assert(offsetof(DrawState, fogColour) == offsetof(DrawState, fogDensity) + 12, "fog terms in a row");
static_assert(offsetof(Vertex, texture) % 2 == 0 && offsetof(Vertex, clip) % 4 == 0, "attributes aligned");
static_assert(sizeof rendererLayout / sizeof rendererLayout[0] ==
                  1 + vertexAttributeCount * 4 + 8 + indicesPerQuad + 3,
              "the layout's length");
