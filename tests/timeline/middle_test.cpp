// The middle windows: the billboard field in its two layouts and its motion, the flashes and the
// greetings, seen through the polygons each frame sends down the pipeline.
#include "feedback.h"
#include "gl_context.h"

#include "assets/prepare.h"
#include "frame/clock.h"
#include "timeline/state.h"
#include "timeline/windows.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

struct Placement {
    float x, y, z;
};
// The three discs drawn for billboard i of a layout, from the field's phases and depths as they are
// when the draws are made.
typedef void (*Layout)(const float *p, const float *d, int i, Placement out[3]);

static void fallingLayout(const float *p, const float *d, int i, Placement out[3])
{
    out[0] = {2 * p[i] + 5, 10 * d[i], -20 * p[i] * p[i]};
    out[1] = {2 * p[i] + 5, 12 * d[9 - i], -25};
    out[2] = {2 * p[9 - i] + 2, 12 * d[9 - i], -15};
}

static void sidewaysLayout(const float *p, const float *d, int i, Placement out[3])
{
    out[0] = {10 * d[i], 2 * p[i], -20 * p[i] * p[i]};
    out[1] = {10 * d[i], 2 * p[9 - i], -25};
    out[2] = {10 * d[9 - i], 2 * p[9 - i], -15};
}

// Walks the field as a window does, moving disc i by moveBy right after its own three draws, and
// checks that every disc wholly in view was drawn with alpha; returns the depths after the walk.
static void expectField(const std::vector<DrawnPolygon> &polygons, Layout layout, float *depths, float moveBy,
                        float alpha, const char *where)
{
    int inView = 0;
    for (int i = 0; i < 10; i++) {
        Placement discs[3];
        layout(billboardPhase, depths, i, discs);
        for (const Placement &disc : discs) {
            if (!billboardInView(disc.x, disc.y, disc.z))
                continue;
            inView++;
            EXPECT_EQ(countBillboards(polygons, disc.x, disc.y, disc.z, alpha), 1)
                << where << ": disc " << i << " at " << disc.x << ", " << disc.y << ", " << disc.z;
        }
        depths[i] = depths[i] - moveBy;
        if (depths[i] < -1.0f)
            depths[i] += 2.0f;
    }
    EXPECT_GT(inView, 3) << where;
}

// Puts the field in its start-up places, last moved one display frame (16 ms) before t.
static void settleField(int t, float *depths)
{
    for (int i = 0; i < 10; i++) {
        billboardPhase[i] = (float)sin(5.0 * i);
        depths[i] = billboardDepth[i] = -1.0f + 0.2f * i;
    }
    lastMotionTimeMs = t - 16;
}

TEST(BillboardField, LayoutsAndAlphasOfBothFieldWindows)
{
    usePreparedDemo();
    struct Case {
        int t;
        float fallingAlpha; // negative: the fog-cubes window is closed
        float sidewaysAlpha;
    } cases[] = {
        {53000, 0.5f, -1},     {60000, 1.0f, -1}, {74000, 0.5f, -1},
        {74500, 0.25f, 0.25f}, {75000, -1, 0.5f}, {91000, -1, 0.5f},
    };
    for (const Case &c : cases) {
        float depths[10];
        settleField(c.t, depths);
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        char where[32];
        snprintf(where, sizeof where, "%d ms", c.t);
        // The field moves 0.008 in the first field window of the frame and not again in the second.
        if (c.fallingAlpha >= 0)
            expectField(polygons, fallingLayout, depths, 0.008f, c.fallingAlpha, where);
        if (c.sidewaysAlpha >= 0)
            expectField(polygons, sidewaysLayout, depths, c.fallingAlpha >= 0 ? 0.0f : 0.008f,
                        c.sidewaysAlpha, where);
        for (int i = 0; i < 10; i++)
            EXPECT_FLOAT_EQ(billboardDepth[i], depths[i]) << where << ", disc " << i;
        EXPECT_EQ(lastMotionTimeMs, c.t) << where;
    }
}

