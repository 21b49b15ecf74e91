// The bench: every frame rendered as fast as it can be, timed, and summed up per section of the timeline.
#pragma once

#include "options.h"

// Renders the span of the options, writes nothing and prints the figures (text or JSON) on standard
// output. Returns the exit status.
int runBench(const CaptureOptions &options);
