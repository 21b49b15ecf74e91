// The demo clock: demo time from the wall clock, and the pattern and row the music should be at.
#include "frame/clock.h"

#include "frame/demo_rate.h"

#include <sys/time.h>

const int msPerPattern = 5370; // demo milliseconds per pattern of the module
const int msPerRow = 83;       // demo milliseconds per row; row 64 gets only the last 58 ms

bool clockStarted = false;
long clockStartSec = 0;
long clockStartUsec = 0;
int demoTimeMs = 0;
int demoPattern = 0;
int demoRow = 0;

void setDemoTime(int ms)
{
    int pattern = ms / msPerPattern;
    demoRow = (ms - msPerPattern * pattern) / msPerRow;
    demoPattern = pattern;
    demoTimeMs = ms;
}

void updateClockAt(long sec, long usec)
{
    // The whole first reading is kept, so the first frame is at demo time 0 and the picture starts with the
    // music; a flag marks it taken, since any second, 0 included, can be the first.
    if (!clockStarted) {
        clockStartSec = sec;
        clockStartUsec = usec;
        clockStarted = true;
    }
    double elapsedMs = (double)(int)(sec - clockStartSec) * 1000.0 + (usec - clockStartUsec) * 0.001;
    setDemoTime((int)(elapsedMs * wallToDemo));
}

void updateClock()
{
    timeval now;
    gettimeofday(&now, nullptr);
    updateClockAt(now.tv_sec, now.tv_usec);
}
