// The content of the timeline's windows; renderTimeline decides which are active.
#pragma once

// Opening: sprite depth, cube grid, slider ramps and rows, credits, title.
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
void drawTunnelWindow();
void drawEndTitlesWindow();
void drawMeshWindow();
void drawFlyThroughWindow();
