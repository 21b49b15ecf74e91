// The cube grid that pulses in a diagonal wave and grows with the music.
#pragma once

extern int cubeGridSize;      // cubes along each axis
extern float cubeOrbitOffset; // phase added to the camera's orbit
extern float cubeLookHeight;  // height of the point the camera looks at

void sceneCubes(int startMs, int endMs);
