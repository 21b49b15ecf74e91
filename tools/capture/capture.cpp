// The capture tool: options checked, the music rendered, then every frame drawn in order and written.
#include "capture.h"

#include "bench.h"
#include "capture_bench.h"
#include "cpus.h"
#include "demo_frames.h"
#include "ffmpeg_pipe.h"
#include "flash_limit.h"
#include "frame/frame_times.h"
#include "frame_writers.h"
#include "music_track.h"
#include "options.h"
#include "png_file.h"
#include "progress.h"
#include "reduce_flashing.h"
#include "stills.h"
#include "timeline/chapters.h"
#include "timeline/jump.h"

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <functional>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const int badUse = 2; // bad options, missing data, unwritable output
const int failed = 1; // anything that goes wrong once the capture runs

static int complain(const std::string &message)
{
    fprintf(stderr, "glim-capture: %s\n", message.c_str());
    return badUse;
}

// Files that an interrupted capture must not leave behind: the sound track, the partial video and the
// chunks drawn apart (and, for frames, the partial PNGs being written). Each signal that stops the capture
// is named by the process the capture was started as; the workers it forked clean up without a word.
const int maxChunks = 256;
const int cleanupCount = 2 + maxChunks;
const int wavSlot = 0, partialSlot = 1, firstChunkSlot = 2;
static char cleanupPaths[cleanupCount][4096];
static char stopNote[512]; // what the interrupted capture leaves, said after the signal's name
static pid_t captureProcess = 0;

