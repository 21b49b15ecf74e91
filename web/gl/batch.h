// The frame's records gathered in wasm memory, in four streams (the faces' corners and the lines, each
// plain or full), the matrix palette they index and the runs of them that share their drawing state,
// handed to the WebGL side in one call per flush. A stream that equals what the same flush of the last
// frame gave is not uploaded again.
#pragma once

#include "layout.h"

// Room for count more records at the end of a stream, or null when the memory for them cannot be had:
// the batch is then as it was, and a flush makes room again.
void *reserveRecords(Stream stream, int count);
// The last count records reserved are given back.
void releaseRecords(Stream stream, int count);
// The records gathered so far in a stream.
int recordCount(Stream stream);
// The records from first to the end of the stream were drawn in state; false when the run could not be
// kept.
bool closeRun(const DrawState &state, Stream stream, int first);
// A palette entry for vertices drawn with this projection-times-modelview and modelview, or -1 when the
// palette is full or cannot grow (a flush empties it); the flush's number, from 1, names its entries.
int addPaletteEntry(const float *modelViewProjection, const float *modelView);
uint32_t paletteFlush();
void flushBatches();
// The frame is done: the next flush is the next frame's first, compared with this frame's first.
void endFrameBatches();
