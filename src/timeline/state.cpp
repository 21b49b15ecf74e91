// The timeline's state, the standard sprite call and the billboard field's motion.
#include "timeline/state.h"

float sliderAlpha = 0.25f;
float spriteDepth = 5.0f;
int lastMotionTimeMs = 0;
double lastBeatTimeMs = 0.0;
float beatDepth = -5.0f;
float meshCameraOffset = -5.0f;

void bindStandardSprite()
{
}

void advanceBillboard(int)
{
}
