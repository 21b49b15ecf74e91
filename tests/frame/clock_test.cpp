// The demo clock's arithmetic, driven with given wall-clock readings.
#include "frame/clock.h"

#include <gtest/gtest.h>

const long startSec = 1700000000;

struct ClockCase {
    long secAfter;
    long usec;
    int timeMs;
    int pattern;
    int row;
};

// Elapsed wall time, counted from the first reading, gives the same demo time wherever in its second the
// first reading falls.
TEST(Clock, DemoTimePatternAndRowFromWallTime)
{
    const ClockCase cases[] = {
        {0, 0, 0, 0, 0},          // the first frame is at 0
        {3, 500000, 3447, 0, 41}, // 3.5 s of wall time
        {0, 999999, 984, 0, 11},  // just under a second
        {5, 451269, 5369, 0, 64}, // the last row of a pattern lasts 58 ms
        {5, 451800, 5370, 1, 0},  // the next pattern starts at 5370
        {-2, 0, -1970, 0, -23},   // a clock set back gives negative time, truncated toward zero
        {-6, 0, -5910, -1, -6},
    };
    const long firstUsecs[] = {0, 1, 250000, 500000, 999999};
    for (long firstUsec : firstUsecs) {
        for (const ClockCase &c : cases) {
            clockStarted = false;
            updateClockAt(startSec, firstUsec);
            long usec = firstUsec + c.usec;
            updateClockAt(startSec + c.secAfter + usec / 1000000, usec % 1000000);
            SCOPED_TRACE(testing::Message() << "first reading at " << firstUsec << " us, then " << c.secAfter
                                            << " s " << c.usec << " us later");
            EXPECT_EQ(demoTimeMs, c.timeMs);
            EXPECT_EQ(demoPattern, c.pattern);
            EXPECT_EQ(demoRow, c.row);
        }
    }
}

TEST(Clock, FirstFrameIsAtZeroAndTheStartIsTakenOnce)
{
    // Second 0 is a reading like any other: the start is not taken again on the next frame.
    const long firstSecs[] = {startSec, 0, 1};
    for (long firstSec : firstSecs) {
        clockStarted = false;
        updateClockAt(firstSec, 250000);
        EXPECT_EQ(demoTimeMs, 0) << firstSec;
        EXPECT_TRUE(clockStarted);
        EXPECT_EQ(clockStartSec, firstSec);
        EXPECT_EQ(clockStartUsec, 250000);
        updateClockAt(firstSec + 1, 250000);
        EXPECT_EQ(clockStartSec, firstSec) << "the start is taken once";
        EXPECT_EQ(demoTimeMs, 985) << firstSec;
    }
}

TEST(Clock, OutputsStayZeroBeforeTheFirstUpdate)
{
    EXPECT_FALSE(clockStarted);
    EXPECT_EQ(demoTimeMs, 0);
    EXPECT_EQ(demoPattern, 0);
    EXPECT_EQ(demoRow, 0);
}
