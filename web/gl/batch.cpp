// The frame's vertices and their runs: a run of vertices drawn in the same state is one draw call, and a
// flush uploads every vertex gathered since the last, in both streams, and issues the runs in order.
#include "batch.h"

#include <stdlib.h>
#include <string.h>

extern "C" {
void glimWebglDraw(const Vertex *vertices, int vertexCount, const PlainVertex *plainVertices,
                   int plainVertexCount, const Run *runs, int runCount);
}

static Vertex *vertices = nullptr;
static int vertexCapacity = 0;
static int verticesUsed = 0;
static PlainVertex *plainVertices = nullptr;
static int plainVertexCapacity = 0;
static int plainVerticesUsed = 0;
static Run *runs = nullptr;
static int runCapacity = 0;
static int runsUsed = 0;

const int firstVertexCapacity = 65536;
const int firstRunCapacity = 256;
const int largestCapacity = 1 << 26; // 2.5 GB of vertices: beyond what wasm's 4 GB would leave room for

// An array of items grown by doubling to hold needed of them; false, with the array as it was, when the
// memory cannot be had.
static bool grow(void **items, int *capacity, int needed, int first, size_t itemSize)
{
    if (needed <= *capacity)
        return true;
    if (needed > largestCapacity)
        return false;
    int larger = *capacity ? *capacity : first;
    while (larger < needed)
        larger *= 2;
    void *moved = realloc(*items, itemSize * (size_t)larger);
    if (!moved)
        return false;
    *items = moved;
    *capacity = larger;
    return true;
}

// The buffers are kept for later frames.
Vertex *reserveVertices(int count)
{
    if (!grow((void **)&vertices, &vertexCapacity, verticesUsed + count, firstVertexCapacity, sizeof(Vertex)))
        return nullptr;
    Vertex *room = vertices + verticesUsed;
    verticesUsed += count;
    return room;
}

PlainVertex *reservePlainVertices(int count)
{
    if (!grow((void **)&plainVertices, &plainVertexCapacity, plainVerticesUsed + count, firstVertexCapacity,
              sizeof(PlainVertex)))
        return nullptr;
    PlainVertex *room = plainVertices + plainVerticesUsed;
    plainVerticesUsed += count;
    return room;
}

int vertexCount(bool plain)
{
    return plain ? plainVerticesUsed : verticesUsed;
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

// The vertices from first to the end of their stream were drawn in state: they extend the last run when
// it can take them (a run that joins is of the same stream), or start a run of their own; without memory
// for that run they are dropped.
bool closeRun(const DrawState &state, int first)
{
    int &used = plainRun(state) ? plainVerticesUsed : verticesUsed;
    if (first >= used)
        return true;
    Run *last = runsUsed ? &runs[runsUsed - 1] : nullptr;
    if (last && last->first + last->count == first && joins(last->state, state)) {
        if (last->state.texture != state.texture)
            last->state.texture = mixedTextures;
        last->count = used - last->first;
        return true;
    }
    if (!grow((void **)&runs, &runCapacity, runsUsed + 1, firstRunCapacity, sizeof(Run))) {
        used = first;
        return false;
    }
    runs[runsUsed++] = Run{state, first, used - first};
    return true;
}

void flushBatches()
{
    if (runsUsed != 0)
        glimWebglDraw(vertices, verticesUsed, plainVertices, plainVerticesUsed, runs, runsUsed);
    verticesUsed = 0;
    plainVerticesUsed = 0;
    runsUsed = 0;
}
