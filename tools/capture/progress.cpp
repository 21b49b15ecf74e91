// The progress bar: frames done, percent and the time left, estimated from the pace so far.
#include "progress.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

// Counts finished frames in file-level variables and reports them on standard error, so only one
// count can run at a time. Starting resets the state and decides once between bar and lines; each
// step then adds one and prints only when enough time or progress has passed.
const int barWidth = 30;
const double redrawSeconds = 0.2; // a terminal bar redraws at most five times a second
const int lineStepPercent = 10;   // without a terminal, one line per tenth

// Only the pointer is kept, so the label must outlive the count.
static const char *progressLabel = "";
static long progressTotal = 0;
static long progressDone = 0;
static bool onTerminal = false;
static double startSeconds = 0;
static double lastDrawSeconds = 0;
static int lastLinePercent = -1;

// The monotonic clock keeps the estimate steady when the system's time is set.
static double nowSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

static void drawBar(double now)
{
    double fraction = progressTotal ? (double)progressDone / progressTotal : 1;
    int filled = (int)(fraction * barWidth);
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[barWidth] = '\0';
    double elapsed = now - startSeconds;
    // Mean time per frame times the frames left, rounded: 20 of 100 frames in 10 seconds leave 40.
    // Before the first frame there is no pace, and 0 is shown.
    long left = progressDone ? (long)(elapsed / progressDone * (progressTotal - progressDone) + 0.5) : 0;
    fprintf(stderr, "\r%s [%s] %ld/%ld %5.1f%% %02ld:%02ld left ", progressLabel, bar, progressDone,
            progressTotal, fraction * 100, left / 60, left % 60);
    fflush(stderr);
}

void startProgress(const char *label, long total)
{
    progressLabel = label;
    progressTotal = total;
    progressDone = 0;
    onTerminal = isatty(STDERR_FILENO);
    startSeconds = lastDrawSeconds = nowSeconds();
    lastLinePercent = -1;
    if (onTerminal)
        drawBar(startSeconds);
}

void stepProgress()
{
    progressDone++;
    if (onTerminal) {
        double now = nowSeconds();
        if (now - lastDrawSeconds >= redrawSeconds) {
            lastDrawSeconds = now;
            drawBar(now);
        }
        return;
    }
    int percent = progressTotal ? (int)(progressDone * 100 / progressTotal) : 100;
    // Prints when the tenth changes, as from 9 to 10 percent. The starting -1 divides to 0, so
    // nothing is printed below the first tenth unless the count is complete.
    if (percent / lineStepPercent != lastLinePercent / lineStepPercent || progressDone == progressTotal) {
        lastLinePercent = percent;
        fprintf(stderr, "%s: %ld/%ld frames, %d%%\n", progressLabel, progressDone, progressTotal, percent);
    }
}

void endProgress()
{
    if (onTerminal) {
        // Drawn regardless of the redraw interval, which may have skipped the last step.
        drawBar(nowSeconds());
        fputc('\n', stderr);
    }
}
