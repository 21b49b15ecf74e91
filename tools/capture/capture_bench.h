// The capture bench: whole captures timed side by side, one process against several at once.
#pragma once

#include "options.h"

// Runs the captures the bench compares (as this program, in child processes, into a scratch directory
// that is removed afterwards) and prints their wall times, frame rates and speed-ups. Returns the exit
// status.
int runCaptureBench(const CaptureOptions &options);
