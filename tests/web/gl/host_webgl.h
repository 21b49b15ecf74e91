// Test support for the page renderer's C++ half on the host: what it hands the WebGL side, kept for the
// tests to read, and Mesa's own GL (llvmpipe through EGL) to draw with beside it.
#pragma once

#include "layout.h"

#include <stdint.h>
#include <vector>

// One flush as the WebGL side would receive it.
struct HostFlush {
    int slot, unchanged;
    std::vector<PlainCorner> plainCorners;
    std::vector<Corner> corners;
    std::vector<PlainLine> plainLines;
    std::vector<Line> lines;
    std::vector<float> palette; // paletteFloats a entry
    std::vector<Run> runs;
    int viewportWidth, viewportHeight;
};

// Every flush since the last clearHostLog, and the clears and viewports in the order they came.
extern std::vector<HostFlush> hostFlushes;
extern int hostClears;
void clearHostLog();

// The real GL entry points of Mesa's compatibility profile, fetched by name: this program defines the
// renderer's own under GL's names, so Mesa's are reached only through these.
struct MesaGl {
    void (*clearColor)(float, float, float, float);
    void (*clear)(unsigned);
    void (*viewport)(int, int, int, int);
    void (*lineWidth)(float);
    void (*begin)(unsigned);
    void (*end)();
    void (*vertex3f)(float, float, float);
    void (*vertex4f)(float, float, float, float);
    void (*color4f)(float, float, float, float);
    void (*readPixels)(int, int, int, int, unsigned, unsigned, void *);
    unsigned (*getError)();
    void (*matrixMode)(unsigned);
    void (*pushMatrix)();
    void (*popMatrix)();
    void (*loadIdentity)();
    void (*multMatrixf)(const float *);
    void (*finish)();
    void (*fogi)(unsigned, int);
};

// A current Mesa context drawing into a pbuffer of width by height; false when there is none.
bool openMesa(int width, int height, MesaGl *gl);
// The pbuffer's pixels, RGBA row by row from the bottom.
std::vector<uint8_t> mesaPixels(const MesaGl &gl, int width, int height);
// A position in object coordinates through a palette entry to clip space, and its fog coordinate, with
// the vertex shaders' arithmetic.
void clipOf(const float *entry, const float *position, float clip[4]);
float fogOf(const float *entry, const float *position);
// The two triangles of each quad of every run of every flush since clearHostLog drawn by Mesa in clip
// space, in their vertices' colours: the faces' corners transformed and the lines widened as the vertex
// shaders do it.
void drawFlushesWithMesa(const MesaGl &gl);
