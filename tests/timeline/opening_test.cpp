// The opening windows: the slider ramps and rows, the sprite depth, the credits and the title, seen
// through the polygons each frame sends down the pipeline.
#include "feedback.h"
#include "gl_context.h"

#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/windows.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

// Each test plays the timeline to chosen demo times, then compares the values the frame left
// behind, such as sliderAlpha, spriteDepth and demoPhase, with worked figures. Most also recompute
// where billboards should lie and look for them among the captured polygons. The capture has to
// come first, because the expected places and alphas are read from the state that frame set. The
// constant is 1/6000 as a float, the linear slider ramps' change per millisecond, so 3000 ms into
// the first ramp gives 0.5.
const float sixth = 0.00016666666488163173f;

// Counts the slider-row billboards of the frame just captured that lie wholly in view, and how many
// of them were found with the given alpha.
static void countSliderRows(const std::vector<DrawnPolygon> &polygons, float alpha, int *inView, int *found)
{
    // Radii along x and z of the five ellipses each row is placed on, centred at z = -20.
    const float radius[5][2] = {{2, 5}, {5, 6}, {6, 7}, {8, 8}, {10, 9}};
    *inView = *found = 0;
    for (int i = 0; i < 10; i++) {
        // One radian further per row twists the stack, while y steps from 15 down to -12. With
        // demoPhase 0, the first billboard of row 0 is at (2, 15, -20).
        double theta = demoPhase + i;
        for (int k = 0; k < 5; k++) {
            float x = (float)(radius[k][0] * cos(theta)), y = (float)(15 - 3 * i);
            float z = (float)(radius[k][1] * sin(theta) - 20);
            if (!billboardInView(x, y, z))
                continue;
            (*inView)++;
            *found += countBillboards(polygons, x, y, z, alpha);
        }
    }
}

TEST(SliderRows, RampsSetTheAlphaTheRowsAreDrawnWith)
{
    usePreparedDemo();
    struct Case {
        int t;
        float alpha;
    } cases[] = {
        {0, 0.0f},      {3000, 0.5f},      {31000, 0.5f},  {38000, 0.5f},
        {90001, sixth}, {92000, 1.0f / 3}, {118000, 0.5f},
    };
    for (const Case &c : cases) {
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        EXPECT_NEAR(sliderAlpha, c.alpha, 1e-6) << c.t;
        int inView, found;
        // Passing the live sliderAlpha ties the drawing to the state; the check above ties that
        // state to the expected figure.
        countSliderRows(polygons, sliderAlpha, &inView, &found);
        EXPECT_GT(inView, 5) << c.t;
        EXPECT_EQ(found, inView) << c.t;
    }
}

TEST(SliderRows, HoldTheLevelOfTheLastFrameInsideARamp)
{
    usePreparedDemo();
    // Frames 17 ms apart run through the end of each ramp; the level held is the last one inside it.
    struct Case {
        // Frames from 3900 in steps of 17 reach 3985 and then 4002, past the ramp's end at 4000,
        // so 3985/6000 is held. The falling ramp ending at 34000 is last met at 33985, which
        // leaves 15/6000.
        int fromMs, toMs;
        int laterMs;
        float held;
        bool rowsDrawn;
    } cases[] = {
        {3900, 4100, 20000, 3985 * sixth, true},
        {33900, 34100, 35000, 15 * sixth, true},
        {38950, 39050, 39000, (float)(sin(16 * 0.0015707963267948967) * 0.5), false},
        {38950, 39050, 60000, (float)(sin(16 * 0.0015707963267948967) * 0.5), false},
        {93950, 94050, 100000, 3984 * sixth, true},
        {120950, 121050, 130000, 16 * sixth, false},
    };
    for (const Case &c : cases) {
        renderSpan(c.fromMs, c.toMs, 17);
        std::vector<DrawnPolygon> polygons = captureFrame(c.laterMs);
        EXPECT_FLOAT_EQ(sliderAlpha, c.held) << c.laterMs;
        int inView, found;
        // Matching whatever alpha means that rows expected to be absent would be noticed at any
        // level.
        countSliderRows(polygons, anyAlpha, &inView, &found);
        EXPECT_EQ(found, c.rowsDrawn ? inView : 0) << c.laterMs;
        if (c.rowsDrawn) {
            countSliderRows(polygons, c.held, &inView, &found);
            EXPECT_EQ(found, inView) << c.laterMs;
        }
    }
}

TEST(SpriteDepth, ComesInOverFourSecondsThenStays)
{
    usePreparedDemo();
    // Depth falls linearly by 6.5 over 4000 ms, or 0.001625 per millisecond: halfway, at 22000, it
    // is 5 - 3.25 = 1.75.
    struct Case {
        int t;
        float depth;
    } cases[] = {
        {20000, 5.0f},       {20001, 4.998375f}, {22000, 1.75f},
        {23999, -1.498375f}, {24000, -1.5f},     {300000, -1.5f},
    };
    for (const Case &c : cases) {
        renderAt(c.t);
        EXPECT_NEAR(spriteDepth, c.depth, 1e-6) << c.t;
    }
}

TEST(Credits, EachLineRecedesAndSwellsInItsHalf)
{
    usePreparedDemo();
    // Each line lasts 5000 ms, recedes 0.002 per millisecond and takes its alpha from half a sine
    // wave. At 22500 that gives z = -5 and sin(pi/2) = 1. At 20000, 25000 and 30000 neither line
    // is drawn.
    struct Case {
        int t;
        float z, alpha; // alpha anyAlpha: no credit at z
        int textureId;
    } cases[] = {
        {20000, -0.0f, anyAlpha, 0},  {21500, -3.0f, (float)sin(1500 * 0.0006283185307179586), 24},
        {22500, -5.0f, 1.0f, 24},     {25000, -10.0f, anyAlpha, 0},
        {27500, -5.0f, 1.0f, 25},     {29999, -9.998f, (float)sin(4999 * 0.0006283185307179586), 25},
        {30000, -10.0f, anyAlpha, 0},
    };
    for (const Case &c : cases) {
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        if (c.textureId == 0) {
            EXPECT_EQ(countBillboards(polygons, 0, 0, c.z, anyAlpha), 0) << c.t;
            continue;
        }
        EXPECT_EQ(countBillboards(polygons, 0, 0, c.z, c.alpha), 1) << c.t;
        // A whole frame ends with the title's texture bound, so the credits are drawn again alone
        // to leave their own binding to read.
        drawCredits();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, c.textureId) << c.t;
    }
}

TEST(Title, IsTheLastDrawingOfEveryFrameLowOnTheRight)
{
    usePreparedDemo();
    for (int t : {0, 2356, 22500, 74500, 150000, 400000}) {
        std::vector<DrawnPolygon> polygons = captureFrame(t);
        float alpha = (float)(sin(demoPhase) * 0.25 + 0.5);
        if (t == 0) {
            EXPECT_EQ(alpha, 0.5f);
        }
        ASSERT_FALSE(polygons.empty()) << t;
        // Capture keeps drawing order, so the last polygon belongs to whatever was drawn last.
        const DrawnPolygon &last = polygons.back();
        EXPECT_TRUE(isWhite(last)) << t;
        EXPECT_FLOAT_EQ(last.colour[3], alpha) << t;
        for (int v = 0; v < last.vertexCount; v++) {
            // Window coordinates start at the lower left, so a small y is low on the screen.
            EXPECT_GT(last.window[v][0], testWidth * 0.6) << t;
            EXPECT_LT(last.window[v][1], testHeight * 0.2) << t;
        }
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 28) << t;
    }
}
