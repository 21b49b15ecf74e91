// The timeline core: the prologue's clear and the window convention at the bounds.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "feedback.h"
#include "frames.h"
#include "gl_context.h"
#include "timeline/phase.h"
#include "timeline/timeline.h"
#include "timeline/windows.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

static int drawnAt;

// What a frame at ms sends down the pipeline: its polygons, lines and points.
static int primitivesAt(int ms)
{
    drawnAt = ms;
    int others = 0;
    int polygons = (int)capturePolygons([] { renderAt(drawnAt); }, &others).size();
    return polygons + others;
}

// Neither bound instant of a window belongs to it: the frame at a window's start draws nothing of it yet and
// the frame at its end nothing any more. Each bound here is one where the window's content is most of the
// frame, so the frame on the window's side of the bound sends more than twice what the bound's frame sends.
// The frames come in the order a run draws them, each window's state moving as it would.
TEST(WindowConvention, NeitherBoundInstantDrawsTheWindow)
{
    struct Bound {
        const char *window;
        int ms;
        int inside; // -1 when the window lies before the bound, +1 after it
    } bounds[] = {
        {"the first slider rows", 39000, -1},
        {"the fog column", fogCubesStartMs, +1},
        {"the fog column", fogCubesEndMs, -1},
        {"the cube tree", cubeTreeEndMs, -1},
        {"the mesh scene", 118000, +1},
        {"the mesh scene", 138000, -1},
        {"the tunnel", 138000, +1},
        {"the tunnel", 181000, -1},
    };
    usePreparedDemo();
    for (const Bound &b : bounds) {
        int before = primitivesAt(b.ms - 1), at = primitivesAt(b.ms), after = primitivesAt(b.ms + 1);
        int inside = b.inside < 0 ? before : after;
        EXPECT_GT(inside, 2 * at) << b.window << ": " << before << ", " << at << " and " << after
                                  << " primitives at " << b.ms - 1 << ", " << b.ms << " and " << b.ms + 1
                                  << " ms";
    }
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
