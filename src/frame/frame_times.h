// Frames at a fixed rate of wall time, and the demo time the demo clock would give each of them.
#pragma once

#include "frame/demo_rate.h"

#include <math.h>

// Frame n stands for n / fps seconds of wall time, and the clock turns that into demo time.
inline int frameDemoTime(long n, double fps)
{
    return (int)(n * 1000.0 / fps * wallToDemo);
}

// The first frame at or after the given second of wall time; a hair of slack absorbs rounding.
inline long firstFrameAt(double seconds, double fps)
{
    return (long)ceil(seconds * fps - 1e-9);
}

// The first frame whose demo time reaches ms.
inline long firstFrameAtDemoTime(int ms, double fps)
{
    long n = (long)floor(ms / wallToDemo / 1000.0 * fps);
    while (frameDemoTime(n, fps) < ms)
        n++;
    return n;
}

// The first stereo sample of the music at the wall time of frame n.
inline long frameSample(long n, double fps, int rate)
{
    return (long)llround(n * (double)rate / fps);
}
