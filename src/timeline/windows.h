// The content of the timeline's windows; the schedule in timeline.cpp decides which are active.
#pragma once

// Bounds, in demo milliseconds, of the windows whose content counts from their own start or end.
const int cubesStartMs = 30000;
const int cubesEndMs = 56000;
const int fogCubesStartMs = 52000;
const int fogCubesEndMs = 75000;
const int cubeTreeStartMs = 74000;
const int cubeTreeEndMs = 92000;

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
