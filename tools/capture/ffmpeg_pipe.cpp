// ffmpeg as a child process fed through a pipe, or joining chunks; its arguments go as a vector, never
// through a shell.
#include "ffmpeg_pipe.h"

#include "containers.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static pid_t ffmpegPid = -1;
static int frameFd = -1;

std::string findOnPath(const char *program)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// The video sites' figures: a closed group of pictures of half a second and two B-frames between the
// reference frames. The picture is coded at one quality throughout, so each scene gets the bits it needs
// (the cube grid's many edges several times what a title needs) and nothing pads the easy ones, under a
// ceiling and a buffer within H.264 High's level for the size at 60 fps (4.2 at 1080, 5.2 at 2160), which
// the sites take. The "faster" search keeps about a decibel of PSNR over "veryfast" on the grid at the
// same size.
const char *const siteGop = "30";
const char *const siteBFrames = "2";
const char *const sitePreset = "faster";
const char *const siteQuality = "16";
const char *const ownPreset = "medium";
static const char *siteVideoCeiling(int lines)
{
    return lines == 2160 ? "160M" : "50M";
}
static const char *siteVideoBuffer(int lines)
{
    return lines == 2160 ? "240M" : "75M";
}
// The AAC encoder's perceptual noise substitution, intensity stereo and mid/side coding are ways of
// spending fewer bits than asked; with them the track runs 316 to 353 kb/s where 384 is asked. Without
// them, and with the coder that spends the rate as asked, it keeps to the rate.
const char *const siteAudioRate = "384k";
const long aacEncoderDelay = 1024; // ffmpeg's AAC encoder starts every track with one frame of its own

long audioEncoderLead(const std::string &videoPath, int rate)
{
    (void)rate;
    return containerOf(videoPath) == mp4File ? aacEncoderDelay : 0;
}

// The frames converted to 4:2:0 with the HD matrix at limited range, and tagged so.
static void addColour(std::vector<std::string> &args)
{
    args.insert(args.end(),
                {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
                 "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
}

// VP9 for WebM, H.264 for MP4 and Matroska.
static void addVideoCodec(const std::string &videoPath, const VideoForm &form, std::vector<std::string> &args)
{
    addColour(args);
    if (form.encoderThreads > 0)
        args.insert(args.end(), {"-threads", std::to_string(form.encoderThreads)});
    bool site = form.siteLines != 0;
    if (containerOf(videoPath) == webmFile) {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-profile:v", "0", "-row-mt", "1"});
        if (site)
            args.insert(args.end(), {"-crf", "18", "-b:v", siteVideoCeiling(form.siteLines), "-g", siteGop});
        else
            args.insert(args.end(), {"-crf", "30", "-b:v", "0"});
        return;
    }
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", site ? sitePreset : ownPreset, "-profile:v", "high"});
    if (site)
        args.insert(args.end(), {"-crf", siteQuality, "-maxrate", siteVideoCeiling(form.siteLines),
                                 "-bufsize", siteVideoBuffer(form.siteLines), "-g", siteGop, "-keyint_min",
                                 siteGop, "-bf", siteBFrames, "-x264-params", "scenecut=0:open-gop=0"});
    else
        args.insert(args.end(), {"-crf", "18"});
}

// AAC for MP4, FLAC for Matroska, Opus for WebM; then the container, an MP4 without edit lists (the
// reordered frames' times may run below their decoding times instead) and its index at the front.
static void addAudioAndContainer(const std::string &videoPath, const VideoForm &form,
                                 std::vector<std::string> &args)
{
    bool site = form.siteLines != 0;
    Container container = containerOf(videoPath);
    if (container == webmFile) {
        args.insert(args.end(), {"-c:a", "libopus", "-b:a", site ? siteAudioRate : "160k", "-f", "webm"});
        return;
    }
    if (container == matroskaFile) {
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska"});
        return;
    }
    args.insert(args.end(), {"-c:a", "aac", "-profile:a", "aac_low"});
    if (site)
        args.insert(args.end(), {"-b:a", siteAudioRate, "-aac_coder", "fast", "-aac_pns", "0", "-aac_is", "0",
                                 "-aac_ms", "0"});
    else
        args.insert(args.end(), {"-b:a", "192k"});
    args.insert(args.end(),
                {"-use_editlist", "0", "-movflags", "+faststart+negative_cts_offsets", "-f", "mp4"});
}

static std::vector<std::string> ffmpegStart(const std::string &ffmpegPath)
{
    return {ffmpegPath, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

static void addQuiet(std::vector<std::string> &args)
{
    args.insert(args.end(), {"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                             "-flags:a", "+bitexact"});
}

static pid_t startProcess(std::vector<std::string> &args, int inputFd)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (inputFd >= 0)
            dup2(inputFd, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

static bool waitForProcess(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openVideoPipe(const std::string &ffmpegPath, const std::string &videoPath, const std::string &writePath,
                   const std::string &wavPath, const VideoForm &form)
{
    char size[32], rate[32];
    snprintf(size, sizeof size, "%dx%d", form.width, form.height);
    snprintf(rate, sizeof rate, "%.6g", form.fps);
    std::vector<std::string> args = ffmpegStart(ffmpegPath);
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", rate,
                             "-i", "pipe:0"});
    if (!wavPath.empty())
        args.insert(args.end(), {"-i", wavPath, "-map", "0:v", "-map", "1:a"});
    addQuiet(args);
    addVideoCodec(videoPath, form, args);
    if (wavPath.empty())
        args.insert(args.end(), {"-f", "nut"});
    else
        addAudioAndContainer(videoPath, form, args);
    args.push_back(writePath);

    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // A write to a pipe whose reader has gone must fail, not end this process.
    signal(SIGPIPE, SIG_IGN);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    ffmpegPid = startProcess(args, fds[0]);
    close(fds[0]);
    if (ffmpegPid < 0) {
        close(fds[1]);
        return false;
    }
    frameFd = fds[1];
    return true;
}

bool joinVideoChunks(const std::string &ffmpegPath, const std::vector<std::string> &chunks,
                     const std::vector<long> &chunkFrames, const std::string &videoPath,
                     const std::string &writePath, const std::string &wavPath, const VideoForm &form)
{
    // The concat demuxer's list: each path quoted with its quotes escaped, and each chunk's length, or the
    // demuxer would count the reordered frames' delay into it and leave a gap of a frame at each join.
    std::string listPath = writePath + ".chunks";
    FILE *list = fopen(listPath.c_str(), "w");
    if (!list)
        return false;
    for (size_t i = 0; i < chunks.size(); i++) {
        std::string quoted;
        for (char c : chunks[i])
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        fprintf(list, "file '%s'\nduration %.6f\n", quoted.c_str(), chunkFrames[i] / form.fps);
    }
    bool listed = fclose(list) == 0;
    std::vector<std::string> args = ffmpegStart(ffmpegPath);
    args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", listPath, "-i", wavPath, "-map", "0:v",
                             "-map", "1:a", "-c:v", "copy"});
    addQuiet(args);
    addAudioAndContainer(videoPath, form, args);
    args.push_back(writePath);
    bool joined = listed && waitForProcess(startProcess(args, -1));
    remove(listPath.c_str());
    return joined;
}

bool writeVideoFrame(const std::vector<unsigned char> &rgb)
{
    const unsigned char *next = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
        ssize_t written = write(frameFd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

bool closeVideoPipe()
{
    if (frameFd >= 0)
        close(frameFd);
    frameFd = -1;
    bool finished = waitForProcess(ffmpegPid);
    ffmpegPid = -1;
    return finished;
}
