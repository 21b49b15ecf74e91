// The timeline core: the prologue of every frame and the fourteen windows walked in their fixed order.
#include "timeline/timeline.h"

#include "cubes/cube_scene.h"
#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/windows.h"

#include <GL/gl.h>

double demoPhase = 0.0;
float backgroundColor[4] = {0.125f, 0.05f, 0.0025f, 0.5f};

// The whole demo, in the order the windows draw; where they overlap the later draws over the earlier.
// The slider rows hold twice; the flashes and the slider ramps test their own bounds inside.
// clang-format off
const TimeWindow schedule[] = {
    // start             end               draw                   advance                reset
    {spriteDepthStartMs, neverCloses,      drawSpriteDepthWindow, updateSpriteDepth,     resetSpriteDepth},
    {cubesStartMs,       cubesEndMs,       drawCubesWindow,       advanceCubesWindow,    resetCubeScene},
    {fogCubesStartMs,    fogCubesEndMs,    drawFogCubesWindow,    advanceFogCubesWindow, resetFogCubesWindow},
    {cubeTreeStartMs,    cubeTreeEndMs,    drawCubeTreeWindow,    advanceBillboardField, resetBillboardField},
    {greetingsStartMs,   greetingsEndMs,   drawGreetingsWindow,   nullptr,               nullptr},
    {tunnelStartMs,      tunnelEndMs,      drawTunnelWindow,      advanceTunnelWindow,   resetTunnelWindow},
    {endTitlesStartMs,   neverCloses,      drawEndTitlesWindow,   updateEndTitlesAlpha,  resetSliderAlpha},
    {meshStartMs,        meshEndMs,        drawMeshWindow,        advanceMeshWindow,     resetMeshWindow},
    {flyThroughStartMs,  flyThroughEndMs,  drawFlyThroughWindow,  nullptr,               nullptr},
    {sinceTheStart,      neverCloses,      updateSliderAlpha,     updateSliderAlpha,     resetSliderAlpha},
    {sinceTheStart,      sliderRows1EndMs, drawSliderRows,        nullptr,               nullptr},
    {sliderRows2StartMs, sliderRows2EndMs, drawSliderRows,        nullptr,               nullptr},
    {sinceTheStart,      neverCloses,      drawFlashes,           nullptr,               nullptr},
    {creditsStartMs,     creditsEndMs,     drawCredits,           nullptr,               nullptr},
    {sinceTheStart,      neverCloses,      drawTitle,             nullptr,               nullptr},
};
// clang-format on
const int scheduleLength = sizeof schedule / sizeof schedule[0];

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
