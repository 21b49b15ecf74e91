// The flash limiter's control: from each block's mean luminance, whether a frame is held and how much it
// is dimmed where it is not.
#pragma once

// Starts a run of frames of that size: no history yet.
void startFlashLimit(int width, int height);
// Takes the next frame's mean relative luminance per block (flashBlocks x flashBlocks, rows top first) and
// the demo time it shows, in seconds. True when the frame is not to be shown: the last frame shown stays.
// Else each block's gain in linear light, from 1 (the frame as drawn) down towards 0; the picture between
// block centres takes the gain bilinearly. A time that goes back, or forward by more than a second, starts
// the history afresh (a jump).
bool limitFlashes(const float *blockMeans, double seconds, float *blockGains);
// A run started this long before the first frame wanted shows that frame as a run from the demo's start
// does: the limiter's state settles within it (its readings' legs meet those of the longer run, and the
// holds of an earlier stretch end), which a run from every half second of the flashing stretches shows.
const double flashHistorySeconds = 4;
