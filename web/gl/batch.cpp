// The frame's records and their runs: a run of records drawn in the same state is one draw call, and a
// flush hands every record gathered since the last, in all four streams, with the palette and the runs in
// order. Each flush of a frame keeps its streams' records until the same flush of the next frame, which
// compares its own with them: what is the same stays on the GPU.
#include "batch.h"
#include "context.h"

#include <stdlib.h>
#include <string.h>

extern "C" {
void glimWebglDraw(const Flush *flush);
}

// A growing array of records.
struct Records {
    void *items;
    int capacity, used;
};

static const int recordSizes[streamCount] = {sizeof(PlainCorner), sizeof(Corner), sizeof(PlainLine),
                                             sizeof(Line)};
// The flushes of a frame that keep their streams; the later ones share the last slot.
const int keptFlushes = 4;

static Records streams[streamCount];
static Records kept[keptFlushes][streamCount];
static int flushInFrame = 0;
static Records palette;
static uint32_t flushNumber = 1;
static Run *runs = nullptr;
static int runCapacity = 0;
static int runsUsed = 0;

const int firstRecordCapacity = 16384;
const int firstRunCapacity = 256;
const int largestCapacity = 1 << 25; // 2 GB of the largest records: beyond what wasm's 4 GB would leave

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
void *reserveRecords(Stream stream, int count)
{
    Records &r = streams[stream];
    if (!grow(&r.items, &r.capacity, r.used + count, firstRecordCapacity, recordSizes[stream]))
        return nullptr;
    void *room = (char *)r.items + (size_t)r.used * recordSizes[stream];
    r.used += count;
    return room;
}

void releaseRecords(Stream stream, int count)
{
    streams[stream].used -= count;
}

int recordCount(Stream stream)
{
    return streams[stream].used;
}

int addPaletteEntry(const float *modelViewProjection, const float *modelView)
{
    if (palette.used == largestPalette || !grow(&palette.items, &palette.capacity, palette.used + 1,
                                                paletteEntriesPerRow, paletteFloats * sizeof(float)))
        return -1;
    float *entry = (float *)palette.items + (size_t)palette.used * paletteFloats;
    memcpy(entry, modelViewProjection, 16 * sizeof(float));
    for (int column = 0; column < 4; column++)
        entry[16 + column] = modelView[column * 4 + 2];
    return palette.used++;
}

uint32_t paletteFlush()
{
    return flushNumber;
}

// Whether a run in state a may take on records drawn in state b: the same state, but for textured
// records of another texture, which the run then draws as mixed.
static bool joins(const DrawState &a, const DrawState &b)
{
    if ((a.texture == 0) != (b.texture == 0))
        return false;
    DrawState untextured = b;
    untextured.texture = a.texture;
    // Compared word by word in place: memcmp is a call into the C library in wasm, made at every glEnd.
    const int words = sizeof(DrawState) / 4;
    uint32_t x[words], y[words];
    memcpy(x, &a, sizeof x);
    memcpy(y, &untextured, sizeof y);
    bool same = true;
    for (int i = 0; i < words; i++)
        same = same && x[i] == y[i];
    return same;
}

// Under the depth test without blending each pixel shows the nearest fragment drawn to it, whatever the
// order: only fragments of exactly the same depth keep the first. So the faces and the lines of such
// blocks that take turns (the cubes and their outlines) gather in one run of each, the lines drawn after
// the faces, rather than a draw call for every block.
static bool orderFree(const DrawState &state)
{
    return state.depthTest && state.blendSource == 0 && state.blendDestination == 0;
}

static bool extends(const Run &run, const DrawState &state, Stream stream, int first)
{
    return run.stream == stream && run.first + run.count == first && joins(run.state, state);
}

// The records from first to the end of their stream were drawn in state: they extend the last run when it
// can take them, or the one before it when both are free of order and the last is of another stream and
// state alike, or start a run of their own; without memory for that run they are dropped.
bool closeRun(const DrawState &state, Stream stream, int first)
{
    int &used = streams[stream].used;
    if (first >= used)
        return true;
    Run *last = runsUsed ? &runs[runsUsed - 1] : nullptr;
    Run *before = runsUsed >= 2 ? &runs[runsUsed - 2] : nullptr;
    Run *taker = nullptr;
    if (last && extends(*last, state, stream, first))
        taker = last;
    else if (before && orderFree(state) && orderFree(last->state) && joins(last->state, state) &&
             extends(*before, state, stream, first))
        taker = before;
    if (taker) {
        if (taker->state.texture != state.texture)
            taker->state.texture = mixedTextures;
        taker->count = used - taker->first;
        return true;
    }
    if (!grow((void **)&runs, &runCapacity, runsUsed + 1, firstRunCapacity, sizeof(Run))) {
        used = first;
        return false;
    }
    runs[runsUsed++] = Run{state, stream, first, used - first};
    return true;
}

// Compared word by word, stopping at the first difference: a changed stream differs near its start.
static bool sameRecords(const Records &a, const Records &b, int recordSize)
{
    if (a.used != b.used)
        return false;
    const uint32_t *x = (const uint32_t *)a.items, *y = (const uint32_t *)b.items;
    size_t words = (size_t)a.used * recordSize / 4;
    for (size_t i = 0; i < words; i++)
        if (x[i] != y[i])
            return false;
    return true;
}

void flushBatches()
{
    if (runsUsed != 0) {
        int slot = flushInFrame < keptFlushes ? flushInFrame : keptFlushes - 1;
        flushInFrame++;
        Flush flush = {};
        flush.slot = slot;
        for (int s = 0; s < streamCount; s++) {
            if (sameRecords(streams[s], kept[slot][s], recordSizes[s]))
                flush.unchanged |= 1 << s;
            flush.records[s] = streams[s].items;
            flush.counts[s] = streams[s].used;
        }
        flush.palette = (const float *)palette.items;
        flush.paletteEntries = palette.used;
        flush.runs = runs;
        flush.runCount = runsUsed;
        // glViewport flushes first, so that a flush has one viewport.
        flush.viewportWidth = renderer.viewport[2];
        flush.viewportHeight = renderer.viewport[3];
        glimWebglDraw(&flush);
        // The records handed over become the slot's, and the slot's old array takes the next ones.
        for (int s = 0; s < streamCount; s++) {
            Records handed = streams[s];
            streams[s] = kept[slot][s];
            kept[slot][s] = handed;
        }
    }
    for (Records &r : streams)
        r.used = 0;
    // A fresh number makes every entry the stacks remember none.
    if (palette.used != 0 && ++flushNumber == 0)
        flushNumber = 1;
    palette.used = 0;
    runsUsed = 0;
}

void endFrameBatches()
{
    flushBatches();
    flushInFrame = 0;
}
