// The capture tool: options checked, the music rendered, then every frame drawn in order and written.
#include "capture.h"

#include "bench.h"
#include "demo_frames.h"
#include "ffmpeg_pipe.h"
#include "music_track.h"
#include "options.h"
#include "png_file.h"
#include "progress.h"
#include "reduce_flashing.h"
#include "shell/frame_times.h"
#include "stills.h"
#include "timeline/jump.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

const int badUse = 2; // bad options, missing data, unwritable output
const int failed = 1; // anything that goes wrong once the capture runs

static int complain(const std::string &message)
{
    fprintf(stderr, "glim-capture: %s\n", message.c_str());
    return badUse;
}

// Files that an interrupted video capture must not leave behind: the sound track and the partial video.
const int cleanupCount = 2;
static char cleanupPaths[cleanupCount][4096];

static void removeAndExit(int signalNumber)
{
    for (char *path : cleanupPaths)
        if (path[0])
            unlink(path);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

static void removeOnInterrupt(int slot, const std::string &path)
{
    snprintf(cleanupPaths[slot], sizeof cleanupPaths[slot], "%s", path.c_str());
    signal(SIGINT, removeAndExit);
    signal(SIGTERM, removeAndExit);
    signal(SIGHUP, removeAndExit);
}

static std::string musicPath(const CaptureOptions &options)
{
    return options.dataDir + "/far_away.xm";
}

static bool makeDirectory(const std::string &dir)
{
    struct stat info;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The frames before the first written one are not drawn: the jump sets the state they would have left
// (the tunnel and the billboard fields carry it from frame to frame). With the flashing reduced they
// are drawn from the demo's start, since the limiter holds back what the frames before would show.
template <typename Write>
static bool renderFrames(const CaptureOptions &options, long firstFrame, long endFrame, Write write)
{
    std::vector<unsigned char> rgb;
    long drawnFrom = options.reduceFlashing ? 0 : firstFrame;
    jumpTimeline(drawnFrom, options.fps);
    if (options.reduceFlashing)
        startReducedFlashing(options.width, options.height);
    startProgress("frames", endFrame - drawnFrom);
    for (long n = drawnFrom; n < endFrame; n++) {
        drawFrame(n, options.fps);
        readFrameRgb(options.width, options.height, rgb);
        if (options.reduceFlashing)
            reduceFlashing(rgb, frameDemoTime(n, options.fps) / 1000.0);
        if (n >= firstFrame && !write(n - firstFrame, rgb))
            return false;
        stepProgress();
    }
    endProgress();
    return true;
}

static int captureToDirectory(const CaptureOptions &options, long firstFrame, long endFrame)
{
    const std::string &dir = options.output;
    if (!makeDirectory(dir))
        return complain("cannot make the output directory " + dir);
    std::string wav = dir + "/music.wav";
    long firstSample = frameSample(firstFrame, options.fps, options.mixRate);
    long sampleCount = frameSample(endFrame, options.fps, options.mixRate) - firstSample;
    if (!writeMusicTrack(musicPath(options), options.mixRate, firstSample, sampleCount, wav))
        return complain("cannot write " + wav);
    if (!startDemo(options.dataDir, options.width, options.height))
        return failed;
    std::string failedFrame;
    bool written =
        renderFrames(options, firstFrame, endFrame, [&](long index, const std::vector<unsigned char> &rgb) {
            char name[32];
            snprintf(name, sizeof name, "/frame-%06ld.png", index);
            if (writePngFile(dir + name, rgb, options.width, options.height))
                return true;
            failedFrame = dir + name;
            return false;
        });
    if (!written) {
        fprintf(stderr, "\nglim-capture: cannot write %s\n", failedFrame.c_str());
        return failed;
    }
    return 0;
}

static int captureToVideo(const CaptureOptions &options, long firstFrame, long endFrame)
{
    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty())
        return complain("a video needs ffmpeg, and there is none on the PATH; capture into a directory of "
                        "PNG frames and music.wav instead, e.g.: glim-capture frames/");
    if (!canWriteFile(options.output))
        return complain("cannot write " + options.output);
    const char *tmp = getenv("TMPDIR");
    std::string wav = std::string(tmp && *tmp ? tmp : "/tmp") + "/glim-capture-XXXXXX.wav";
    int fd = mkstemps(&wav[0], 4);
    if (fd < 0)
        return complain("cannot make a temporary file for the sound track in " + wav);
    close(fd);
    removeOnInterrupt(0, wav);
    long firstSample = frameSample(firstFrame, options.fps, options.mixRate);
    long sampleCount = frameSample(endFrame, options.fps, options.mixRate) - firstSample;
    if (!writeMusicTrack(musicPath(options), options.mixRate, firstSample, sampleCount, wav)) {
        remove(wav.c_str());
        return complain("cannot write the sound track " + wav);
    }
    // ffmpeg writes under a partial name that is renamed only once the video is whole.
    std::string partial = options.output + ".partial";
    removeOnInterrupt(1, partial);
    bool made =
        openVideoPipe(ffmpeg, options.output, partial, wav, options.width, options.height, options.fps);
    bool started = made && startDemo(options.dataDir, options.width, options.height);
    made = started &&
           renderFrames(options, firstFrame, endFrame,
                        [&](long, const std::vector<unsigned char> &rgb) { return writeVideoFrame(rgb); });
    made = closeVideoPipe() && made;
    remove(wav.c_str());
    if (!made || rename(partial.c_str(), options.output.c_str()) != 0) {
        remove(partial.c_str());
        fprintf(stderr, "glim-capture: ffmpeg could not make %s\n", options.output.c_str());
        return failed;
    }
    return 0;
}

int runCapture(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(usageText, stdout);
            return 0;
        }
    CaptureOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        fprintf(stderr, "glim-capture: %s\n%s", error.c_str(), usageText);
        return badUse;
    }
    if (options.dataDir.empty())
        options.dataDir = defaultDataDir();
    if (!checkDataDir(options.dataDir, error))
        return complain(error);
    long firstFrame = firstFrameAt(options.fromSec, options.fps);
    long endFrame = firstFrameAt(options.toSec, options.fps);
    if (endFrame <= firstFrame)
        return complain("the span from --from to --to holds no frame");
    switch (options.mode) {
    case captureBench:
        return runBench(options);
    case captureGolden:
        if (!makeDirectory(options.output) || !canWriteFile(options.output + "/golden-probe.png"))
            return complain("cannot write into " + options.output);
        return writeGoldenFrames(options);
    case captureContactSheet:
        if (!canWriteFile(options.output))
            return complain("cannot write " + options.output);
        return writeContactSheet(options);
    case captureIcons:
        if (!makeDirectory(options.output) || !canWriteFile(options.output + "/icon-probe.png"))
            return complain("cannot write into " + options.output);
        return writeIcons(options);
    case captureVideo:
        return captureToVideo(options, firstFrame, endFrame);
    case captureFrames:
        break;
    }
    return captureToDirectory(options, firstFrame, endFrame);
}
