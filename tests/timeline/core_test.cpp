// The timeline core: the prologue's clear and the window convention at the bounds.
#include "frames.h"
#include "gl_context.h"
#include "timeline/phase.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

TEST(WindowConvention, BoundsBelongToNoWindow)
{
    struct Case {
        int t;
        bool open;
    } cases[] = {{30000, false}, {30001, true}, {55999, true}, {56000, false}};
    for (const Case &c : cases)
        EXPECT_EQ(windowOpen(c.t, 30000, 56000), c.open) << c.t;
    EXPECT_FALSE(windowAfter(140000, 140000));
    EXPECT_TRUE(windowAfter(140001, 140000));
    EXPECT_TRUE(windowAfter(1000000000, 140000));
}

TEST(Prologue, PhaseFollowsTheDemoTime)
{
    useOffscreenContext();
    renderAt(0);
    EXPECT_EQ(demoPhase, 0.0);
    renderAt(74500);
    EXPECT_NEAR(demoPhase, 49.6667, 1e-4);
    renderAt(150000);
    EXPECT_DOUBLE_EQ(demoPhase, 100.0);
}

TEST(Prologue, ClearsToTheBackgroundColourAlphaIncluded)
{
    useOffscreenContext();
    // The timeline's clear sets every pixel, whatever the previous frame left.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawn from an empty context (no assets) the windows add nothing, so the frame is the clear.
    for (int t : {0, 20001, 60000, 119000, 181000, 200000}) {
        renderAt(t);
        Frame frame = readFrame();
        const unsigned char *corner = frame.at(0, 0);
        EXPECT_EQ(corner[0], 32) << t;  // 0.125
        EXPECT_EQ(corner[1], 13) << t;  // 0.05
        EXPECT_EQ(corner[2], 1) << t;   // 0.0025
        EXPECT_EQ(corner[3], 128) << t; // 0.5
        EXPECT_TRUE(modelviewIsIdentity()) << t;
    }
}
