// Progress of a long capture on standard error: a bar on a terminal, plain lines otherwise.
#pragma once

// Starts counting total frames under a label ("frames", "bench", ...).
void startProgress(const char *label, long total);
// One more frame done; redraws the bar now and then.
void stepProgress();
// Ends the bar with its final state.
void endProgress();
