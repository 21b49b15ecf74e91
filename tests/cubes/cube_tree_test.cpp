// The cube tree: node placement, the depth from the phase, the matrix stack and the glow by
// destination alpha.
#include "cubes/cube_tree.h"
#include "frames.h"
#include "gl_context.h"
#include "scene_support.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>

// Fills the modelview stack to its limit, so that any further push overflows.
static GLint fillModelviewStack()
{
    GLint maxDepth = 0, depth = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &maxDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    for (; depth < maxDepth; depth++)
        glPushMatrix();
    return maxDepth;
}

static void emptyModelviewStack()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    for (; depth > 1; depth--)
        glPopMatrix();
}

TEST(CubeTree, DepthOneDrawsOneCubeTwoUnitsUp)
{
    auto polygons = captureFeedback(8.0f, [] { drawCubeTree(30.0f, 1, 60.0f); });
    ASSERT_FALSE(polygons.empty());
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const FeedbackPrimitive &p : polygons)
        for (const FeedbackVertex &v : p.vertices) {
            const float c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; a++) {
                low[a] = fminf(low[a], c[a]);
                high[a] = fmaxf(high[a], c[a]);
            }
        }
    const float centre[3] = {0.0f, 2.0f, 0.0f};
    for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(low[a], centre[a] - 1.0f, 1e-3f) << a;
        EXPECT_NEAR(high[a], centre[a] + 1.0f, 1e-3f) << a;
    }
}

// v turned by degrees about the axis (any length), by Rodrigues' formula.
static void turned(const double v[3], double degrees, const double axis[3], double out[3])
{
    double length = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    double k[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    double a = degrees * M_PI / 180.0, c = cos(a), s = sin(a);
    double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    double cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; i++)
        out[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0 - c);
}

// A node's two branches grow from its cube two units on, the first turned by angle + spread about the
// axis (1, 0, 1), the second by angle - spread about (0, 1, 1): at depth 2 the first two cubes drawn are
// the branches, the third the root.
TEST(CubeTree, BranchesTurnAboutTheirOwnAxes)
{
    struct Case {
        float angle, spread;
    } cases[] = {{30.0f, 60.0f}, {91.0f, 135.0f}};
    const double up[3] = {0.0, 2.0, 0.0};
    const double firstAxis[3] = {1.0, 0.0, 1.0}, secondAxis[3] = {0.0, 1.0, 1.0};
    for (const Case &c : cases) {
        auto polygons = captureFeedback(8.0f, [&] { drawCubeTree(c.angle, 2, c.spread); });
        ASSERT_EQ(polygons.size() % 3, 0u);
        size_t perCube = polygons.size() / 3;
        double expected[3][3];
        turned(up, c.angle + c.spread, firstAxis, expected[0]);
        turned(up, c.angle - c.spread, secondAxis, expected[1]);
        for (int cube = 0; cube < 3; cube++) {
            for (int a = 0; a < 3; a++)
                expected[cube][a] = cube == 2 ? up[a] : expected[cube][a] + up[a];
            float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
            for (size_t p = cube * perCube; p < (cube + 1) * perCube; p++)
                for (const FeedbackVertex &v : polygons[p].vertices) {
                    const float at[3] = {v.x, v.y, v.z};
                    for (int a = 0; a < 3; a++) {
                        low[a] = fminf(low[a], at[a]);
                        high[a] = fmaxf(high[a], at[a]);
                    }
                }
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR((low[a] + high[a]) / 2, expected[cube][a], 1e-3)
                    << "angle " << c.angle << ", spread " << c.spread << ", cube " << cube << ", axis " << a;
        }
    }
}

TEST(CubeTree, CubeCountDoublesWithEachLevel)
{
    size_t perCube = captureFeedback(40.0f, [] { drawCubeTree(30.0f, 1, 60.0f); }).size();
    ASSERT_GT(perCube, 0u);
    for (int depth : {2, 3, 5})
        EXPECT_EQ(captureFeedback(40.0f, [&] { drawCubeTree(30.0f, depth, 60.0f); }).size(),
                  perCube * ((1u << depth) - 1))
            << depth;
}

