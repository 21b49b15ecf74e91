// The jump: the state it sets equals, bit for bit, what a run that drew every earlier frame leaves, from
// any state before it; and the frame drawn after it is the drawn run's frame.
#include "feedback.h"
#include "frames.h"
#include "gl_context.h"

#include "assets/data_files.h"
#include "assets/prepare.h"
#include "cubes/cube_scene.h"
#include "cubes/fog_cubes.h"
#include "frame/clock.h"
#include "frame/frame_times.h"
#include "timeline/finale_values.h"
#include "timeline/jump.h"
#include "timeline/state.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>
#include <string.h>
#include <vector>

// Every value that one frame hands to the next.
struct CarriedState {
    float billboards[billboardCount];
    float fogLevels[100];
    float rings[10];
    int gridSize;
    float orbitOffset, lookHeight;
    int fogLastMs, motionMs;
    double beatMs;
    float slider, sprite, beat, camera, fade, density;
};

static CarriedState carriedState()
{
    CarriedState s;
    memset(&s, 0, sizeof s);
    memcpy(s.billboards, billboardDepth, sizeof s.billboards);
    memcpy(s.fogLevels, fogSceneTable, sizeof s.fogLevels);
    memcpy(s.rings, tunnelSceneTable, sizeof s.rings);
    s.gridSize = cubeGridSize;
    s.orbitOffset = cubeOrbitOffset;
    s.lookHeight = cubeLookHeight;
    s.fogLastMs = fogCubesLastMs;
    s.motionMs = lastMotionTimeMs;
    s.beatMs = lastBeatTimeMs;
    s.slider = sliderAlpha;
    s.sprite = spriteDepth;
    s.beat = beatDepth;
    s.camera = meshCameraOffset;
    s.fade = meshFade;
    s.density = tunnelDensity;
    return s;
}

static void expectSameState(const CarriedState &drawn, const CarriedState &jumped, const char *where)
{
    // Byte for byte: the jump must repeat the drawn run's arithmetic, not approximate it.
    EXPECT_EQ(memcmp(&drawn, &jumped, sizeof drawn), 0) << where;
    for (int i = 0; i < billboardCount; i++)
        EXPECT_EQ(drawn.billboards[i], jumped.billboards[i]) << where << ", billboard " << i;
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(drawn.rings[i], jumped.rings[i]) << where << ", ring " << i;
    EXPECT_EQ(drawn.fogLevels[0], jumped.fogLevels[0]) << where;
    EXPECT_EQ(drawn.beat, jumped.beat) << where;
    EXPECT_EQ(drawn.lookHeight, jumped.lookHeight) << where;
}

// The whole run's state, with no context: every GL call is then a no-op, and the frames cost only the
// demo's own arithmetic. Rates that are not divisors of a second and a rate whose frames share demo
// times (1000 fps, 0.985 ms apart) are among them.
TEST(Jump, SetsTheStateADrawnRunLeavesAtEveryScene)
{
    useMadeData();
    loadImageFiles();
    prepareAssets();
    struct Case {
        double fps;
        double seconds[9];
    };
    const Case cases[] = {
        {60, {5, 33.5, 45, 55, 62, 74.6, 80, 125, 150}},
        {24, {21, 36, 53.9, 62, 90, 118.7, 139, 170, 186}},
        {1000, {0.001, 1, 53.2, 62, 75, 119, 137.9, 140, 146}},
    };
    for (const Case &c : cases) {
        jumpTimeline(0, c.fps);
        std::vector<CarriedState> drawn;
        long n = 0;
        for (double seconds : c.seconds) {
            long frame = firstFrameAt(seconds, c.fps);
            for (; n < frame; n++) {
                setDemoTime(frameDemoTime(n, c.fps));
                renderTimeline();
            }
            drawn.push_back(carriedState());
        }
        // From the state the whole run left, each jump goes back as far as it has to.
        for (size_t i = 0; i < drawn.size(); i++) {
            jumpTimeline(firstFrameAt(c.seconds[i], c.fps), c.fps);
            char where[64];
            snprintf(where, sizeof where, "%g s at %g fps", c.seconds[i], c.fps);
            expectSameState(drawn[i], carriedState(), where);
        }
    }
}

// With real GL: the frame at a moment of the fog column, of the mesh scene and of the tunnel, drawn
// after the frames before it and drawn after a jump from a later state, are the same picture.
TEST(Jump, FrameAfterAJumpIsTheDrawnRunsFrame)
{
    usePreparedDemo();
    const double fps = 24;
    const double moments[] = {62, 125, 150};
    std::vector<Frame> drawn;
    jumpTimeline(0, fps);
    long n = 0;
    for (double seconds : moments) {
        long frame = firstFrameAt(seconds, fps);
        for (; n <= frame; n++) {
            setDemoTime(frameDemoTime(n, fps));
            renderTimeline();
        }
        drawn.push_back(readFrame());
    }
    for (size_t i = 0; i < drawn.size(); i++) {
        long frame = firstFrameAt(moments[i], fps);
        jumpTimeline(frame, fps);
        setDemoTime(frameDemoTime(frame, fps));
        renderTimeline();
        Frame jumped = readFrame();
        EXPECT_TRUE(jumped.rgba == drawn[i].rgba) << "the frame at " << moments[i] << " s";
    }
}
