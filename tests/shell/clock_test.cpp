// The demo clock's arithmetic, driven with given wall-clock readings.
#include "shell/clock.h"

#include <gtest/gtest.h>

const long startSec = 1700000000;

struct ClockCase {
    long secAfter;
    long usec;
    int timeMs;
    int pattern;
    int row;
};

TEST(Clock, DemoTimePatternAndRowFromWallTime)
{
    const ClockCase cases[] = {
        {0, 0, 0, 0, 0},          // a first reading on a whole second starts at 0
        {3, 500000, 3447, 0, 41}, // 3.5 s of wall time
        {0, 999999, 984, 0, 11},  // the largest first-frame time
        {5, 451269, 5369, 0, 64}, // the last row of a pattern lasts 58 ms
        {5, 451800, 5370, 1, 0},  // the next pattern starts at 5370
        {-2, 0, -1970, 0, -23},   // a clock set back gives negative time, truncated toward zero
        {-6, 0, -5910, -1, -6},
    };
    for (const ClockCase &c : cases) {
        clockStartSec = 0;
        updateClockAt(startSec, 0);
        updateClockAt(startSec + c.secAfter, c.usec);
        EXPECT_EQ(demoTimeMs, c.timeMs) << c.secAfter << " s " << c.usec << " us";
        EXPECT_EQ(demoPattern, c.pattern) << c.timeMs;
        EXPECT_EQ(demoRow, c.row) << c.timeMs;
    }
}

TEST(Clock, FirstReadingKeepsOnlyTheWholeSecond)
{
    clockStartSec = 0;
    updateClockAt(startSec, 250000);
    EXPECT_EQ(clockStartSec, (int)startSec);
    EXPECT_EQ(demoTimeMs, 246); // 250 ms of the first second, scaled
    updateClockAt(startSec + 1, 0);
    EXPECT_EQ(clockStartSec, (int)startSec) << "the start is captured once";
    EXPECT_EQ(demoTimeMs, 985);
}

TEST(Clock, OutputsStayZeroBeforeTheFirstUpdate)
{
    EXPECT_EQ(clockStartSec, 0);
    EXPECT_EQ(demoTimeMs, 0);
    EXPECT_EQ(demoPattern, 0);
    EXPECT_EQ(demoRow, 0);
}
