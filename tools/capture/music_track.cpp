// The music of a capture rendered ahead of the frames, so that a video muxer has it from the start.
#include "music_track.h"

#include "loudness.h"
#include "module_render.h"

#include <algorithm>
#include <stdint.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

const int stereo = 2;
const double encoderPeakMarginDb = 0.5; // lossy encoding lifts the peaks a little

bool canPlayModule(const std::string &xmPath)
{
    const int anyRate = 22050;
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        MODULE *module = startModuleMix(xmPath, anyRate);
        if (module)
            stopModuleMix(module);
        _exit(module ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeMusicTrack(const std::string &xmPath, int rate, long firstSample, long sampleCount,
                     const std::string &wavPath)
{
    return writeMusicTrack(xmPath, rate, firstSample, sampleCount, wavPath, TrackShaping{false, 0});
}

bool writeMusicTrack(const std::string &xmPath, int rate, long firstSample, long sampleCount,
                     const std::string &wavPath, const TrackShaping &shaping)
{
    // The mixer plays from the start of the song, so everything before the span is mixed and dropped.
    std::vector<int16_t> samples;
    if (!renderModulePcm(xmPath, rate, firstSample + sampleCount, samples) ||
        samples.size() != (size_t)(firstSample + sampleCount) * stereo) {
        fprintf(stderr, "glim-capture: warning: could not play %s; the sound track is silent\n",
                xmPath.c_str());
        samples.assign((size_t)(firstSample + sampleCount) * stereo, 0);
    }
    samples.erase(samples.begin(), samples.begin() + firstSample * stereo);
    // The level is fitted to the captured span, which is what the site measures. The encoder's margin
    // keeps the decoded track's peaks under the ceiling too.
    if (shaping.siteLoudness)
        samples = normaliseLoudness(samples, rate, siteLoudnessLufs, siteTruePeakDbtp - encoderPeakMarginDb);
    long lead = std::min(shaping.leadSamples, sampleCount);
    samples.erase(samples.begin(), samples.begin() + lead * stereo);
    std::string partial = wavPath + ".partial";
    if (!writeWavFile(partial, samples, rate, stereo) || rename(partial.c_str(), wavPath.c_str()) != 0) {
        remove(partial.c_str());
        return false;
    }
    return true;
}
