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

// The music cut in pieces that are fetched and decoded one after the other, so that the first seconds
// play while the rest still arrives. Each piece is encoded from frames [from, to) of the samples; its
// decoded frames [skip, skip + frames) are the music's frames [at, at + frames). The pieces overlap by
// pieceOverlapFrames on either side of a cut, so that no piece's kept frames lie at a lossy codec's edge.
struct MusicPiece {
    long from;
    long to;
    long skip;
    long at;
    long frames;
};

// The cuts: a first piece that comes at once, a second that comes while the first plays and covers the
// download of the rest on a slow line.
const std::vector<long> pieceCutFrames = {4 * 22050, 24 * 22050};
const long pieceOverlapFrames = 4096;

// The pieces of `totalFrames` frames cut at the frames `cuts` (ascending; those at or past the end left
// out).
std::vector<MusicPiece> musicPieces(long totalFrames, const std::vector<long> &cuts, long overlapFrames);
