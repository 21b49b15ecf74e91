// The timeline's state, the standard sprite call and the billboard field's motion.
#include "timeline/state.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "frame/clock.h"
#include "timeline/phase.h"

#include <math.h>

const float firstSliderAlpha = 0.25f;
const float firstSpriteDepth = 5.0f;
const float beatRestDepth = -5.0f;
const float firstCameraOffset = -5.0f;

float sliderAlpha = firstSliderAlpha;
float spriteDepth = firstSpriteDepth;
int lastMotionTimeMs = 0;
double lastBeatTimeMs = 0.0;
float beatDepth = beatRestDepth;
float meshCameraOffset = firstCameraOffset;

const float fieldSpeed = 0.0005f; // depth units per demo millisecond

void bindStandardSprite()
{
    // The sprite wanders a little with the phase; it draws nothing, only leaves texture 18 bound.
    bindSpriteTexture(noImageTexture, (float)(sin(demoPhase / 3) * 0.25), (float)(sin(demoPhase) * 0.25),
                      (float)(cos(demoPhase / 3) * 0.5 + spriteDepth));
}

void advanceBillboard(int i)
{
    billboardDepth[i] = billboardDepth[i] - (float)(demoTimeMs - lastMotionTimeMs) * fieldSpeed;
    // A billboard leaving the bottom of the field comes back at the top in the same frame.
    if (billboardDepth[i] < -1.0f)
        billboardDepth[i] = billboardDepth[i] + 2.0f;
}

void advanceBillboardField()
{
    for (int i = 0; i < billboardCount; i++)
        advanceBillboard(i);
    lastMotionTimeMs = demoTimeMs;
}

void resetSliderAlpha()
{
    sliderAlpha = firstSliderAlpha;
}

void resetSpriteDepth()
{
    spriteDepth = firstSpriteDepth;
}

void resetBillboardField()
{
    resetBillboardDepths();
    lastMotionTimeMs = 0;
}

void resetBeat()
{
    lastBeatTimeMs = 0.0;
    beatDepth = beatRestDepth;
    meshCameraOffset = firstCameraOffset;
}
