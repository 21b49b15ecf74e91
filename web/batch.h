// The frame's vertices gathered in wasm memory and the runs of them that share their drawing state, handed
// to the WebGL side in one upload and one call per flush.
#pragma once

#include "layout.h"

// Room for count more vertices at the end of the batch, or null when the memory for them cannot be had:
// the batch is then as it was, and a flush makes room again.
Vertex *reserveVertices(int count);
int vertexCount();
// The vertices from first to the end were drawn in state; false when the run could not be kept.
bool closeRun(const DrawState &state, int first);
void flushBatches();
// The vertices and runs gathered since the last flush, as a flush would hand them over.
const Vertex *batchVertices();
const Run *batchRuns(int *count);
