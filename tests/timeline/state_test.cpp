// The timeline's shared state: the standard sprite call, the billboard field's motion and the GL state
// every frame leaves behind.
#include "feedback.h"
#include "gl_context.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "shell/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"

#include <GL/gl.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

TEST(Feedback, SeesABillboardWhereItWasPlaced)
{
    usePreparedDemo();
    std::vector<DrawnPolygon> polygons = capturePolygons([] {
        drawBillboard(28, 0.6f, -0.85f, -5.0f, 0.5f, 0);
        drawBillboard(28, 1.6f, -2.85f, -5.0f, 0.5f, 0);
    });
    EXPECT_TRUE(billboardInView(0.6f, -0.85f, -5.0f));
    EXPECT_FALSE(billboardInView(1.6f, -2.85f, -5.0f));
    EXPECT_EQ(countBillboards(polygons, 0.6f, -0.85f, -5.0f, 0.5f), 1);
    EXPECT_EQ(countBillboards(polygons, 0.6f, -0.80f, -5.0f, 0.5f), 0);
    EXPECT_EQ(countBillboards(polygons, 0.6f, -0.85f, -5.0f, 0.6f), 0);
}

TEST(StandardSprite, DrawsNothingAndLeavesTheUntexturedState)
{
    usePreparedDemo();
    renderAt(0); // the first billboard switches the depth test on
    int others = -1;
    std::vector<DrawnPolygon> polygons = capturePolygons(bindStandardSprite, &others);
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(others, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 18);
    expectBlendFunction(GL_ONE, GL_ONE, "bindStandardSprite");
    expectStateContract("bindStandardSprite");
}

TEST(BillboardField, AdvanceMovesByElapsedDemoTimeAndWrapsOnce)
{
    struct Case {
        float depth;
        int lastMs, nowMs;
        float expected;
    } cases[] = {
        {0.5f, 60000, 60016, 0.492f},  // 16 ms move 0.008
        {-0.999f, 1000, 1004, 0.999f}, // moved by 0.002: below -1 comes back at the top in the same step
        {-1.0f, 5000, 5000, -1.0f},    // no time, no motion; -1 itself does not wrap
        {0.3f, 0, 1000, -0.2f},        {-0.9f, 0, 2000, 0.1f}, // -1.9 wraps once only
        {0.0f, 0, 6000, -1.0f},                                // -3 wraps once to -1, not into range
    };
    for (const Case &c : cases) {
        billboardDepth[4] = c.depth;
        lastMotionTimeMs = c.lastMs;
        setDemoTime(c.nowMs);
        advanceBillboard(4);
        EXPECT_NEAR(billboardDepth[4], c.expected, 1e-6) << c.depth << " at " << c.nowMs;
        EXPECT_EQ(lastMotionTimeMs, c.lastMs) << "only the windows note the motion";
    }
}

// After every frame the GL state is the one every call of the timeline may rely on, and the title,
// drawn last, leaves its blend function and colour.
static void expectFrameLeavesContract(int t)
{
    char where[32];
    snprintf(where, sizeof where, "frame at %d ms", t);
    expectStateContract(where);
    expectBlendFunction(GL_SRC_ALPHA, GL_ONE, where);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 28) << where;
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f) << where;
    EXPECT_FLOAT_EQ(colour[3], (float)(sin(demoPhase) * 0.25 + 0.5)) << where;
}

// Sweeps frames a little over a display frame apart, with every window bound in the span hit exactly
// and one either side.
static void sweepContract(int fromMs, int toMs, std::initializer_list<int> bounds)
{
    usePreparedDemo();
    renderAt(fromMs);
    expectFrameLeavesContract(fromMs);
    std::vector<int> times;
    for (int t = fromMs; t <= toMs; t += 17)
        times.push_back(t);
    for (int b : bounds)
        for (int t : {b - 1, b, b + 1})
            times.push_back(t);
    std::sort(times.begin(), times.end());
    for (int t : times) {
        renderAt(t);
        expectFrameLeavesContract(t);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(StateContract, HoldsAfterEveryFrameOfTheOpening)
{
    sweepContract(0, 60000,
                  {4000, 20000, 24000, 25000, 30000, 34000, 37000, 39000, 52000, 53000, 53400, 53800, 54000,
                   54200, 56000});
}

TEST(StateContract, HoldsAfterEveryFrameOfTheMiddle)
{
    sweepContract(50000, 125000,
                  {52000, 53000, 54000, 56000, 68000, 68400, 73000, 74000, 75000, 76000, 90000, 92000, 94000,
                   98000, 117000, 118000, 119000, 120000});
}

TEST(StateContract, HoldsAfterEveryFrameOfTheFinale)
{
    sweepContract(115000, 200000,
                  {117000, 118000, 119000, 120000, 121000, 138000, 140000, 141000, 142000, 148000, 151000,
                   160000, 162000, 170000, 181000});
}