TEST(BillboardField, MovesByElapsedDemoTimeOnlyAndWrapsInTheSameFrame)
{
    usePreparedDemo();
    float depths[10];
    settleField(60000, depths);
    billboardDepth[3] = -0.995f;
    struct Step {
        int t;
        float moved; // by every disc since the step before
    } steps[] = {
        {60000, 0.008f},          {60000, 0}, {60016, 0.008f}, {60016, 0}, {60048, 0.016f},
        {80000, 19952 * 0.0005f}, // the cube tree takes the field on from where the fog column left it
        {80010, 0.005f},
    };
    for (const Step &s : steps) {
        float before[10];
        for (int i = 0; i < 10; i++)
            before[i] = billboardDepth[i];
        renderAt(s.t);
        for (int i = 0; i < 10; i++) {
            float expected = before[i] - s.moved;
            if (expected < -1.0f)
                expected += 2.0f;
            EXPECT_FLOAT_EQ(billboardDepth[i], expected) << s.t << ", disc " << i;
        }
        if (s.t == 60000 && s.moved > 0) {
            EXPECT_FLOAT_EQ(billboardDepth[3], 0.997f)
                << "a disc below -1 is back at the top in the same frame";
        }
    }
}

TEST(Flashes, LeapTowardsTheViewerWhileFading)
{
    usePreparedDemo();
    struct Case {
        int t;
        int textureId; // 0: no flash
        float z, alpha;
    } cases[] = {
        {53000, 0, 0, 0},
        {53001, 20, -6.9875f, 0.9975f},
        {53200, 20, -4.5f, 0.5f},
        {53400, 0, 0, 0},
        {53401, 21, -6.9875f, 0.9975f},
        {53800, 0, 0, 0},
        {54199, 22, -2.0125f, 0.0025f},
        {54200, 0, 0, 0},
        {68001, 21, -6.9875f, 0.9975f},
        {68400, 0, 0, 0},
    };
    for (const Case &c : cases) {
        setDemoTime(c.t);
        glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<DrawnPolygon> polygons = capturePolygons(drawFlashes);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (c.textureId == 0) {
            EXPECT_TRUE(polygons.empty()) << c.t;
            EXPECT_EQ(bound, 0) << c.t;
            continue;
        }
        // Near the end a flash is wider than the view and comes out clipped.
        std::vector<DrawnPolygon> parts = partsOfBillboard(polygons, 0, 0, c.z);
        EXPECT_FALSE(parts.empty()) << c.t;
        EXPECT_EQ(parts.size(), polygons.size()) << c.t;
        for (const DrawnPolygon &part : parts)
            EXPECT_NEAR(part.colour[3], c.alpha, 1e-6) << c.t;
        EXPECT_EQ(bound, c.textureId) << c.t;
    }
}

TEST(Greetings, TheTwoListsCrossFade)
{
    usePreparedDemo();
    struct Case {
        int t;
        float first, second;
    } cases[] = {
        {98001, 0.2326f, 0.7674f},
        {100000, (float)(sin(16.0) * 0.5 + 0.5), 1.0f - (float)(sin(16.0) * 0.5 + 0.5)},
        {118999, (float)(sin(53.998) * 0.5 + 0.5), 1.0f - (float)(sin(53.998) * 0.5 + 0.5)},
    };
    for (const Case &c : cases) {
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        std::vector<DrawnPolygon> first = partsOfBillboard(polygons, -0.5f, 0, -5);
        std::vector<DrawnPolygon> second = partsOfBillboard(polygons, 1.5f, 0, -5);
        ASSERT_FALSE(first.empty()) << c.t;
        ASSERT_FALSE(second.empty()) << c.t;
        for (const DrawnPolygon &part : first)
            EXPECT_NEAR(part.colour[3], c.first, 5e-5) << c.t;
        for (const DrawnPolygon &part : second)
            EXPECT_NEAR(part.colour[3], c.second, 5e-5) << c.t;
    }
    for (int t : {98000, 119000}) {
        std::vector<DrawnPolygon> polygons = captureFrame(t);
        EXPECT_TRUE(partsOfBillboard(polygons, -0.5f, 0, -5).empty()) << t;
        EXPECT_TRUE(partsOfBillboard(polygons, 1.5f, 0, -5).empty()) << t;
    }
}
