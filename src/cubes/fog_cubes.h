// The column of spinning cubes with their helix of satellites, drifting in fog.
#pragma once

extern int fogCubesLastMs; // demo time of the scene's previous frame

void sceneFogCubes();