static void say(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

static void removeAndExit(int signalNumber)
{
    removePartialPngs();
    for (char *path : cleanupPaths)
        if (path[0])
            unlink(path);
    if (getpid() == captureProcess) {
        say(isatty(STDERR_FILENO) ? "\nglim-capture: stopped by " : "glim-capture: stopped by ");
        say(signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        say(stopNote);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// From here on a stop by SIGINT, SIGTERM or SIGHUP removes the partial files and says note.
static void cleanUpOnStop(const std::string &note)
{
    captureProcess = getpid();
    snprintf(stopNote, sizeof stopNote, "%s\n", note.c_str());
    signal(SIGINT, removeAndExit);
    signal(SIGTERM, removeAndExit);
    signal(SIGHUP, removeAndExit);
}

static void removeOnInterrupt(int slot, const std::string &path)
{
    snprintf(cleanupPaths[slot], sizeof cleanupPaths[slot], "%s", path.c_str());
}

// A message on its own line, after a progress bar's if there is one.
static void report(const std::string &message)
{
    fprintf(stderr, "%sglim-capture: %s\n", isatty(STDERR_FILENO) ? "\n" : "", message.c_str());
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

// The names a frame capture writes: frame-NNNNNN.png and music.wav, and their partial files.
static bool isCaptureFile(const std::string &name)
{
    std::string whole = name;
    const std::string partial = ".partial";
    if (whole.size() > partial.size() &&
        whole.compare(whole.size() - partial.size(), partial.size(), partial) == 0)
        whole.resize(whole.size() - partial.size());
    unsigned index = 0;
    int length = 0;
    return whole == "music.wav" ||
           (sscanf(whole.c_str(), "frame-%6u.png%n", &index, &length) == 1 && length == (int)whole.size());
}

// The names in dir, without . and .. (none when it cannot be read).
static std::vector<std::string> folderEntries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *folder = opendir(dir.c_str());
    while (dirent *entry = folder ? readdir(folder) : nullptr)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    if (folder)
        closedir(folder);
    return names;
}

// An output that is there already is kept unless --overwrite is given; with it, a frame folder loses the
// capture it held (its other files stay), so that it never holds parts of two. A message when refused.
static bool clearOutput(const CaptureOptions &options, std::string &error)
{
    const std::string &out = options.output;
    struct stat info;
    if (stat(out.c_str(), &info) != 0)
        return true;
    bool folder = S_ISDIR(info.st_mode);
    if (options.mode != captureFrames) {
        if (folder)
            error = out + " is a folder; name a file";
        else if (!options.overwrite)
            error = out + " exists; --overwrite replaces it";
        return !folder && options.overwrite;
    }
    if (!folder) {
        error = out + " is a file, not a folder";
        return false;
    }
    std::vector<std::string> names = folderEntries(out);
    if (names.empty())
        return true;
    if (!options.overwrite) {
        error = "the folder " + out + " holds files already; --overwrite replaces the capture in it";
        return false;
    }
    for (const std::string &name : names)
        if (isCaptureFile(name) && remove((out + "/" + name).c_str()) != 0) {
            error = "cannot remove " + out + "/" + name;
            return false;
        }
    return true;
}

// The frames before the first written one are not drawn: the jump sets the state they would have left
// (the tunnel and the billboard fields carry it from frame to frame). Each frame is read back on this
// thread and finished and written by the writers while the next one is drawn. With the flashing reduced
// the limiter's history is drawn too, the stretch before the first frame that it acts on, and each frame
// is finished here, in order, for the limiter to see it whole; the writers only write.
static bool renderFrames(const CaptureOptions &options, long firstFrame, long endFrame, int writerThreads,
                         bool inOrder, bool showProgress, FrameWrite write)
{
    std::vector<unsigned char> pixels;
    long historyFrames = lround(flashHistorySeconds * options.fps);
    long drawFrom = options.reduceFlashing ? std::max(0L, firstFrame - historyFrames) : firstFrame;
    jumpTimeline(drawFrom, options.fps);
    if (options.reduceFlashing)
        startReducedFlashing(options.width, options.height);
    if (showProgress)
        startProgress("frames", endFrame - firstFrame);
    startFrameWriters(writerThreads, inOrder, firstFrame, options.width, options.height, std::move(write));
    bool queued = true;
    for (long n = drawFrom; n < endFrame && queued; n++) {
        drawFrame(n, options.fps);
        if (options.reduceFlashing) {
            readFrameRgb(options.width, options.height, pixels);
            reduceFlashing(pixels, frameDemoTime(n, options.fps) / 1000.0);
            queued = n < firstFrame || queueFinishedFrame(n, pixels);
        } else {
            readDrawnPixels(options.width, options.height, pixels);
            queued = queueDrawnFrame(n, pixels);
        }
        if (n >= firstFrame)
            stepProgress();
    }
    bool written = finishFrameWriters() && queued;
    if (showProgress && written)
        endProgress();
    return written;
}

const int pngWriterThreads = 3; // a PNG takes longer to compress than its frame to draw
const int videoWriterThreads = 2;
const int chunkFrameMultiple = 30; // chunks join at the video's closed groups of pictures
// Each chunk takes this share of what is left for each process, so the chunks shrink as the range is used
// up and the last ones to end are short: the processes finish close together, though some stretches of
// the demo cost several times what others do. The smallest is one group of pictures: a chunk's own start
// (a context, the assets) costs about a fifth of a second, little beside the 6 to 25 s such a chunk takes
// a process at 1080p and 2160p.
const int leftShareDivisor = 2;
const long smallestChunk = chunkFrameMultiple;

struct Chunk {
    long firstFrame, endFrame;
};

// The range in chunks of whole groups of pictures, at most maxChunks, the last one taking what is left.
static std::vector<Chunk> planChunks(long firstFrame, long endFrame, int jobs)
{
    std::vector<Chunk> chunks;
    long share = (long)leftShareDivisor * jobs;
    for (long start = firstFrame; start < endFrame;) {
        long size = std::max(smallestChunk, (endFrame - start + share - 1) / share);
        size = (size + chunkFrameMultiple - 1) / chunkFrameMultiple * chunkFrameMultiple;
        if (chunks.size() + 1 == (size_t)maxChunks)
            size = endFrame - start;
        chunks.push_back(Chunk{start, std::min(endFrame, start + size)});
        start += size;
    }
    return chunks;
}

// The cores each chunk's process gives llvmpipe's threads.
static int coreShare(int jobs)
{
    return (int)std::max(1L, usableCpus() / jobs);
}

const useconds_t pollMicroseconds = 100000; // how often the progress of the chunks is looked at

// Why a worker ended, for the message naming it.
static std::string endingOf(int status)
{
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Draws every chunk in a process of its own, with its share of the cores for llvmpipe's threads, and
// waits for them all, counting their frames in the progress; draw runs in each child with the demo
// started. The music track, if writeMusic is given, is mixed meanwhile in one more process, once for the
// whole range. A worker that fails is named at once and the others are stopped. True when every chunk
// and the track were made.
template <typename Draw>
static bool drawChunksApart(const CaptureOptions &options, const std::vector<Chunk> &chunks, Draw draw,
                            const std::function<bool()> &writeMusic)
{
    std::string share = std::to_string(coreShare(options.jobs));
    long total = 0;
    for (const Chunk &c : chunks)
        total += c.endFrame - c.firstFrame;
    startProgress("frames", total);
    fflush(nullptr);
    pid_t mixer = writeMusic ? fork() : 0;
    if (mixer == 0 && writeMusic) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        bool written = writeMusic();
        fflush(nullptr);
        _exit(written ? 0 : failed);
    }
    bool mixing = mixer > 0, stopped = mixer < 0;
    if (stopped)
        report("cannot start the process that mixes the music");
    std::vector<pid_t> workers(chunks.size(), 0);
    size_t started = 0, running = 0;
    // At most jobs processes at once; each one that ends makes room for the next chunk.
    while (!stopped && (started < chunks.size() || running > 0 || mixing)) {
        if (started < chunks.size() && running < (size_t)options.jobs) {
            fflush(nullptr);
            pid_t child = fork();
            if (child == 0) {
                // A chunk is of no use once the capture is gone, however it ended.
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                setenv("LP_NUM_THREADS", share.c_str(), 1);
                bool drawn = startDemo(options.dataDir, options.width, options.height) &&
                             draw(started, chunks[started]);
                fflush(nullptr);
                _exit(drawn ? 0 : failed);
            }
            if (child < 0) {
                report("cannot start a worker process");
                stopped = true;
                break;
            }
            workers[started++] = child;
            running++;
            continue;
        }
        int status = 0;
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended == 0) {
            usleep(pollMicroseconds);
            showProgress();
            continue;
        }
        if (ended < 0)
            break;
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended == mixer) {
            mixing = false;
            if (!ok)
                report("the process mixing the music " + endingOf(status) + "; the capture stops");
            stopped = !ok;
            continue;
        }
        size_t i = std::find(workers.begin(), workers.end(), ended) - workers.begin();
        if (i == workers.size())
            continue;
        workers[i] = 0;
        running--;
        if (!ok) {
            char span[96];
            snprintf(span, sizeof span, "%.2f to %.2f s (frames %ld to %ld)",
                     chunks[i].firstFrame / options.fps, chunks[i].endFrame / options.fps,
                     chunks[i].firstFrame, chunks[i].endFrame - 1);
            report("the worker drawing " + std::string(span) + " " + endingOf(status) +
                   "; the capture stops");
            stopped = true;
        }
    }
    if (stopped) {
        for (pid_t worker : workers)
            if (worker > 0)
                kill(worker, SIGTERM);
        if (mixing)
            kill(mixer, SIGTERM);
        while (wait(nullptr) > 0) {
        }
        return false;
    }
    showProgress();
    endProgress();
    return started == chunks.size();
}

// The frames first, then music.wav: a folder without it holds a capture that did not finish.
static int captureToDirectory(const CaptureOptions &options, long firstFrame, long endFrame)
{
    const std::string &dir = options.output;
    if (!makeDirectory(dir))
        return complain("cannot make the output directory " + dir);
    cleanUpOnStop("; the frames written so far stay, without music.wav, and no partial file is left in " +
                  dir);
    std::string wav = dir + "/music.wav";
    removeOnInterrupt(wavSlot, wav + ".partial");
    long firstSample = frameSample(firstFrame, options.fps, options.mixRate);
    long sampleCount = frameSample(endFrame, options.fps, options.mixRate) - firstSample;
    auto writeRange = [&](long from, long to, bool showProgress) {
        std::string failedFrame;
        bool written = renderFrames(options, from, to, pngWriterThreads, false, showProgress,
                                    [&](long n, const std::vector<unsigned char> &rgb) {
                                        char name[32];
                                        snprintf(name, sizeof name, "/frame-%06ld.png", n - firstFrame);
                                        if (writePngFile(dir + name, rgb, options.width, options.height))
                                            return true;
                                        failedFrame = dir + name;
                                        return false;
                                    });
        if (!written)
            report("cannot write " + failedFrame + "; the capture stops without music.wav");
        return written;
    };
    bool drawn;
    if (options.jobs > 1)
        drawn = drawChunksApart(
            options, planChunks(firstFrame, endFrame, options.jobs),
            [&](size_t, const Chunk &c) { return writeRange(c.firstFrame, c.endFrame, false); }, nullptr);
    else
        drawn = startDemo(options.dataDir, options.width, options.height) &&
                writeRange(firstFrame, endFrame, true);
    if (!drawn) {
        // A worker killed outright leaves the frame it was writing.
        for (const std::string &name : folderEntries(dir))
            if (isCaptureFile(name) && name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
                remove((dir + "/" + name).c_str());
        return failed;
    }
    if (!writeMusicTrack(musicPath(options), options.mixRate, firstSample, sampleCount, wav)) {
        report("cannot write " + wav);
        return failed;
    }
    return 0;
}

static bool writeVideo(const CaptureOptions &options, long firstFrame, long endFrame, bool showProgress)
{
    return renderFrames(options, firstFrame, endFrame, videoWriterThreads, true, showProgress,
                        [&](long, const std::vector<unsigned char> &rgb) { return writeVideoFrame(rgb); });
}

// The chunks drawn apart into video files of their own, each a run of whole closed groups of pictures,
// then joined as they are into the partial file with the sound track.
static bool makeVideoInChunks(const CaptureOptions &options, const std::string &ffmpeg, const VideoForm &form,
                              long firstFrame, long endFrame, const std::string &partial,
                              const std::string &wav, const std::function<bool()> &writeMusic)
{
    std::vector<Chunk> chunks = planChunks(firstFrame, endFrame, options.jobs);
    VideoForm chunkForm = form;
    chunkForm.encoderThreads = coreShare(options.jobs);
    std::vector<std::string> paths;
    std::vector<long> frames;
    for (size_t i = 0; i < chunks.size(); i++) {
        paths.push_back(partial + "-" + std::to_string(i) + ".nut");
        frames.push_back(chunks[i].endFrame - chunks[i].firstFrame);
        removeOnInterrupt(firstChunkSlot + (int)i, paths.back());
    }
    bool made = drawChunksApart(
        options, chunks,
        [&](size_t i, const Chunk &c) {
            bool opened = openVideoPipe(ffmpeg, options.output, paths[i], "", chunkForm);
            bool written = opened && writeVideo(options, c.firstFrame, c.endFrame, false);
            bool closed = closeVideoPipe();
            if (!(closed && written))
                report("ffmpeg could not encode the chunk " + paths[i]);
            return closed && written;
        },
        writeMusic);
    if (made && !joinVideoChunks(ffmpeg, paths, frames, options.output, partial, wav, form)) {
        report("ffmpeg could not join the chunks into " + partial);
        made = false;
    }
    for (const std::string &path : paths)
        remove(path.c_str());
    return made;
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
    cleanUpOnStop("; nothing is left of " + options.output);
    removeOnInterrupt(wavSlot, wav);
    long firstSample = frameSample(firstFrame, options.fps, options.mixRate);
    long sampleCount = frameSample(endFrame, options.fps, options.mixRate) - firstSample;
    TrackShaping shaping{options.siteLines != 0, audioEncoderLead(options.output, options.mixRate)};
    auto writeMusic = [&] {
        bool written =
            writeMusicTrack(musicPath(options), options.mixRate, firstSample, sampleCount, wav, shaping);
        if (!written)
            report("cannot write the sound track " + wav);
        return written;
    };
    // One process mixes the track before it draws; chunks drawn apart have it mixed beside them.
    if (options.jobs == 1 && !writeMusic()) {
        remove(wav.c_str());
        return failed;
    }
    // ffmpeg writes under a partial name that is renamed only once the video is whole.
    std::string partial = options.output + ".partial";
    removeOnInterrupt(partialSlot, partial);
    VideoForm form{options.width, options.height, options.fps, options.siteLines, 0};
    bool made;
    if (options.jobs > 1) {
        made = makeVideoInChunks(options, ffmpeg, form, firstFrame, endFrame, partial, wav, writeMusic);
    } else {
        bool opened = openVideoPipe(ffmpeg, options.output, partial, wav, form);
        bool started = opened && startDemo(options.dataDir, options.width, options.height);
        made = started && writeVideo(options, firstFrame, endFrame, true);
        made = closeVideoPipe() && made;
        if (started && !made)
            report("ffmpeg could not make " + partial);
        else if (!opened)
            report("cannot start ffmpeg");
    }
    remove(wav.c_str());
    if (made && rename(partial.c_str(), options.output.c_str()) != 0) {
        report("cannot rename " + partial + " to " + options.output);
        made = false;
    }
    if (!made)
        remove(partial.c_str());
    return made ? 0 : failed;
}

int runCapture(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf(usageText, wholeRunSeconds);
            return 0;
        }
    CaptureOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        fprintf(stderr, "glim-capture: %s\nTry glim-capture --help for the forms and options.\n",
                error.c_str());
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
    bool withSound = options.mode == captureVideo || options.mode == captureFrames;
    if (withSound && !options.allowSilence && !canPlayModule(musicPath(options)))
        return complain("cannot play the music " + musicPath(options) +
                        " (missing or damaged); --allow-silence makes the capture with a silent track");
    if ((withSound || options.mode == captureContactSheet) && !clearOutput(options, error))
        return complain(error);
    stretchPictureToFrame(options.stretch);
    makeImagesAtDrawnSize(!options.dataImages);
    switch (options.mode) {
    case captureBench:
        return options.jobs > 1 ? runCaptureBench(options) : runBench(options);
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
