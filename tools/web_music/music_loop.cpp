// The loop of the web page's music, found in the samples themselves: where the mixer wraps to the restart
// position, notes still ringing from the song's end may carry over, so the first pass from the restart need
// not be what repeats; the loop starts where the samples settle into their exact period.
#include "music_loop.h"

#include "module_render.h"

#include <algorithm>
#include <mikmod.h>

const long probeChunkFrames = 64; // the song's order positions are located to this many frames
const long verifyFrames = 22050;  // a candidate period must hold this long before it is tried whole

// The frames at which the song first reaches its restart position and at which it wraps back to it,
// located by the player's position within probeChunkFrames.
static bool locatePasses(const std::string &xmPath, int rate, long &restartFrame, long &wrapFrame)
{
    MODULE *module = startModuleMix(xmPath, rate);
    if (!module)
        return false;
    int restart = module->reppos;
    restartFrame = wrapFrame = -1;
    std::vector<int16_t> chunk(probeChunkFrames * 2);
    const long maxFrames = 3600L * rate; // an hour: far past any song's end
    int last = module->sngpos;
    if (last == restart)
        restartFrame = 0;
    for (long done = 0; done < maxFrames && wrapFrame < 0 && Player_Active(); done += probeChunkFrames) {
        VC_WriteBytes((SBYTE *)chunk.data(), (ULONG)(probeChunkFrames * 4));
        int now = module->sngpos;
        if (restartFrame < 0 && now == restart)
            restartFrame = done;
        if (restartFrame >= 0 && now < last)
            wrapFrame = done;
        last = now;
    }
    stopModuleMix(module);
    return restartFrame >= 0 && wrapFrame > restartFrame;
}

static bool framesEqual(const std::vector<int16_t> &s, long a, long b, long count)
{
    for (long i = 0; i < 2 * count; i++)
        if (s[2 * a + i] != s[2 * b + i])
            return false;
    return true;
}

bool findMusicLoop(const std::string &xmPath, int rate, MusicLoop &loop, std::string &error)
{
    long restartFrame, wrapFrame;
    if (!locatePasses(xmPath, rate, restartFrame, wrapFrame)) {
        error = "the module " + xmPath + " cannot be played or never wraps to its restart position";
        return false;
    }
    long approxPeriod = wrapFrame - restartFrame;
    long slack = 4 * probeChunkFrames;
    // Two passes after the first wrap: the period is verified over one whole pass past the settling.
    long total = wrapFrame + 2 * (approxPeriod + slack) + verifyFrames;
    std::vector<int16_t> pcm;
    if (!renderModulePcm(xmPath, rate, total, pcm)) {
        error = "the module " + xmPath + " cannot be played";
        return false;
    }
    long period = -1;
    long probe = total - approxPeriod - slack - verifyFrames;
    for (long candidate = approxPeriod - slack; candidate <= approxPeriod + slack && period < 0; candidate++)
        if (framesEqual(pcm, probe, probe + candidate, verifyFrames))
            period = candidate;
    if (period < 0) {
        error = "the music never repeats exactly after its restart";
        return false;
    }
    // Walk back from the end while every frame still equals the frame one period later.
    long start = total - period;
    while (start > 0 && framesEqual(pcm, start - 1, start - 1 + period, 1))
        start--;
    if (start + 2 * period > total) {
        error = "the music settles into its loop too late to verify a whole pass";
        return false;
    }
    long end = start + period;
    long kept = end + loopPadFrames;
    loop.samples.assign(pcm.begin(), pcm.begin() + 2 * kept);
    loop.loopStart = start;
    loop.loopEnd = end;
    return true;
}

std::vector<MusicPiece> musicPieces(long totalFrames, const std::vector<long> &cuts, long overlapFrames)
{
    std::vector<long> edges = {0};
    for (long cut : cuts)
        if (cut > edges.back() && cut < totalFrames)
            edges.push_back(cut);
    edges.push_back(totalFrames);
    std::vector<MusicPiece> pieces;
    for (size_t i = 0; i + 1 < edges.size(); i++) {
        long at = edges[i], end = edges[i + 1];
        long from = std::max(0L, at - overlapFrames), to = std::min(totalFrames, end + overlapFrames);
        pieces.push_back({from, to, at - from, at, end - at});
    }
    return pieces;
}
