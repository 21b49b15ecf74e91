// The flash limiter's control: from each block's mean luminance, how much of its change a frame may show.
#pragma once

// Starts a run of frames of that size at fps frames per second: no history yet.
void startFlashLimit(int width, int height, double fps);
// Takes the next frame's mean relative luminance per block (flashBlocks x flashBlocks, rows top first) and
// gives each block's share of the change from the last frame shown to this one, from 0 (hold the last)
// to 1 (show this frame). The picture between block centres takes the share bilinearly.
void limitFlashes(const float *blockMeans, float *blockShares);
