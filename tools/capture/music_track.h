// The capture's sound: the module mixed by libmikmod as the demo mixes it, cut to the captured span.
#pragma once

#include <string>

// Writes the stereo samples firstSample to firstSample + sampleCount of the music (sample 0 sounds
// with demo frame 0) to wavPath, through a partial file renamed into place. A module that cannot be
// played gives silence of the same length and a warning. False when the file cannot be written.
bool writeMusicTrack(const std::string &xmPath, int rate, long firstSample, long sampleCount,
                     const std::string &wavPath);

// Whether libmikmod can load the module at xmPath (tried in a process of its own, which leaves this
// process's library state as it was).
bool canPlayModule(const std::string &xmPath);

// How a video's sound track differs from the plain one.
struct TrackShaping {
    bool siteLoudness; // brought to the video sites' playback level, its true peak held under theirs
    long leadSamples;  // left out at the start, where the audio encoder puts as many of its own
};
const double siteLoudnessLufs = -14;
const double siteTruePeakDbtp = -1;
bool writeMusicTrack(const std::string &xmPath, int rate, long firstSample, long sampleCount,
                     const std::string &wavPath, const TrackShaping &shaping);
