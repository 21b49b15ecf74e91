// The timeline's shared state: the standard sprite call and the billboard field's motion (the GL state every
// frame leaves behind is watched through the whole play-through).
#include "feedback.h"
#include "gl_context.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "frame/clock.h"
#include "timeline/state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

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
