// The opening windows: sprite depth, the cube grid, the slider ramps and rows, the credits and the title.
#include "timeline/windows.h"

void drawSpriteDepthWindow()
{
}

void drawCubesWindow()
{
}

void updateSliderAlpha()
{
}

void drawSliderRows()
{
}

void drawCredits()
{
}

void drawTitle()
{
}
