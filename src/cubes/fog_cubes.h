// The column of spinning cubes with their helix of satellites, drifting in fog.
#pragma once

extern int fogCubesLastMs; // demo time of the scene's previous frame

// Moves every level on by the demo time since the scene's previous frame, drawing nothing.
void advanceFogColumn();
// The column's levels and the time of its previous frame as start-up leaves them.
void resetFogColumn();
void sceneFogCubes();
