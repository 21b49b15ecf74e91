// Frames with their flashing reduced, on the CPU: the limiter's shares applied pixel by pixel.
#pragma once

#include <vector>

// Starts a run of width x height frames.
void startReducedFlashing(int width, int height);
// Replaces the next frame (RGB, top row first, showing the demo time seconds) by what the mode shows: where
// the share is 1 the frame itself, elsewhere the last frame shown moved towards it by the share, in linear
// light.
void reduceFlashing(std::vector<unsigned char> &rgb, double seconds);
// The share of a pixel, bilinear between the block centres (the page's pass computes the same).
float pixelShare(const float *blockShares, int x, int y, int width, int height);
