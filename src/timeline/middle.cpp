// The middle windows: the fog column, the cube tree, the greetings and the flashes.
#include "timeline/windows.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "cubes/cube_tree.h"
#include "cubes/fog_cubes.h"
#include "frame/clock.h"
#include "timeline/state.h"
#include "timeline/timeline.h"

#include <math.h>

// A field fades in over the first two seconds of its window and out over the last two.
static float fieldAlpha(int t, int start, int end)
{
    float a = 1.0f;
    if (t <= start + 2000 - 1)
        a = (float)(1.0 - (start + 2000 - t) * 0.0005);
    if (t > end - 2000)
        a = (float)((end - t) * 0.0005);
    return a;
}

void advanceFogCubesWindow()
{
    advanceBillboardField();
    advanceFogColumn();
}

void resetFogCubesWindow()
{
    resetBillboardField();
    resetFogColumn();
}

void drawFogCubesWindow()
{
    int t = demoTimeMs;
    float a = fieldAlpha(t, fogCubesStartMs, fogCubesEndMs);
    const float *p = billboardPhase;
    const float *d = billboardDepth;
    // Each disc moves right after its own draws, so the draws reading d[9 - i] for i >= 5 see it moved.
    for (int i = 0; i < 10; i++) {
        drawBillboard(discTexture, 2 * p[i] + 5, 10 * d[i], -20 * p[i] * p[i], a, 0);
        drawBillboard(discTexture, 2 * p[i] + 5, 12 * d[9 - i], -25, a, 0);
        drawBillboard(discTexture, 2 * p[9 - i] + 2, 12 * d[9 - i], -15, a, 0);
        advanceBillboard(i);
    }
    lastMotionTimeMs = t;
    bindStandardSprite();
    sceneFogCubes();
}

void drawCubeTreeWindow()
{
    int t = demoTimeMs;
    // The same field on its side, drifting left; where it overlaps the fog column it has already moved.
    float a = fieldAlpha(t, cubeTreeStartMs, cubeTreeEndMs);
    const float *p = billboardPhase;
    const float *d = billboardDepth;
    for (int i = 0; i < 10; i++) {
        drawBillboard(discTexture, 10 * d[i], 2 * p[i], -20 * p[i] * p[i], a, 0);
        drawBillboard(discTexture, 10 * d[i], 2 * p[9 - i], -25, a, 0);
        drawBillboard(discTexture, 10 * d[9 - i], 2 * p[9 - i], -15, a, 0);
        advanceBillboard(i);
    }
    lastMotionTimeMs = t;
    bindStandardSprite();
    sceneCubeTree();
}

void drawGreetingsWindow()
{
    // The two lists cross-fade; the curve counts from the end of the cube tree, not from this window.
    float a = (float)(sin((demoTimeMs - 92000) * 0.002) * 0.5 + 0.5);
    drawBillboard(26, -0.5f, 0, -5, a, 0);
    drawBillboard(27, 1.5f, 0, -5, 1.0f - a, 0);
}

struct Flash {
    int startMs; // the flash lasts 400 ms from here
    int textureId;
};

const Flash flashes[] = {
    {53000, 20},
    {53400, 21},
    {53800, 22},
    {68000, 21},
};

void drawFlashes()
{
    int t = demoTimeMs;
    // A slider image leaps towards the viewer while it fades out.
    for (const Flash &flash : flashes) {
        if (!windowOpen(t, flash.startMs, flash.startMs + 400))
            continue;
        float a = 1.0f - (float)(t - flash.startMs) * 0.0025f;
        float z = -2.0f - a * 5.0f;
        drawBillboard(flash.textureId, 0, 0, z, a, 0);
    }
}
