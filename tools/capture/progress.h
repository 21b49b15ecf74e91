// Progress of a long capture on standard error: a bar on a terminal, plain lines otherwise.
#pragma once

// Starts counting total frames under a label ("frames", "bench", ...). The count is shared with the
// processes forked after it, whose steps count too; only this process prints.
void startProgress(const char *label, long total);
// One more frame done; redraws the bar now and then.
void stepProgress();
// Shows the count as it stands, when a redraw or a line is due: for a process waiting on others.
void showProgress();
// Ends the bar with its final state.
void endProgress();
