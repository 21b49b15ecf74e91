// The timeline core: the prologue's clear and the window convention at the bounds.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "feedback.h"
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
    usePreparedDemo(); // the scenes of 74500 and 150000 need their tables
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
    useMadeData();
    loadImageFiles();
    prepareAssets();
    // Whatever the previous frame left, the clear sets every pixel; at t = 0 the slider rows are drawn
    // with alpha 0 and the title only lights the lower right, so the upper left is the clear colour.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderAt(0);
    Frame frame = readFrame();
    const unsigned char *corner = frame.at(10, frame.height - 10);
    EXPECT_EQ(corner[0], 32);  // 0.125
    EXPECT_EQ(corner[1], 13);  // 0.05
    EXPECT_EQ(corner[2], 1);   // 0.0025
    EXPECT_EQ(corner[3], 128); // 0.5
}

TEST(Prologue, EveryFrameClearsAndEndsAtIdentity)
{
    useOffscreenContext();
    useMadeData();
    loadImageFiles();
    prepareAssets();
    for (int t = 0; t <= 200000; t += 250) {
        renderAt(t);
        float clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(clear[c], backgroundColor[c]) << t;
        EXPECT_TRUE(modelviewIsIdentity()) << t;
    }
}
