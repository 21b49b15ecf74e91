// The finale windows: the mesh window's fade, beat and camera cuts, the tunnel's fog swells and the
// end titles, which are all that remains after the last window closes.
#include "feedback.h"
#include "gl_context.h"

#include "frame/clock.h"
#include "timeline/finale_values.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

TEST(MeshWindow, TheTubeGrowsOverTheFirstTwoSeconds)
{
    usePreparedDemo();
    struct Case {
        int t;
        float fade;
    } cases[] = {
        {118001, 1.0f - 1999 * 0.0005f}, {119000, 0.5f}, {119999, 0.9995f}, {120000, 1.0f}, {137999, 1.0f}};
    for (const Case &c : cases) {
        renderAt(c.t);
        EXPECT_FLOAT_EQ(meshFade, c.fade) << c.t;
    }
}

static int atRow(int pattern, int row)
{
    return pattern * 5370 + row * 83;
}

TEST(MeshWindow, CameraCutsFollowPatternAndRow)
{
    usePreparedDemo();
    // Played in order, since rows 0 to 7 and the other patterns keep the previous frame's offset.
    struct Case {
        int pattern, row;
        float offset;
    } cases[] = {
        {21, 63, -5}, {22, 7, -5},   {22, 8, -10}, {22, 24, -5}, {22, 40, -10}, {22, 56, -5},  {23, 3, -5},
        {23, 8, -10}, {23, 60, -5},  {24, 8, -10}, {24, 24, -5}, {24, 40, -10}, {24, 60, -10}, {25, 3, -10},
        {25, 10, -5}, {25, 24, -10}, {25, 40, -5}, {25, 45, -5}, // the window closes in row 45
    };
    for (const Case &c : cases) {
        renderAt(atRow(c.pattern, c.row));
        ASSERT_EQ(demoPattern, c.pattern);
        ASSERT_EQ(demoRow, c.row);
        EXPECT_EQ(meshCameraOffset, c.offset) << "pattern " << c.pattern << " row " << c.row;
    }
}

// The rotation the quartet is drawn under, made by the GL itself.
static void quartetTurn(float *matrix)
{
    glPushMatrix();
    glLoadIdentity();
    glRotatef((float)(sin(demoPhase) * 360.0), 0, 0, 1.5f);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    glPopMatrix();
}

TEST(MeshWindow, TheBeatRestartsAfterHalfASecond)
{
    usePreparedDemo();
    const float rise = 0.006666666828095913f;
    renderAt(125000); // the first frame restarts, then adds the whole gap since the field last moved
    EXPECT_EQ(lastBeatTimeMs, 125000.0);
    EXPECT_FLOAT_EQ(beatDepth, 125000 * rise - 5.0f);
    EXPECT_EQ(lastMotionTimeMs, 125000);
    struct Case {
        int t;
        double lastBeat;
        float depth;
    } cases[] = {
        {125501, 125501.0, -5.0f + 501 * rise},
        {125801, 125501.0, (-5.0f + 501 * rise) + 300 * rise}, // 300 ms after the restart: climbs on
        {126001, 125501.0, ((-5.0f + 501 * rise) + 300 * rise) + 200 * rise}, // 500 is not more than 500
        {126002, 126002.0, -5.0f + 1 * rise},
        {126503, 126503.0, -5.0f + 501 * rise},
    };
    for (const Case &c : cases) {
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        EXPECT_EQ(lastBeatTimeMs, c.lastBeat) << c.t;
        EXPECT_FLOAT_EQ(beatDepth, c.depth) << c.t;
        // The quartet rushes in with the beat, turned about the viewing axis.
        float turn[16];
        quartetTurn(turn);
        float zq = beatDepth * 10 + 1;
        float a = (float)(sin((c.t - 92000) * 0.002) * 0.5 + 0.5);
        // Late in a beat the quartet has passed the viewer.
        bool inView = billboardInView(0, -1.5f, zq, turn);
        EXPECT_EQ(inView, c.lastBeat == c.t) << c.t;
        if (!inView)
            continue;
        EXPECT_EQ(countBillboards(polygons, 0, -1.5f, zq, 1.0f - a, turn), 1) << c.t;
        EXPECT_EQ(countBillboards(polygons, -1.5f, 0, zq, 1.0f - a, turn), 1) << c.t;
        EXPECT_EQ(countBillboards(polygons, 1.5f, 0, zq, a, turn), 1) << c.t;
        EXPECT_EQ(countBillboards(polygons, 0, 1.5f, zq, a, turn), 1) << c.t;
    }
}

