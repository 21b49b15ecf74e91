// The two values every scene reads: the animation phase and the background colour.
#pragma once

extern double demoPhase;         // demoTimeMs / 1500, set at the start of every frame
extern float backgroundColor[4]; // clear, default drawing and fog colour
