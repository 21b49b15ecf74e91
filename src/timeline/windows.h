// The timeline's windows: their bounds, the schedule's record of them, and their content; the schedule in
// timeline.cpp decides which are active.
#pragma once

#include <limits.h>

// The windows' bounds in demo milliseconds, as the schedule gives them (the slider rows hold twice). The
// scenes whose content counts from their window's start or end read them too, and so do the chapters.
// clang-format off
const int spriteDepthStartMs = 20000;
const int creditsStartMs     = 20000,  creditsEndMs     = 30000;
const int cubesStartMs       = 30000,  cubesEndMs       = 56000;
const int sliderRows1EndMs   = 39000;
const int fogCubesStartMs    = 52000,  fogCubesEndMs    = 75000;
const int cubeTreeStartMs    = 74000,  cubeTreeEndMs    = 92000;
const int sliderRows2StartMs = 90000,  sliderRows2EndMs = 119000;
const int greetingsStartMs   = 98000,  greetingsEndMs   = 119000;
const int meshStartMs        = 118000, meshEndMs        = 138000;
const int flyThroughStartMs  = 138000, flyThroughEndMs  = 140000;
const int tunnelStartMs      = 138000, tunnelEndMs      = 181000;
const int endTitlesStartMs   = 140000;
// clang-format on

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

// The whole demo, in the order the windows draw (timeline.cpp).
extern const TimeWindow schedule[];
extern const int scheduleLength;

// A window that keeps state moves it in an advance function of its own, which its draw function calls and
// which the timeline's jump calls alone, drawing nothing; a reset puts that state back as start-up leaves
// it (those of the state shared by several windows are in state.h).

// Opening: sprite depth, cube grid, slider ramps and rows, credits, title.
void updateSpriteDepth();
void drawSpriteDepthWindow();
void advanceCubesWindow();
void drawCubesWindow();
void updateSliderAlpha();
void drawSliderRows();
void drawCredits();
void drawTitle();

// Middle: fog column, cube tree, greetings, flashes.
void advanceFogCubesWindow();
void resetFogCubesWindow();
void drawFogCubesWindow();
void drawCubeTreeWindow();
void drawGreetingsWindow();
void drawFlashes();

// Finale: tunnel, end titles, mesh, fly-through.
void advanceTunnelWindow();
void resetTunnelWindow();
void drawTunnelWindow();
void updateEndTitlesAlpha();
void drawEndTitlesWindow();
void advanceMeshWindow();
void resetMeshWindow();
void drawMeshWindow();
void drawFlyThroughWindow();
