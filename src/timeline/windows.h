// The content of the timeline's windows; renderTimeline decides which are active.
#pragma once

// The windows' state moves in update functions of their own, which the draw functions call and which the
// timeline's jump calls alone, drawing nothing.

// Opening: sprite depth, cube grid, slider ramps and rows, credits, title.
void updateSpriteDepth();
void drawSpriteDepthWindow();
void drawCubesWindow();
void updateSliderAlpha();
void drawSliderRows();
void drawCredits();
void drawTitle();

// Middle: fog column, cube tree, greetings, flashes.
void drawFogCubesWindow();
void drawCubeTreeWindow();
void drawGreetingsWindow();
void drawFlashes();

// Finale: tunnel, end titles, mesh, fly-through.
void updateTunnelDensity();
void drawTunnelWindow();
void updateEndTitlesAlpha();
void drawEndTitlesWindow();
void updateMeshWindow();
void drawMeshWindow();
void drawFlyThroughWindow();
