// Jumping to any frame of a steady run without drawing the frames before it.
#pragma once

// Sets every value that frames carry to the next (the billboard field, the fog column, the tunnel's
// rings, the cube grid's growth, the beat, the camera cuts, the ramps) to what a run drawing frames 0 to
// frame - 1 at fps frames per second of wall time leaves behind, whatever the state was before. Makes
// no GL call; the assets must have been prepared.
void jumpTimeline(long frame, double fps);
