// The web page's music: the frames it loops must be, sample for sample, what the demo's mixer plays when
// the song wraps to its restart position, and for longer than a whole pass.
#include "desktop/music_process.h"
#include "module_render.h"
#include "music_loop.h"

#include <gtest/gtest.h>
#include <mikmod.h>

static const std::string madeModule = GLIM_BUILD_DIR "/data/far_away.xm";
const long extraFrames = 2 * musicMixFrequency;
const long rowFrames = 6 * 313; // six ticks at 176 BPM, mixed at 22050 Hz

TEST(WebMusic, LoopPlaysWhatTheMixerPlaysWhenTheSongWraps)
{
    MusicLoop loop;
    std::string error;
    ASSERT_TRUE(findMusicLoop(madeModule, musicMixFrequency, loop, error)) << error;
    long period = loop.loopEnd - loop.loopStart;
    // The loop is the patterns from the restart position to the song's end, 1878 frames a row, and starts
    // within the first pass of the restart pattern, once what still rings from before has died away.
    MODULE *module = startModuleMix(madeModule, musicMixFrequency);
    ASSERT_NE(module, nullptr);
    const long patternFrames = 64 * rowFrames;
    long restartFrame = module->reppos * patternFrames;
    long loopPatterns = module->numpos - module->reppos;
    stopModuleMix(module);
    EXPECT_EQ(period, loopPatterns * patternFrames);
    EXPECT_GE(loop.loopStart, restartFrame);
    EXPECT_LT(loop.loopStart, restartFrame + patternFrames);
    ASSERT_EQ(loop.samples.size(), (size_t)(loop.loopEnd + loopPadFrames) * 2);

    // The browser plays the frames up to loopEnd, then from loopStart again: through the wrap and a whole
    // second pass, into the third.
    long frames = loop.loopEnd + period + extraFrames;
    std::vector<int16_t> mixer;
    ASSERT_TRUE(renderModulePcm(madeModule, musicMixFrequency, frames, mixer));
    long firstDifference = -1;
    for (long n = 0; n < frames && firstDifference < 0; n++) {
        long played = n < loop.loopEnd ? n : loop.loopStart + (n - loop.loopEnd) % period;
        if (mixer[2 * n] != loop.samples[2 * played] || mixer[2 * n + 1] != loop.samples[2 * played + 1])
            firstDifference = n;
    }
    EXPECT_EQ(firstDifference, -1) << "the loop and the mixer part at frame " << firstDifference;
    // The padding past the loop's end is the music that follows it, so a codec sees no edge there.
    for (long n = loop.loopEnd; n < loop.loopEnd + loopPadFrames; n++)
        ASSERT_EQ(loop.samples[2 * n], mixer[2 * n]) << n;
}

TEST(WebMusic, UnplayableModuleIsReported)
{
    MusicLoop loop;
    std::string error;
    EXPECT_FALSE(findMusicLoop(GLIM_BUILD_DIR "/no-such-module.xm", musicMixFrequency, loop, error));
    EXPECT_NE(error.find("no-such-module.xm"), std::string::npos) << error;
}

// The pieces the page fetches keep, between them, every frame once and in order, each kept frame taken from
// inside its piece's encoded frames and, at a cut, the overlap's width away from the piece's edge.
TEST(WebMusic, PiecesKeepEveryFrameOnceAwayFromTheirEdges)
{
    struct Case {
        long total;
        std::vector<long> cuts;
        long overlap;
        size_t count;
    };
    const Case cases[] = {
        {4361814, pieceCutFrames, pieceOverlapFrames, 3}, // the music as the page gets it
        {1000, {400}, 100, 2},
        {1000, {50, 500}, 100, 3},    // a first piece shorter than the overlap
        {1000, {950}, 100, 2},        // a last piece shorter than the overlap
        {1000, {1000, 2000}, 100, 1}, // a music no longer than the first piece
        {1000, {}, 100, 1},
    };
    for (const Case &c : cases) {
        std::vector<MusicPiece> pieces = musicPieces(c.total, c.cuts, c.overlap);
        ASSERT_EQ(pieces.size(), c.count) << c.total;
        long next = 0;
        for (size_t i = 0; i < pieces.size(); i++) {
            const MusicPiece &p = pieces[i];
            EXPECT_EQ(p.at, next);
            EXPECT_EQ(p.at, p.from + p.skip) << "the kept frames are the music's own";
            EXPECT_GE(p.from, 0);
            EXPECT_LE(p.to, c.total);
            EXPECT_EQ(p.skip, std::min(c.overlap, p.at));
            EXPECT_EQ(p.to - (p.at + p.frames), std::min(c.overlap, c.total - (p.at + p.frames)));
            next = p.at + p.frames;
        }
        EXPECT_EQ(next, c.total);
    }
}
