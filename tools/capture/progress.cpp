// The progress bar: frames done, percent and the time left, estimated from the pace so far.
#include "progress.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <stdio.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

const int barWidth = 30;
const double redrawSeconds = 0.2; // a terminal bar redraws at most five times a second
const int lineStepPercent = 10;   // without a terminal, one line per tenth,
const double lineSeconds = 10;    // and one at least this often

static const char *progressLabel = "";
static long progressTotal = 0;
static std::atomic<long> *progressDone = nullptr; // in memory shared with the processes forked after
static pid_t progressOwner = 0;
static bool onTerminal = false;
static double startSeconds = 0;
static double lastDrawSeconds = 0;
static long lastLineDone = -1;

// The monotonic clock keeps the estimate steady when the system's time is set.
static double nowSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

static long secondsLeft(long done, double now)
{
    double elapsed = now - startSeconds;
    return done ? (long)(elapsed / done * (progressTotal - done) + 0.5) : 0;
}

static void drawBar(long done, double now)
{
    double fraction = progressTotal ? (double)done / progressTotal : 1;
    int filled = (int)(fraction * barWidth);
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[barWidth] = '\0';
    long left = secondsLeft(done, now);
    fprintf(stderr, "\r%s [%s] %ld/%ld %5.1f%% %02ld:%02ld left ", progressLabel, bar, done, progressTotal,
            fraction * 100, left / 60, left % 60);
    fflush(stderr);
}

static void printLine(long done, double now)
{
    int percent = progressTotal ? (int)(done * 100 / progressTotal) : 100;
    long left = secondsLeft(done, now);
    if (done)
        fprintf(stderr, "%s: %ld/%ld frames, %d%%, %02ld:%02ld left\n", progressLabel, done, progressTotal,
                percent, left / 60, left % 60);
    else
        fprintf(stderr, "%s: 0/%ld frames\n", progressLabel, progressTotal);
    lastLineDone = done;
    lastDrawSeconds = now;
}

void startProgress(const char *label, long total)
{
    if (!progressDone) {
        void *shared =
            mmap(nullptr, sizeof *progressDone, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        progressDone = shared == MAP_FAILED ? new std::atomic<long> : new (shared) std::atomic<long>;
    }
    progressLabel = label;
    progressTotal = total;
    *progressDone = 0;
    progressOwner = getpid();
    onTerminal = isatty(STDERR_FILENO);
    startSeconds = lastDrawSeconds = nowSeconds();
    lastLineDone = -1;
    if (onTerminal)
        drawBar(0, startSeconds);
}

void showProgress()
{
    if (!progressDone || getpid() != progressOwner)
        return;
    long done = *progressDone;
    double now = nowSeconds();
    if (onTerminal) {
        if (now - lastDrawSeconds >= redrawSeconds) {
            lastDrawSeconds = now;
            drawBar(done, now);
        }
        return;
    }
    long step = std::max(1L, progressTotal * lineStepPercent / 100);
    bool nextTenth = lastLineDone < 0 || done == progressTotal || done / step != lastLineDone / step;
    if (done != lastLineDone && (nextTenth || now - lastDrawSeconds >= lineSeconds))
        printLine(done, now);
}

void stepProgress()
{
    if (!progressDone)
        return;
    ++*progressDone;
    showProgress();
}

void endProgress()
{
    if (onTerminal) {
        drawBar(*progressDone, nowSeconds());
        fputc('\n', stderr);
    }
}