TEST(CubeTree, NoDepthDrawsAndPushesNothing)
{
    for (int depth : {0, -1, -7}) {
        EXPECT_TRUE(captureFeedback(8.0f, [&] { drawCubeTree(30.0f, depth, 60.0f); }).empty()) << depth;
        fillModelviewStack();
        drawCubeTree(30.0f, depth, 60.0f);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << depth;
        emptyModelviewStack();
    }
    // The probe itself: a tree of depth 1 does push, and overflows the full stack.
    fillModelviewStack();
    drawCubeTree(30.0f, 1, 60.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_OVERFLOW);
    emptyModelviewStack();
}

TEST(CubeTree, DepthFromThePhaseIsTruncated)
{
    struct Case {
        double wave; // 2.5 sin(phase / 3) + 7
        int depth;
    } cases[] = {{8.99, 8}, {9.5, 9}, {9.0001, 9}, {7.0, 7}, {4.5, 4}, {5.0001, 5}, {4.9999, 4}};
    for (const Case &c : cases) {
        double phase = 3.0 * asin((c.wave - 7.0) / 2.5);
        EXPECT_EQ(cubeTreeDepth(phase), c.depth) << c.wave;
    }
    // In the window (74000 to 92000 ms) the depth starts at 5, drops to 4 and climbs to 9.
    struct Instant {
        int t;
        int depth;
    } instants[] = {{74001, 5}, {77754, 4}, {91892, 9}};
    for (const Instant &i : instants) {
        setSceneTime(i.t);
        EXPECT_EQ(cubeTreeDepth(demoPhase), i.depth) << i.t;
    }
}

TEST(CubeTree, DeepestTreeStaysWithinTheModelviewStack)
{
    prepareSceneFrame();
    glLoadIdentity();
    drawCubeTree(46.0f, 9, 90.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The scene at a phase of depth 9, on top of the one entry the timeline holds.
    setSceneTime(91892);
    ASSERT_EQ(cubeTreeDepth(demoPhase), 9);
    sceneCubeTree();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(CubeTree, SceneLeavesTheStateItPromises)
{
    prepareSceneFrame();
    glBlendFunc(GL_ONE, GL_ONE);
    for (int t : {74001, 80000, 86000, 91999}) {
        setSceneTime(t);
        sceneCubeTree();
        expectStateContract("sceneCubeTree");
        expectBlendFunction(GL_DST_ALPHA, GL_ONE, "sceneCubeTree");
    }
}

TEST(CubeTree, GlowsByTheFrameBuffersAlpha)
{
    setSceneTime(80000);
    prepareSceneFrame(0.0f);
    sceneCubeTree();
    Frame dark = readFrame();
    const unsigned char background[3] = {32, 13, 1};
    EXPECT_EQ(countDiffering(dark, background, 1, 0, 0, testWidth, testHeight), 0)
        << "with alpha 0 in the frame buffer the tree adds nothing";

    prepareSceneFrame();
    sceneCubeTree();
    Frame lit = readFrame();
    saveFramePng(lit, "cube_tree_80000");
    EXPECT_GT(countDiffering(lit, background, 8, 0, 0, testWidth, testHeight), testWidth * testHeight / 20);
    // One layer over the background adds half a cube's shade: blue at most 0.6 / 2 + 0.0025 of full.
    const int oneLayerBlue = 78;
    int overlapped = 0, alphaRaised = 0;
    for (int y = 0; y < testHeight; y++)
        for (int x = 0; x < testWidth; x++) {
            overlapped += lit.at(x, y)[2] > oneLayerBlue + 10;
            alphaRaised += lit.at(x, y)[3] > 130;
        }
    EXPECT_GT(overlapped, 100) << "overlapping cubes brighten";
    EXPECT_GT(alphaRaised, 100) << "each layer raises the frame buffer's alpha";
}
