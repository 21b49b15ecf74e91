// The web page's music: the module mixed once as the demo mixes it, cut where it repeats itself for ever.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

// The stereo frames a browser loops: frames [0, loopEnd) play once, then [loopStart, loopEnd) again and
// again, which is sample for sample what the mixer plays when it wraps to the restart position. The
// samples run padFrames past loopEnd so that a lossy codec has no edge at the seam.
struct MusicLoop {
    std::vector<int16_t> samples; // interleaved stereo
    long loopStart;
    long loopEnd;
};

const long loopPadFrames = 22050; // a second at the demo's mixing rate

// Finds the loop in a rendering of the module: the shortest period that the song's second pass repeats
// exactly, and the first frame from which it holds. False with a message when the song does not wrap or
// never repeats within the rendered passes.
bool findMusicLoop(const std::string &xmPath, int rate, MusicLoop &loop, std::string &error);
