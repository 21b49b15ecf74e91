// The frame's vertices gathered in wasm memory and the runs of them that share their drawing state, handed
// to the WebGL side in one upload and one call per flush.
#pragma once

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

Vertex *reserveVertices(int count);
int vertexCount();
void closeRun(const DrawState &state, int first);
void flushBatches();
