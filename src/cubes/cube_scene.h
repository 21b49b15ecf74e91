// The cube grid that pulses in a diagonal wave and grows with the music.
#pragma once

extern int cubeGridSize;      // cubes along each axis
extern float cubeOrbitOffset; // phase added to the camera's orbit
extern float cubeLookHeight;  // height of the point the camera looks at

// Moves the grid's size, orbit and look height on as a frame of the scene does, drawing nothing.
void updateCubeScene(int startMs, int endMs);
// The grid's state as it is at start-up.
void resetCubeScene();
void sceneCubes(int startMs, int endMs);
