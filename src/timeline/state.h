// The timeline's own state and the two procedures its windows share.
#pragma once

extern float sliderAlpha;      // alpha of the slider billboards
extern float spriteDepth;      // depth term of the standard sprite call
extern int lastMotionTimeMs;   // demo time at which the billboard field last moved
extern double lastBeatTimeMs;  // demo time of the last beat restart
extern float beatDepth;        // beat-driven depth of the mesh window, resting at -5
extern float meshCameraOffset; // camera offset of the mesh window

// The sprite call before every scene: texture 18 bound, blend function (ONE, ONE), nothing drawn.
void bindStandardSprite();
// Moves billboard i of the field down by the elapsed demo time, wrapping below -1.
void advanceBillboard(int i);
// Moves the whole field as one field window's frame does, drawing nothing.
void advanceBillboardField();

// Each value above as it is at start-up, by the windows that move it.
void resetSliderAlpha();
void resetSpriteDepth();
void resetBillboardField(); // the field's depths and the time it last moved
void resetBeat();           // the mesh window's beat and camera
