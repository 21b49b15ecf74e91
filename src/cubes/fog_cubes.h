// The column of spinning cubes with their helix of satellites, drifting in fog.
#pragma once

extern int fogCubesLastMs; // demo time of the scene's previous frame

// Moves every level on by the demo time since the scene's previous frame, drawing nothing.
void advanceFogColumn();
void sceneFogCubes();
