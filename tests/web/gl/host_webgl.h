// Test support for the page renderer's C++ half on the host: what it hands the WebGL side, kept for the
// tests to read, and Mesa's own GL (llvmpipe through EGL) to draw with beside it.
#pragma once

#include "layout.h"

#include <stdint.h>
#include <vector>

// One flush as the WebGL side would receive it.
struct Flush {
    std::vector<Vertex> vertices;
    std::vector<PlainVertex> plainVertices;
    std::vector<Run> runs;
};

// Every flush since the last clearHostLog, and the clears and viewports in the order they came.
extern std::vector<Flush> hostFlushes;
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
    void (*finish)();
    void (*fogi)(unsigned, int);
};

// A current Mesa context drawing into a pbuffer of width by height; false when there is none.
bool openMesa(int width, int height, MesaGl *gl);
// The pbuffer's pixels, RGBA row by row from the bottom.
std::vector<uint8_t> mesaPixels(const MesaGl &gl, int width, int height);
// The two triangles of each quad of every run of every flush since clearHostLog drawn by Mesa in clip
// space, in their vertices' colours.
void drawFlushesWithMesa(const MesaGl &gl);
