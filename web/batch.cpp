// The frame's vertices and their runs: a run of vertices drawn in the same state is one draw call, and a
// flush uploads every vertex gathered since the last and issues the runs in order.
#include "batch.h"

#include <stdlib.h>
#include <string.h>

// A run of vertices drawn with one state, read by the WebGL side as 13 words.
struct Run {
    DrawState state;
    int32_t first, count;
};

extern "C" {
void glimWebglDraw(const Vertex *vertices, int vertexCount, const Run *runs, int runCount);
}

static Vertex *vertices = nullptr;
static int vertexCapacity = 0;
static int verticesUsed = 0;
static Run *runs = nullptr;
static int runCapacity = 0;
static int runsUsed = 0;

// Room for count more vertices at the end; the buffer grows by doubling and is kept for later frames.
Vertex *reserveVertices(int count)
{
    if (verticesUsed + count > vertexCapacity) {
        vertexCapacity = vertexCapacity ? vertexCapacity : 65536;
        while (verticesUsed + count > vertexCapacity)
            vertexCapacity *= 2;
        vertices = (Vertex *)realloc(vertices, sizeof(Vertex) * vertexCapacity);
    }
    Vertex *room = vertices + verticesUsed;
    verticesUsed += count;
    return room;
}

int vertexCount()
{
    return verticesUsed;
}

// Whether a run in state a may take on vertices drawn in state b: the same state, but for textured
// vertices of another texture, which the run then draws as mixed.
static bool joins(const DrawState &a, const DrawState &b)
{
    if ((a.texture == 0) != (b.texture == 0))
        return false;
    DrawState untextured = b;
    untextured.texture = a.texture;
    return memcmp(&a, &untextured, sizeof a) == 0;
}

// The vertices from first to the end were drawn in state: they extend the last run when it can take
// them, or start a run of their own.
void closeRun(const DrawState &state, int first)
{
    if (first >= verticesUsed)
        return;
    Run *last = runsUsed ? &runs[runsUsed - 1] : nullptr;
    if (last && last->first + last->count == first && joins(last->state, state)) {
        if (last->state.texture != state.texture)
            last->state.texture = mixedTextures;
        last->count = verticesUsed - last->first;
        return;
    }
    if (runsUsed == runCapacity) {
        runCapacity = runCapacity ? runCapacity * 2 : 256;
        runs = (Run *)realloc(runs, sizeof(Run) * runCapacity);
    }
    runs[runsUsed++] = Run{state, first, verticesUsed - first};
}

void flushBatches()
{
    if (runsUsed == 0) {
        verticesUsed = 0;
        return;
    }
    glimWebglDraw(vertices, verticesUsed, runs, runsUsed);
    verticesUsed = 0;
    runsUsed = 0;
}
