// The capture's sound: the module mixed by libmikmod as the demo mixes it, cut to the captured span.
#pragma once

#include <string>

// Writes the stereo samples firstSample to firstSample + sampleCount of the music (sample 0 sounds
// with demo frame 0) to wavPath, through a partial file renamed into place. A module that cannot be
// played gives silence of the same length and a warning. False when the file cannot be written.
bool writeMusicTrack(const std::string &xmPath, int rate, long firstSample, long sampleCount,
                     const std::string &wavPath);
