// ffmpeg as a child process fed through a pipe; its arguments go as a vector, never through a shell.
#include "ffmpeg_pipe.h"

#include <errno.h>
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

// Codecs per container: H.264 with AAC for MP4, H.264 with FLAC for Matroska, VP9 with Opus for WebM.
static void addCodecs(const std::string &videoPath, std::vector<std::string> &args)
{
    auto endsWith = [&](const char *suffix) {
        size_t n = strlen(suffix);
        return videoPath.size() >= n && videoPath.compare(videoPath.size() - n, n, suffix) == 0;
    };
    if (endsWith(".webm")) {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-row-mt", "1", "-c:a",
                                 "libopus", "-b:a", "160k", "-f", "webm"});
        return;
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"});
    if (endsWith(".mkv"))
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska"});
    else
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"});
}

bool openVideoPipe(const std::string &ffmpegPath, const std::string &videoPath, const std::string &writePath,
                   const std::string &wavPath, int width, int height, double fps)
{
    char size[32], rate[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    snprintf(rate, sizeof rate, "%.6g", fps);
    std::vector<std::string> args = {
        ffmpegPath, "-hide_banner",  "-loglevel", "error",       "-nostdin",  "-y",         "-f",
        "rawvideo", "-pix_fmt",      "rgb24",     "-video_size", size,        "-framerate", rate,
        "-i",       "pipe:0",        "-i",        wavPath,       "-map",      "0:v",        "-map",
        "1:a",      "-map_metadata", "-1",        "-fflags",     "+bitexact", "-flags:v",   "+bitexact",
        "-flags:a", "+bitexact",
    };
    addCodecs(videoPath, args);
    args.push_back(writePath);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // A write to a pipe whose reader has gone must fail, not end this process.
    signal(SIGPIPE, SIG_IGN);
    ffmpegPid = fork();
    if (ffmpegPid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (ffmpegPid == 0) {
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[0]);
    frameFd = fds[1];
    return true;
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
    int status = 0;
    if (ffmpegPid <= 0 || waitpid(ffmpegPid, &status, 0) != ffmpegPid)
        return false;
    ffmpegPid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
