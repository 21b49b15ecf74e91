// The opening windows: sprite depth, the cube grid, the slider ramps and rows, the credits and the title.
#include "timeline/windows.h"

#include "assets/billboard.h"
#include "cubes/cube_scene.h"
#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/timeline.h"

#include <math.h>

const float sixthMs = 0.00016666666488163173f; // 1 / 6000: the slider rows fade by a third per 2000 ms
const double halfPiPer2000 = 0.0015707963267948967;
const double twoPiPer10000 = 0.0006283185307179586;

void updateSpriteDepth()
{
    int t = demoTimeMs;
    // The sprite comes in from behind the viewer over four seconds, then stays.
    if (t <= 24000 - 1)
        spriteDepth = (float)((t - 20000) * -0.001625 + 5.0);
    else
        spriteDepth = -1.5f;
}

void drawSpriteDepthWindow()
{
    updateSpriteDepth();
    bindStandardSprite();
}

void advanceCubesWindow()
{
    updateCubeScene(cubesStartMs, cubesEndMs);
}

void drawCubesWindow()
{
    sceneCubes(cubesStartMs, cubesEndMs);
}

void updateSliderAlpha()
{
    int t = demoTimeMs;
    // Outside the ramps the rows keep the level of the ramp's last frame.
    if (t <= 4000 - 1)
        sliderAlpha = (float)t * sixthMs;
    else if (windowOpen(t, 30000, 34000))
        sliderAlpha = (float)(34000 - t) * sixthMs;
    else if (windowOpen(t, 37000, 39000))
        sliderAlpha = (float)(sin((39000 - t) * halfPiPer2000) * 0.5);
    else if (windowOpen(t, 90000, 94000))
        sliderAlpha = (float)(t - 90000) * sixthMs;
    else if (windowOpen(t, 117000, 121000))
        sliderAlpha = (float)(121000 - t) * sixthMs;
}

void drawSliderRows()
{
    // Ten rows, each of five images on nested ellipses about (0, y, -20), one radian ahead of the row above.
    for (int i = 0; i < 10; i++) {
        float y = (float)(15 - 3 * i);
        double theta = demoPhase + i;
        double c = cos(theta);
        double s = sin(theta);
        drawBillboard(19, (float)(2 * c), y, (float)(5 * s - 20), sliderAlpha, 0);
        drawBillboard(20, (float)(5 * c), y, (float)(6 * s - 20), sliderAlpha, 0);
        drawBillboard(21, (float)(6 * c), y, (float)(7 * s - 20), sliderAlpha, 0);
        drawBillboard(22, (float)(8 * c), y, (float)(8 * s - 20), sliderAlpha, 0);
        drawBillboard(23, (float)(10 * c), y, (float)(9 * s - 20), sliderAlpha, 0);
    }
}

void drawCredits()
{
    // Each line recedes from the viewer to z = -10 over 5000 ms while its alpha swells and fades.
    float t = (float)demoTimeMs;
    if (demoTimeMs <= 25000 - 1)
        drawBillboard(24, 0, 0, (20000 - t) * 0.002f, (float)sin((t - 20000) * twoPiPer10000), 0);
    if (demoTimeMs > 25000)
        drawBillboard(25, 0, 0, (25000 - t) * 0.002f, (float)sin((t - 25000) * twoPiPer10000), 0);
}

void drawTitle()
{
    drawBillboard(28, 1.6f, -2.85f, -5.0f, (float)(sin(demoPhase) * 0.25 + 0.5), 0);
}
