// The flash limiter's control: from each block's mean luminance, how much of its change a frame may show.
#pragma once

// Starts a run of frames of that size: no history yet.
void startFlashLimit(int width, int height);
// Takes the next frame's mean relative luminance per block (flashBlocks x flashBlocks, rows top first) and
// the demo time it shows, in seconds, and gives each block's share of the change from the last frame shown to
// this one, from 0 (hold the last) to 1 (show this frame). The picture between block centres takes the share
// bilinearly. A time that goes back, or forward by more than a second, starts the history afresh (a jump).
void limitFlashes(const float *blockMeans, double seconds, float *blockShares);
