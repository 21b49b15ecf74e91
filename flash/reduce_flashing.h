// Frames with their flashing reduced, on the CPU: the limiter's holds and gains applied pixel by pixel.
#pragma once

#include <vector>

// Starts a run of width x height frames.
void startReducedFlashing(int width, int height);
// Replaces the next frame (RGB, top row first, showing the demo time seconds) by what the mode shows: the
// last frame shown where the limiter holds it, else the frame itself dimmed by the gains, in linear light
// (where the gain is 1 the frame's own bytes).
void reduceFlashing(std::vector<unsigned char> &rgb, double seconds);
// The gain of a pixel, bilinear between the block centres (the page's pass computes the same).
float pixelGain(const float *blockGains, int x, int y, int width, int height);
