// The frame's vertices gathered in wasm memory, in two streams (the plain vertices of untextured, unfogged
// primitives and the full ones of the rest), and the runs of them that share their drawing state, handed
// to the WebGL side in one upload per stream and one call per flush.
#pragma once

#include "layout.h"

// Room for count more vertices at the end of the full or the plain stream, or null when the memory for
// them cannot be had: the batch is then as it was, and a flush makes room again.
Vertex *reserveVertices(int count);
PlainVertex *reservePlainVertices(int count);
// The vertices gathered so far in the plain stream or the full one.
int vertexCount(bool plain);
// The vertices from first to the end of the state's stream were drawn in state; false when the run could
// not be kept.
bool closeRun(const DrawState &state, int first);
void flushBatches();