TEST(TunnelWindow, FogSwellsTwiceThenRisesToTheEnd)
{
    usePreparedDemo();
    struct Case {
        int t;
        float low, high;
    } cases[] = {
        {138001, 0.3f, 0.3f},  {148000, 0.3f, 0.3f},          {148001, 0.3f, 0.302f}, {149500, 1.3f, 1.3f},
        {155000, 0.3f, 0.3f},  {161000, 1.3f, 1.3f},          {162000, 0.3f, 0.3f},   {170000, 0.3f, 0.3f},
        {175500, 1.0f, 1.01f}, {180999, 1.2999f, 1.2999999f},
    };
    for (const Case &c : cases) {
        renderAt(c.t);
        EXPECT_GE(tunnelDensity, c.low) << c.t;
        EXPECT_LE(tunnelDensity, c.high) << c.t;
    }
    // In the tunnel's last frame the rise has all but reached 1: the sum rounds to the float nearest 1.3,
    // which lies just below it.
    renderAt(180999);
    EXPECT_LT((double)tunnelDensity, 1.3);
    EXPECT_EQ(tunnelDensity, 1.3f);
}

// The seven end-title billboards of the frame just drawn, where they lie wholly in view.
static int countEndTitles(const std::vector<DrawnPolygon> &polygons, int *inView)
{
    float sinAbs = (float)fabs(sin(demoPhase)), cosAbs = (float)fabs(cos(demoPhase));
    struct Placement {
        float x, y, z, alpha;
    } titles[7] = {
        {0.25f, -0.75f, sinAbs - 5.0f, sinAbs * sliderAlpha},
        {0.8f, -1.0f, sinAbs - 5.0f, cosAbs * sliderAlpha},
    };
    for (int k = 1; k <= 5; k++)
        titles[1 + k] = {(float)(2 * k - 6), 0, (float)(sin(demoPhase + k) * 8.0 - 20.0), sliderAlpha};
    int found = 0;
    *inView = 0;
    for (const Placement &p : titles) {
        if (!billboardInView(p.x, p.y, p.z))
            continue;
        (*inView)++;
        found += countBillboards(polygons, p.x, p.y, p.z, p.alpha);
    }
    return found;
}

TEST(EndTitles, OpenInvisiblyAfter140000AndFadeInOverASecond)
{
    usePreparedDemo();
    struct Case {
        int t;
        float alpha;
        bool drawn;
    } cases[] = {
        {140000, 0.25f, false}, {140001, 1.0f - 1999 * 0.001f, true},
        {141000, 0.0f, true},   {141500, 0.5f, true},
        {142000, 1.0f, true},   {250000, 1.0f, true},
    };
    for (const Case &c : cases) {
        std::vector<DrawnPolygon> polygons = captureFrame(c.t);
        EXPECT_NEAR(sliderAlpha, c.alpha, 1e-6) << c.t;
        int inView = 0;
        int found = countEndTitles(polygons, &inView);
        EXPECT_GT(inView, 2) << c.t;
        EXPECT_EQ(found, c.drawn ? inView : 0) << c.t;
    }
}

TEST(EndTitles, AreAllThatRemainsLongAfterTheEnd)
{
    usePreparedDemo();
    for (int t = 181000; t <= 600000; t += 997) {
        std::vector<DrawnPolygon> polygons;
        int others = -1;
        setDemoTime(t);
        polygons = capturePolygons(renderTimeline, &others);
        EXPECT_EQ(others, 0) << t;
        // Eight billboards at most, each whole or clipped into a few triangles, all of them white.
        EXPECT_LE(polygons.size(), 8u * 4) << t;
        for (const DrawnPolygon &polygon : polygons)
            EXPECT_TRUE(isWhite(polygon)) << t;
        int inView = 0;
        EXPECT_EQ(countEndTitles(polygons, &inView), inView) << t;
        EXPECT_FLOAT_EQ(polygons.back().colour[3], (float)(sin(demoPhase) * 0.25 + 0.5)) << t;
        expectStateContract("long after the end");
        if (HasFailure())
            return;
    }
}
