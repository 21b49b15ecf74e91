// The cube grid scene: the camera tilt ramps, the grid's growth and cuts by music position, its state
// and the picture of the full grid.
#include "cubes/cube_scene.h"
#include "frame/clock.h"
#include "frames.h"
#include "gl_context.h"
#include "scene_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

const int cubesStartMs = 30000;
const int cubesEndMs = 56000;

TEST(CubeScene, LookHeightFollowsTheRampsAndHoldsBetweenThem)
{
    struct Case {
        int t;
        float height;
    } cases[] = {
        {30001, 9.9975f}, // first frame of the downward ramp
        {33999, 0.0025f}, // 3999 ms after the start still sets it
        {34000, 0.0025f}, // 4000 ms after does not: the last value stays
        {45000, 0.0025f}, //
        {52000, 0.0025f}, // 4000 ms before the end: not yet rising
        {52001, 0.0025f}, // 3999 ms before the end: the upward ramp starts at its low point
        {54000, 5.0f},    //
        {55999, 9.9975f}, // last frame of the window
    };
    prepareSceneFrame();
    for (const Case &c : cases) {
        setSceneTime(c.t);
        sceneCubes(cubesStartMs, cubesEndMs);
        EXPECT_NEAR(cubeLookHeight, c.height, 1e-5f) << c.t;
    }
}

TEST(CubeScene, LookHeightStaysAtTenWhenTheWindowOpensLate)
{
    prepareSceneFrame();
    setSceneTime(34000);
    sceneCubes(cubesStartMs, cubesEndMs);
    EXPECT_EQ(cubeLookHeight, 10.0f);
    setSceneTime(52000);
    sceneCubes(cubesStartMs, cubesEndMs);
    EXPECT_EQ(cubeLookHeight, 10.0f);
}

TEST(CubeScene, GridGrowsAndTheOrbitCutsAtTheRowBounds)
{
    struct Case {
        int pattern, row, grid;
        float offset;
    } cases[] = {
        {0, 0, 1, 0.0f},   {5, 64, 1, 0.0f},  {6, 7, 1, 0.0f},    {6, 8, 2, 1.0f},    {6, 23, 2, 1.0f},
        {6, 24, 3, 0.0f},  {6, 39, 3, 0.0f},  {6, 40, 4, 2.0f},   {6, 55, 4, 2.0f},   {6, 56, 5, 1.0f},
        {6, 64, 5, 1.0f},  {7, 0, 5, 1.0f},   {7, 7, 5, 1.0f},    {7, 8, 6, 2.0f},    {7, 23, 6, 2.0f},
        {7, 24, 7, 0.0f},  {7, 40, 8, 1.0f},  {7, 55, 8, 1.0f},   {7, 56, 9, 0.0f},   {8, 0, 9, 0.0f},
        {8, 8, 9, 0.0f},   {8, 9, 10, 2.0f},  {8, 24, 10, 2.0f},  {8, 25, 10, 1.0f},  {8, 40, 10, 1.0f},
        {8, 41, 10, 0.0f}, {8, 56, 10, 0.0f}, {8, 57, 10, 2.0f},  {9, 0, 10, 2.0f},   {9, 8, 10, 2.0f},
        {9, 9, 10, 0.0f},  {9, 24, 10, 0.0f}, {9, 25, 10, 1.0f},  {9, 40, 10, 1.0f},  {9, 41, 10, 0.0f},
        {9, 56, 10, 0.0f}, {9, 57, 10, 2.0f}, {10, 30, 10, 2.0f}, {30, 60, 10, 2.0f},
    };
    prepareSceneFrame();
    setSceneTime(40000);
    for (const Case &c : cases) {
        demoPattern = c.pattern;
        demoRow = c.row;
        sceneCubes(cubesStartMs, cubesEndMs);
        EXPECT_EQ(cubeGridSize, c.grid) << c.pattern << "/" << c.row;
        EXPECT_EQ(cubeOrbitOffset, c.offset) << c.pattern << "/" << c.row;
    }
}

TEST(CubeScene, LastStepThatHoldsWins)
{
    // A first frame late in a pattern passes every step of it at once.
    prepareSceneFrame();
    setSceneTime(40000);
    demoPattern = 7;
    demoRow = 64;
    sceneCubes(cubesStartMs, cubesEndMs);
    EXPECT_EQ(cubeGridSize, 9);
    EXPECT_EQ(cubeOrbitOffset, 0.0f);
}

TEST(CubeScene, LeavesTheStateItPromises)
{
    prepareSceneFrame();
    glBlendFunc(GL_ONE, GL_ONE);
    for (int t : {30001, 33999, 40000, 47000, 55999}) {
        setSceneTime(t);
        sceneCubes(cubesStartMs, cubesEndMs);
        expectStateContract("sceneCubes");
        expectBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, "sceneCubes");
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(texture, 18) << t;
    }
}

// The frames the cubes window would have drawn up to 50000 ms, sparser than the real ones but with the
// last frame of the downward ramp and a frame in every step of the grid.
static void driveCubesTo50000()
{
    prepareSceneFrame();
    setSceneTime(30001);
    sceneCubes(cubesStartMs, cubesEndMs);
    setSceneTime(33999);
    sceneCubes(cubesStartMs, cubesEndMs);
    for (int t = 34000; t < 50000; t += 500) {
        setSceneTime(t);
        sceneCubes(cubesStartMs, cubesEndMs);
    }
    prepareSceneFrame();
    setSceneTime(50000);
    sceneCubes(cubesStartMs, cubesEndMs);
}

static bool near(const unsigned char *p, const unsigned char rgb[3], int tolerance)
{
    for (int c = 0; c < 3; c++)
        if (abs(p[c] - rgb[c]) > tolerance)
            return false;
    return true;
}

TEST(CubeScene, FullGridShowsThreeShadesAndBlackOutlines)
{
    driveCubesTo50000();
    EXPECT_EQ(cubeGridSize, 10);
    EXPECT_EQ(cubeOrbitOffset, 0.0f); // pattern 9, row 20
    Frame frame = readFrame();
    saveFramePng(frame, "cubes_grid_50000");

    const unsigned char shades[4][3] = {{71, 89, 107}, {92, 115, 138}, {102, 128, 153}, {0, 0, 0}};
    const unsigned char background[3] = {32, 13, 1};
    int counts[4] = {0, 0, 0, 0}, backgroundCount = 0;
    int x0 = testWidth / 4, x1 = testWidth * 3 / 4, y0 = testHeight / 4, y1 = testHeight * 3 / 4;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *p = frame.at(x, y);
            for (int s = 0; s < 4; s++)
                counts[s] += near(p, shades[s], 3);
            backgroundCount += near(p, background, 3);
        }
    int area = (x1 - x0) * (y1 - y0);
    for (int s = 0; s < 4; s++)
        EXPECT_GT(counts[s], area / 100) << "shade " << s;
    EXPECT_LT(backgroundCount, area * 9 / 10) << "the grid leaves the middle nearly empty";
}
