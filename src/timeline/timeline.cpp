// The timeline core: the prologue of every frame and the fourteen windows walked in their fixed order.
#include "timeline/timeline.h"

#include "cubes/cube_scene.h"
#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/windows.h"

#include <GL/gl.h>
#include <limits.h>

double demoPhase = 0.0;
float backgroundColor[4] = {0.125f, 0.05f, 0.0025f, 0.5f};

const int sinceTheStart = INT_MIN; // a window with no lower bound
const int neverCloses = INT_MAX;   // a window with no upper bound

// One window of the schedule: active for start < t <= end - 1. The frame calls draw, which moves the
// window's state as it goes; the jump calls advance, the same moves with nothing drawn, after reset has
// put that state back as start-up leaves it. A window that keeps no state has neither.
struct TimeWindow {
    int start;
    int end;
    void (*draw)();
    void (*advance)();
    void (*reset)();
};

// The whole demo, in the order the windows draw; where they overlap the later draws over the earlier.
// The slider rows hold twice; the flashes and the slider ramps test their own bounds inside.
// clang-format off
const TimeWindow schedule[] = {
    // start          end              draw                    advance                  reset
    {20000,           neverCloses,     drawSpriteDepthWindow,  updateSpriteDepth,       resetSpriteDepth},
    {cubesStartMs,    cubesEndMs,      drawCubesWindow,        advanceCubesWindow,      resetCubeScene},
    {fogCubesStartMs, fogCubesEndMs,   drawFogCubesWindow,     advanceFogCubesWindow,   resetFogCubesWindow},
    {cubeTreeStartMs, cubeTreeEndMs,   drawCubeTreeWindow,     advanceBillboardField,   resetBillboardField},
    {98000,           119000,          drawGreetingsWindow,    nullptr,                 nullptr},
    {138000,          181000,          drawTunnelWindow,       advanceTunnelWindow,     resetTunnelWindow},
    {140000,          neverCloses,     drawEndTitlesWindow,    updateEndTitlesAlpha,    resetSliderAlpha},
    {118000,          138000,          drawMeshWindow,         advanceMeshWindow,       resetMeshWindow},
    {138000,          140000,          drawFlyThroughWindow,   nullptr,                 nullptr},
    {sinceTheStart,   neverCloses,     updateSliderAlpha,      updateSliderAlpha,       resetSliderAlpha},
    {sinceTheStart,   39000,           drawSliderRows,         nullptr,                 nullptr},
    {90000,           119000,          drawSliderRows,         nullptr,                 nullptr},
    {sinceTheStart,   neverCloses,     drawFlashes,            nullptr,                 nullptr},
    {20000,           30000,           drawCredits,            nullptr,                 nullptr},
    {sinceTheStart,   neverCloses,     drawTitle,              nullptr,                 nullptr},
};
// clang-format on

static bool isActive(int t, const TimeWindow &window)
{
    bool started = window.start == sinceTheStart || windowAfter(t, window.start);
    bool ended = window.end != neverCloses && t > window.end - 1;
    return started && !ended;
}

static void startFrame(int t)
{
    demoPhase = (double)t * 0.0006666666666666666; // 1 / 1500
}

void renderTimeline()
{
    int t = demoTimeMs;
    startFrame(t);
    glClearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    for (const TimeWindow &window : schedule)
        if (isActive(t, window))
            window.draw();
}

void advanceTimeline()
{
    int t = demoTimeMs;
    startFrame(t);
    for (const TimeWindow &window : schedule)
        if (window.advance && isActive(t, window))
            window.advance();
}

void resetTimeline()
{
    for (const TimeWindow &window : schedule)
        if (window.reset)
            window.reset();
}
