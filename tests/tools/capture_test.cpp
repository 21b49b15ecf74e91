// glim-capture run as a child process: frames and sound of exactly the asked span, byte-identical
// repeats, frames equal to the ones drawn in this process, clean failures, the video pipe and the goldens.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "ffmpeg_pipe.h"
#include "files.h"
#include "frame/frame_times.h"
#include "frames.h"
#include "gl_context.h"
#include "module_render.h"
#include "options.h"
#include "png_frames.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static const std::string captureTool = GLIM_BUILD_DIR "/glim-capture";
static const std::string madeData = GLIM_BUILD_DIR "/data";

struct ToolRun {
    int status;
    std::string output; // standard output and standard error together
};

// Runs glim-capture (or the copy at tool) with args, in workDir when one is given; extraEnv entries
// ("NAME=value") are added to the environment.
static ToolRun runCapture(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {},
                          const std::string &tool = captureTool, const std::string &workDir = "")
{
    char logName[] = "/tmp/glim-capture-test-XXXXXX";
    int log = mkstemp(logName);
    pid_t child = fork();
    if (child == 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        for (const std::string &entry : extraEnv)
            putenv(strdup(entry.c_str()));
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        std::vector<char *> argv{(char *)tool.c_str()};
        for (const std::string &arg : args)
            argv.push_back((char *)arg.c_str());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ""};
    lseek(log, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got;
    while ((got = read(log, buffer, sizeof buffer)) > 0)
        run.output.append(buffer, got);
    close(log);
    unlink(logName);
    return run;
}

static int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    return remove(path);
}

// The folders the tests made in the build directory go when the tests end, each with all it holds, unless
// a test failed: then they stay, for its files to be looked at.
struct MadeDirs : ::testing::Environment {
    std::vector<std::string> dirs;

    void TearDown() override
    {
        if (::testing::UnitTest::GetInstance()->Failed()) {
            for (const std::string &dir : dirs)
                printf("kept for the failure: %s\n", dir.c_str());
            return;
        }
        const int openFiles = 16;
        for (const std::string &dir : dirs)
            EXPECT_EQ(nftw(dir.c_str(), removeEntry, openFiles, FTW_DEPTH | FTW_PHYS), 0) << dir;
    }
};

static MadeDirs *madeDirs = static_cast<MadeDirs *>(::testing::AddGlobalTestEnvironment(new MadeDirs));

static std::string makeTempDir()
{
    std::string dir = GLIM_BUILD_DIR "/capture-test-XXXXXX";
    EXPECT_NE(mkdtemp(&dir[0]), nullptr);
    madeDirs->dirs.push_back(dir);
    return dir;
}

static std::vector<std::string> listDir(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *entry = d ? readdir(d) : nullptr)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

static std::string frameName(long index)
{
    char name[32];
    snprintf(name, sizeof name, "frame-%06ld.png", index);
    return name;
}

static uint32_t le32(const std::vector<unsigned char> &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// The number of sample frames in a 16-bit stereo WAV file, checked against its header; -1 if malformed.
static long wavFrames(const std::string &path, int expectedRate)
{
    std::vector<unsigned char> b = readFileBytes(path);
    if (b.size() < 44 || memcmp(&b[0], "RIFF", 4) != 0 || memcmp(&b[8], "WAVE", 4) != 0)
        return -1;
    size_t at = 12;
    long rate = -1, channels = -1, bits = -1;
    while (at + 8 <= b.size()) {
        uint32_t size = le32(b, at + 4);
        if (memcmp(&b[at], "fmt ", 4) == 0) {
            channels = b[at + 10] | b[at + 11] << 8;
            rate = le32(b, at + 12);
            bits = b[at + 22] | b[at + 23] << 8;
        } else if (memcmp(&b[at], "data", 4) == 0) {
            if (rate != expectedRate || channels != 2 || bits != 16 || at + 8 + size != b.size())
                return -1;
            return size / 4;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

TEST(Capture, ShortCapturesWriteExactlyTheirFramesAndSound)
{
    struct Case {
        std::vector<std::string> span;
        int rate;
        int width, height;
        long frames;
        long samples;
    } cases[] = {
        {{"--fps", "10", "--to", "2"}, 22050, 640, 480, 20, 44100},
        {{"--fps", "10", "--from", "1", "--to", "2", "--rate", "44100"}, 44100, 640, 480, 10, 44100},
        // 22050 / 60 is not whole: the sound still lasts exactly the frames' wall time.
        {{"--fps", "60", "--from", "0.5", "--to", "0.6", "--size", "320x200"}, 22050, 320, 200, 6, 2205},
    };
    for (const Case &c : cases) {
        std::string dir = makeTempDir() + "/out/";
        std::vector<std::string> args = c.span;
        args.insert(args.end(), {"--data", madeData, dir});
        ToolRun run = runCapture(args);
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::string> expected;
        for (long i = 0; i < c.frames; i++)
            expected.push_back(frameName(i));
        expected.push_back("music.wav");
        EXPECT_EQ(listDir(dir), expected);
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(readPngRgb(dir + "/" + frameName(c.frames - 1), rgb, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(wavFrames(dir + "/music.wav", c.rate), c.samples);
        // Not on a terminal: plain progress lines, the last one complete.
        EXPECT_NE(run.output.find("frames: " + std::to_string(c.frames) + "/" + std::to_string(c.frames) +
                                  " frames, 100%, 00:00 left\n"),
                  std::string::npos)
            << run.output;
    }
}

TEST(Capture, RepeatedCaptureGivesIdenticalBytes)
{
    std::string base = makeTempDir();
    std::vector<std::string> dirs = {base + "/a/", base + "/b/"};
    for (const std::string &dir : dirs) {
        ToolRun run = runCapture({"--fps", "10", "--to", "2", "--data", madeData, dir});
        ASSERT_EQ(run.status, 0) << run.output;
    }
    std::vector<std::string> names = listDir(dirs[0]);
    ASSERT_EQ(names, listDir(dirs[1]));
    for (const std::string &name : names)
        EXPECT_EQ(readFileBytes(dirs[0] + "/" + name), readFileBytes(dirs[1] + "/" + name)) << name;
}

// Music time 0 is frame 0: the sound of a later span is the same slice of the song as in a capture
// from the start, and the song is there (not the silence of an unplayable module).
TEST(Capture, SoundOfALaterSpanIsTheSameSliceOfTheSong)
{
    std::string base = makeTempDir();
    ToolRun whole = runCapture({"--fps", "10", "--to", "2", "--data", madeData, base + "/whole/"});
    ToolRun later =
        runCapture({"--fps", "10", "--from", "1.5", "--to", "2", "--data", madeData, base + "/later/"});
    ASSERT_EQ(whole.status, 0) << whole.output;
    ASSERT_EQ(later.status, 0) << later.output;
    EXPECT_EQ(whole.output.find("warning"), std::string::npos) << whole.output;
    const size_t header = 44, bytesPerFrame = 4;
    std::vector<unsigned char> a = readFileBytes(base + "/whole/music.wav");
    std::vector<unsigned char> b = readFileBytes(base + "/later/music.wav");
    ASSERT_EQ(a.size(), header + 44100 * bytesPerFrame);
    ASSERT_EQ(b.size(), header + 11025 * bytesPerFrame);
    EXPECT_TRUE(std::equal(b.begin() + header, b.end(), a.begin() + header + 33075 * bytesPerFrame));
    long loud = 0;
    for (size_t i = header; i + 1 < a.size(); i += 2)
        loud += abs((int16_t)(a[i] | a[i + 1] << 8)) > 1000;
    EXPECT_GT(loud, 1000);
}

// The written frame is the one the timeline draws after the same sequence of frame times; 56 s of wall
// time at 10 frames per second lands in the overlap of the cube grid and the fog column.
TEST(Capture, WrittenFrameEqualsFrameDrawnAfterTheSameFrames)
{
    const double fps = 10;
    const long frame = 560;
    std::string dir = makeTempDir() + "/out/";
    ToolRun run = runCapture({"--fps", "10", "--from", "56", "--to", "56.1", "--data", madeData, dir});
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    std::vector<unsigned char> png;
    ASSERT_TRUE(readPngRgb(dir + "/" + frameName(0), png, width, height));
    ASSERT_EQ(width, testWidth);
    ASSERT_EQ(height, testHeight);

    useOffscreenContext();
    useMadeData();
    loadImageFiles();
    prepareAssets();
    for (long n = 0; n <= frame; n++)
        renderAt(frameDemoTime(n, fps));
    EXPECT_GT(frameDemoTime(frame, fps), 52000);
    EXPECT_LT(frameDemoTime(frame, fps), 56000);
    Frame drawn = readFrame();
    long differing = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++)
                // The PNG runs top row first, the framebuffer bottom row first.
                if (png[((size_t)(height - 1 - y) * width + x) * 3 + c] != drawn.at(x, y)[c])
                    differing++;
    EXPECT_EQ(differing, 0);
}

TEST(Capture, BadUseFailsWithStatusTwoAndLeavesNoFile)
{
    std::string base = makeTempDir();
    std::string out = base + "/out", outDir = out + "/";
    std::string aFile = base + "/plain-file";
    fclose(fopen(aFile.c_str(), "w"));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string finalName; // must not exist afterwards
    } cases[] = {
        {{"--fps", "0", outDir}, {}, out},
        {{"--fps", "ten", outDir}, {}, out},
        {{"--size", "640x", outDir}, {}, out},
        {{"--size", "0x480", outDir}, {}, out},
        {{"--from", "3", "--to", "2", outDir}, {}, out},
        {{"--rate", "8000", outDir}, {}, out},
        {{"--bogus", outDir}, {}, out},
        {{"--fps"}, {}, out},
        {{}, {}, out},
        {{out, base + "/second"}, {}, out},
        {{"--json", outDir}, {}, out},
        {{"--full", outDir}, {}, out},
        {{"--size", "641x480", out + ".mp4"}, {}, out + ".mp4"},
        {{"--data", base + "/no-data", outDir}, {}, out},
        {{"--data", base, outDir}, {}, out}, // a directory without the images
        {{aFile + "/frames/"}, {}, aFile + "/frames"},
        {{"/proc/glim-frames/"}, {}, "/proc/glim-frames"},
        {{base + "/no-such-dir/video.mp4"}, {}, base + "/no-such-dir/video.mp4"},
        {{out + ".mkv"}, {"PATH=" + base}, out + ".mkv"}, // no ffmpeg on the PATH
        {{"--contact-sheet", base + "/no-such-dir/sheet.png"}, {}, base + "/no-such-dir/sheet.png"},
        {{"--icons", base + "/no-such-dir/icons"}, {}, base + "/no-such-dir/icons"},
        {{"--icons", out, "--golden", base + "/golden"}, {}, out},
        {{"--video", "720", out + ".mp4"}, {}, out + ".mp4"},
        {{"--video", "1080", outDir}, {}, out},
        {{"--video", "1080", out + ".mkv"}, {}, out + ".mkv"},
        {{"--video", "2160", "--fps", "30", out + ".mp4"}, {}, out + ".mp4"},
        {{"--jobs", "0", outDir}, {}, out},
        {{"--jobs", "1.5", outDir}, {}, out},
        {{"--jobs", "2", "--contact-sheet", out + ".png"}, {}, out + ".png"},
        {{"--bench", "--video", "1080"}, {}, out},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--data") == args.end())
            args.insert(args.begin(), {"--data", madeData});
        ToolRun run = runCapture(args, c.env);
        std::string shown = args.back();
        EXPECT_EQ(run.status, 2) << shown << ": " << run.output;
        EXPECT_EQ(run.output.compare(0, 14, "glim-capture: "), 0) << shown << ": " << run.output;
        EXPECT_NE(access(c.finalName.c_str(), F_OK), 0) << shown;
        EXPECT_NE(access((c.finalName + ".partial").c_str(), F_OK), 0) << shown;
    }
    std::vector<std::string> left = listDir(base);
    EXPECT_EQ(left, std::vector<std::string>{"plain-file"});
    ToolRun noFfmpeg = runCapture({"--data", madeData, out + ".webm"}, {"PATH=" + base});
    EXPECT_NE(noFfmpeg.output.find("ffmpeg"), std::string::npos) << noFfmpeg.output;
    EXPECT_NE(noFfmpeg.output.find("directory"), std::string::npos) << noFfmpeg.output;
}

// Each option's bounds: the bound itself taken, one step past it refused with that option's own message.
TEST(Capture, EachOptionsBoundsAreTakenAndOnePastThemRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string error; // "" when taken
    } cases[] = {
        {{"--fps", "1"}, ""},
        {{"--fps", "1000"}, ""},
        {{"--fps", "0"}, "--fps wants a number from 1 to 1000, not 0"},
        {{"--fps", "0.999"}, "--fps wants a number from 1 to 1000, not 0.999"},
        {{"--fps", "1000.001"}, "--fps wants a number from 1 to 1000, not 1000.001"},
        {{"--from", "0"}, ""},
        {{"--from", "3599.9", "--to", "3600"}, ""},
        {{"--from", "-0.001"}, "--from wants seconds from 0 to 3600, not -0.001"},
        {{"--to", "3600.001"}, "--to wants seconds from 0 to 3600, not 3600.001"},
        {{"--from", "2", "--to", "2"}, "--to must come after --from"},
        {{"--size", "1x1"}, ""},
        {{"--size", "8192x8192"}, ""},
        {{"--size", "8193x480"}, "--size wants WIDTHxHEIGHT, each from 1 to 8192, not 8193x480"},
        {{"--size", "640x8193"}, "--size wants WIDTHxHEIGHT, each from 1 to 8192, not 640x8193"},
        {{"--size", "0x480"}, "--size wants WIDTHxHEIGHT, each from 1 to 8192, not 0x480"},
        {{"--size", "640x0"}, "--size wants WIDTHxHEIGHT, each from 1 to 8192, not 640x0"},
        {{"--rate", "22050"}, ""},
        {{"--rate", "48000"}, ""},
        {{"--rate", "22049"}, "--rate wants a whole number of Hz from 22050 to 48000, not 22049"},
        {{"--rate", "48001"}, "--rate wants a whole number of Hz from 22050 to 48000, not 48001"},
        {{"--jobs", "1"}, ""},
        {{"--jobs", "64"}, ""},
        {{"--jobs", "0"}, "--jobs wants a whole number from 1 to 64, not 0"},
        {{"--jobs", "65"}, "--jobs wants a whole number from 1 to 64, not 65"},
        {{"--video", "1080", "demo.mp4"}, ""},
        {{"--video", "2160", "demo.mp4"}, ""},
        {{"--video", "1079", "demo.mp4"}, "--video wants 1080 or 2160, not 1079"},
        {{"--video", "2161", "demo.mp4"}, "--video wants 1080 or 2160, not 2161"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"glim-capture"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args[0] != "--video")
            args.push_back("frames/");
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(&arg[0]);
        CaptureOptions options;
        std::string error;
        bool taken = parseOptions((int)argv.size(), argv.data(), options, error);
        std::string shown = c.args[0] + " " + c.args[1];
        EXPECT_EQ(taken, c.error.empty()) << shown << ": " << error;
        EXPECT_EQ(error, c.error) << shown;
        if (taken && c.args[0] == "--size") {
            EXPECT_EQ(std::to_string(options.width) + "x" + std::to_string(options.height), c.args[1]);
        }
    }
    // Past the limit the tool refuses before it draws (it once ran out of memory drawing it).
    std::string dir = makeTempDir();
    ToolRun huge = runCapture({"--size", "20000x20000", "--data", madeData, dir + "/huge/"});
    EXPECT_EQ(huge.status, 2) << huge.output;
    EXPECT_EQ(
        huge.output.find("glim-capture: --size wants WIDTHxHEIGHT, each from 1 to 8192, not 20000x20000\n"),
        0u)
        << huge.output;
    EXPECT_EQ(listDir(dir), std::vector<std::string>{});
}

// An output is a video by its extension in any case, a folder when asked for one (a trailing slash,
// --frames, or a folder that is there); any other name is refused with what is taken, and nothing made.
TEST(Capture, OutputIsAVideoByItsNameOrAFolderOnlyWhenAsked)
{
    std::string dir = makeTempDir();
    ASSERT_EQ(mkdir((dir + "/made").c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> output;
        int status;
        std::string made; // the file or folder written, "" for none
        bool folder;
    } cases[] = {
        {{"demo.MKV"}, 0, "demo.MKV", false},
        {{"frames/"}, 0, "frames", true},
        {{"--frames", "named"}, 0, "named", true},
        {{"made"}, 0, "made", true},
        {{"demo.mov"}, 2, "", false},
        {{"-"}, 2, "", false},
        {{"plain"}, 2, "", false},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--fps", "10", "--to", "0.2", "--size", "64x48", "--data", madeData};
        args.insert(args.end(), c.output.begin(), c.output.end());
        std::vector<std::string> before = listDir(dir);
        ToolRun run = runCapture(args, {}, captureTool, dir);
        std::string shown = c.output.back();
        EXPECT_EQ(run.status, c.status) << shown << ": " << run.output;
        if (c.status == 2) {
            EXPECT_EQ(run.output.find("glim-capture: cannot tell what to write to " + shown +
                                      ": a video is named .mp4, .mkv or .webm, a folder of frames ends in / "
                                      "(or is given with --frames)\n"),
                      0u)
                << run.output;
            EXPECT_EQ(listDir(dir), before) << shown;
            continue;
        }
        struct stat info;
        ASSERT_EQ(stat((dir + "/" + c.made).c_str(), &info), 0) << shown;
        EXPECT_EQ(S_ISDIR(info.st_mode), c.folder) << shown;
        if (c.folder)
            EXPECT_EQ(listDir(dir + "/" + c.made),
                      (std::vector<std::string>{frameName(0), frameName(1), "music.wav"}))
                << shown;
        else
            EXPECT_EQ(readFileBytes(dir + "/" + c.made).size() > 1000, true) << shown;
    }
}

// A video, a contact sheet or a folder of frames that is there already stays as it was unless --overwrite
// is given; with it a folder loses the capture it held (not its other files), and holds only the new one.
TEST(Capture, ExistingOutputIsKeptUnlessOverwritingIsAsked)
{
    std::string dir = makeTempDir(), frames = dir + "/frames/", video = dir + "/demo.mkv";
    std::vector<std::string> span = {"--fps", "10", "--size", "64x48", "--data", madeData, "--to"};
    auto capture = [&](const std::string &to, const std::string &out, bool overwrite) {
        std::vector<std::string> args = span;
        args.push_back(to);
        if (overwrite)
            args.push_back("--overwrite");
        args.push_back(out);
        return runCapture(args);
    };
    ASSERT_EQ(capture("0.3", frames, false).status, 0);
    fclose(fopen((frames + "notes.txt").c_str(), "w"));
    std::vector<unsigned char> firstWav = readFileBytes(frames + "music.wav");
    ToolRun refused = capture("0.1", frames, false);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output, "glim-capture: the folder " + dir +
                                  "/frames holds files already; --overwrite replaces the capture in it\n");
    EXPECT_EQ(listDir(frames),
              (std::vector<std::string>{frameName(0), frameName(1), frameName(2), "music.wav", "notes.txt"}));
    EXPECT_EQ(readFileBytes(frames + "music.wav"), firstWav);
    ToolRun replaced = capture("0.1", frames, true);
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_EQ(listDir(frames), (std::vector<std::string>{frameName(0), "music.wav", "notes.txt"}));
    EXPECT_EQ(wavFrames(frames + "music.wav", 22050), 2205);

    if (findOnPath("ffmpeg").empty())
        GTEST_SKIP() << "no ffmpeg";
    ASSERT_EQ(capture("0.3", video, false).status, 0);
    std::vector<unsigned char> firstVideo = readFileBytes(video);
    refused = capture("0.1", video, false);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output, "glim-capture: " + video + " exists; --overwrite replaces it\n");
    EXPECT_EQ(readFileBytes(video), firstVideo);
    replaced = capture("0.1", video, true);
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_LT(readFileBytes(video).size(), firstVideo.size());
}

// A module that is missing or cannot be played refuses a capture with sound, before anything is drawn;
// --allow-silence makes it with a silent track and says so.
TEST(Capture, UnplayableModuleIsRefusedUnlessSilenceIsAllowed)
{
    std::string dir = makeTempDir();
    for (const char *kind : {"missing", "damaged"}) {
        std::string data = dir + "/" + kind;
        ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
        for (const char *name :
             {"font.raw", "slider1.raw", "slider2.raw", "slider3.raw", "slider4.raw", "slider5.raw"})
            ASSERT_EQ(symlink((madeData + "/" + name).c_str(), (data + "/" + name).c_str()), 0);
        if (std::string(kind) == "damaged") {
            FILE *xm = fopen((data + "/far_away.xm").c_str(), "w");
            fputs("Extended Module: not a song", xm);
            fclose(xm);
        }
        for (const char *out : {"frames/", "demo.mkv"}) {
            std::string path = dir + "/" + kind + "-" + out;
            std::vector<std::string> args = {"--fps", "10",     "--to", "0.1", "--size",
                                             "64x48", "--data", data,   path};
            ToolRun refused = runCapture(args);
            EXPECT_EQ(refused.status, 2) << kind << " " << out << ": " << refused.output;
            EXPECT_EQ(refused.output, "glim-capture: cannot play the music " + data +
                                          "/far_away.xm (missing or damaged); --allow-silence makes the "
                                          "capture with a silent track\n");
            EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
        }
        ToolRun silent = runCapture({"--fps", "10", "--to", "0.1", "--size", "64x48", "--allow-silence",
                                     "--data", data, dir + "/" + kind + "-silent/"});
        EXPECT_EQ(silent.status, 0) << silent.output;
        EXPECT_NE(silent.output.find("the sound track is silent"), std::string::npos) << silent.output;
        EXPECT_EQ(wavFrames(dir + "/" + kind + "-silent/music.wav", 22050), 2205);
    }
}

// glim-capture started in the background: its process and the file its output goes to.
struct RunningTool {
    pid_t pid;
    std::string log;
};

static RunningTool startCapture(const std::vector<std::string> &args)
{
    RunningTool tool{0, GLIM_BUILD_DIR "/capture-test-log-XXXXXX"};
    int log = mkstemp(&tool.log[0]);
    tool.pid = fork();
    if (tool.pid == 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        std::vector<char *> argv{(char *)captureTool.c_str()};
        for (const std::string &arg : args)
            argv.push_back((char *)arg.c_str());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(log);
    return tool;
}

// Waits for the tool; its wait status, and its output in output.
static int waitForTool(const RunningTool &tool, std::string &output)
{
    int status = 0;
    waitpid(tool.pid, &status, 0);
    std::vector<unsigned char> bytes = readFileBytes(tool.log);
    output.assign(bytes.begin(), bytes.end());
    unlink(tool.log.c_str());
    return status;
}

// The processes whose parent is pid.
static std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    for (const std::string &name : listDir("/proc")) {
        FILE *file = name.find_first_not_of("0123456789") == std::string::npos
                         ? fopen(("/proc/" + name + "/stat").c_str(), "r")
                         : nullptr;
        char line[1024] = "";
        if (!file || !fgets(line, sizeof line, file))
            line[0] = '\0';
        if (file)
            fclose(file);
        std::string text = line;
        size_t end = text.rfind(')');
        int parent = 0;
        if (end != std::string::npos && sscanf(text.c_str() + end + 1, " %*c %d", &parent) == 1 &&
            parent == pid)
            children.push_back(atoi(name.c_str()));
    }
    return children;
}

// Watches dir until it holds count frames or the tool has ended; true when it holds them.
static bool waitForFrames(const RunningTool &tool, const std::string &dir, size_t count)
{
    const useconds_t step = 50000;
    while (waitpid(tool.pid, nullptr, WNOHANG) == 0) {
        size_t frames = 0;
        for (const std::string &name : listDir(dir))
            frames += name.size() == frameName(0).size() && name.compare(0, 6, "frame-") == 0;
        if (frames >= count)
            return true;
        usleep(step);
    }
    return false;
}

static void waitUntilGone(const std::vector<pid_t> &pids)
{
    const useconds_t step = 20000;
    for (pid_t pid : pids)
        while (kill(pid, 0) == 0 && access(("/proc/" + std::to_string(pid) + "/exe").c_str(), F_OK) == 0)
            usleep(step);
}

// A frame capture stopped by a signal, in one process or several, says so, ends by that signal as a video
// capture does, and leaves no partial file and no music.wav: what it leaves does not look complete.
TEST(Capture, StoppedFrameCaptureSaysSoAndLooksUnfinished)
{
    struct Case {
        int signalNumber;
        const char *name;
        const char *jobs;
    } cases[] = {{SIGTERM, "SIGTERM", "1"}, {SIGINT, "SIGINT", "1"}, {SIGTERM, "SIGTERM", "3"}};
    for (const Case &c : cases) {
        std::string dir = makeTempDir() + "/out/";
        RunningTool tool = startCapture({"--fps", "60", "--from", "48", "--to", "58", "--size", "1280x960",
                                         "--jobs", c.jobs, "--data", madeData, dir});
        ASSERT_TRUE(waitForFrames(tool, dir, 3)) << c.name;
        std::vector<pid_t> workers = childrenOf(tool.pid);
        kill(tool.pid, c.signalNumber);
        std::string output;
        int status = waitForTool(tool, output);
        waitUntilGone(workers);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << c.name << ": " << output;
        EXPECT_NE(output.find(std::string("glim-capture: stopped by ") + c.name +
                              "; the frames written so far stay, without music.wav"),
                  std::string::npos)
            << output;
        std::vector<std::string> names = listDir(dir);
        EXPECT_LT(names.size(), 600u);
        for (const std::string &name : names)
            EXPECT_EQ(name.size() == frameName(0).size() && name.compare(0, 6, "frame-") == 0, true)
                << c.name << " jobs " << c.jobs << " left " << name;
    }
}

// A worker of --jobs that dies is named at once, with the span it drew and how it ended; the others are
// stopped and the capture ends with status 1, without music.wav.
TEST(Capture, DeadWorkerIsNamedAtOnce)
{
    std::string dir = makeTempDir() + "/out/";
    RunningTool tool = startCapture({"--fps", "60", "--from", "48", "--to", "58", "--size", "1280x960",
                                     "--jobs", "2", "--data", madeData, dir});
    ASSERT_TRUE(waitForFrames(tool, dir, 2));
    std::vector<pid_t> workers = childrenOf(tool.pid);
    ASSERT_EQ(workers.size(), 2u);
    kill(workers[0], SIGKILL);
    std::string output;
    int status = waitForTool(tool, output);
    waitUntilGone(workers);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("glim-capture: the worker drawing "), std::string::npos) << output;
    EXPECT_NE(output.find(" was killed by signal 9 (Killed); the capture stops\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("ffmpeg"), std::string::npos) << output;
    for (const std::string &name : listDir(dir))
        EXPECT_EQ(name.compare(0, 6, "frame-") == 0 && name.size() == frameName(0).size(), true) << name;
}

// A frame of another shape than 4:3 holds the 4:3 picture between black bars, the picture the same as a
// capture at its size; with --stretch the picture fills the frame.
TEST(Capture, OtherShapesGetThePictureBetweenBars)
{
    struct Case {
        const char *size, *pictureSize;
        int left, top, pictureWidth, pictureHeight;
    } cases[] = {
        {"192x90", "120x90", 36, 0, 120, 90},    // wider: bars at the sides
        {"160x200", "160x120", 0, 40, 160, 120}, // taller: bars above and below
    };
    std::string dir = makeTempDir();
    auto frameAt = [&](const std::vector<std::string> &extra, const std::string &name, int &width,
                       int &height) {
        std::vector<std::string> args = {"--fps", "10", "--from", "50", "--to", "50.1", "--data", madeData};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(dir + "/" + name + "/");
        ToolRun run = runCapture(args);
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<unsigned char> rgb;
        EXPECT_TRUE(readPngRgb(dir + "/" + name + "/" + frameName(0), rgb, width, height));
        return rgb;
    };
    for (const Case &c : cases) {
        int w = 0, h = 0, pw = 0, ph = 0, sw = 0, sh = 0;
        std::vector<unsigned char> frame = frameAt({"--size", c.size}, c.size, w, h);
        std::vector<unsigned char> picture = frameAt({"--size", c.pictureSize}, c.pictureSize, pw, ph);
        std::vector<unsigned char> stretched =
            frameAt({"--size", c.size, "--stretch"}, std::string(c.size) + "-stretched", sw, sh);
        ASSERT_EQ(pw, c.pictureWidth);
        ASSERT_EQ(ph, c.pictureHeight);
        ASSERT_EQ(sw, w);
        long barPixels = 0, litBars = 0, stretchedLit = 0, differing = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const unsigned char *p = &frame[((size_t)y * w + x) * 3];
                bool inPicture = x >= c.left && x < c.left + pw && y >= c.top && y < c.top + ph;
                if (inPicture) {
                    differing += memcmp(p, &picture[((size_t)(y - c.top) * pw + x - c.left) * 3], 3) != 0;
                    continue;
                }
                barPixels++;
                litBars += p[0] || p[1] || p[2];
                const unsigned char *s = &stretched[((size_t)y * w + x) * 3];
                stretchedLit += s[0] || s[1] || s[2];
            }
        EXPECT_GT(barPixels, 0) << c.size;
        EXPECT_EQ(litBars, 0) << c.size;
        EXPECT_EQ(differing, 0) << c.size;
        EXPECT_GT(stretchedLit, barPixels * 9 / 10) << c.size << ": --stretch fills the frame";
    }
}

// Without --data the tool reads ./data, and where there is none the data beside it: the tool in
// PREFIX/bin finds PREFIX/share/glim-sor-buvet/data from any directory, and a build's tool its data/.
TEST(Capture, WithoutDotDataReadsTheDataInstalledBesideIt)
{
    std::string prefix = makeTempDir();
    std::string elsewhere = prefix + "/elsewhere";
    for (const char *dir : {"/bin", "/share", "/share/glim-sor-buvet", "/elsewhere"})
        ASSERT_EQ(mkdir((prefix + dir).c_str(), 0755), 0) << dir;
    ASSERT_EQ(symlink(madeData.c_str(), (prefix + "/share/glim-sor-buvet/data").c_str()), 0);
    // A hard link, not a symbolic one: the tool finds itself by the path it was started from.
    std::string tool = prefix + "/bin/glim-capture";
    ASSERT_EQ(link(captureTool.c_str(), tool.c_str()), 0);
    std::vector<std::string> oneFrame = {"--fps", "10", "--to", "0.1", "--size", "64x48", "frames/"};
    ToolRun installed = runCapture(oneFrame, {}, tool, elsewhere);
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(listDir(elsewhere + "/frames"), (std::vector<std::string>{frameName(0), "music.wav"}));
    // A build's tool finds the data/ made beside it.
    std::string build = makeTempDir();
    ASSERT_EQ(symlink(madeData.c_str(), (build + "/data").c_str()), 0);
    ASSERT_EQ(link(captureTool.c_str(), (build + "/glim-capture").c_str()), 0);
    oneFrame.back() = "built/";
    ToolRun built = runCapture(oneFrame, {}, build + "/glim-capture", elsewhere);
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(listDir(elsewhere + "/built"), (std::vector<std::string>{frameName(0), "music.wav"}));
    ASSERT_EQ(mkdir((elsewhere + "/data").c_str(), 0755), 0);
    ToolRun local = runCapture(oneFrame, {}, tool, elsewhere);
    EXPECT_EQ(local.status, 2) << local.output;
    EXPECT_NE(local.output.find("glim-capture: no font.raw in the data directory data ("), std::string::npos)
        << local.output;
}

static bool hasBox(const std::vector<unsigned char> &bytes, size_t from, size_t to, const char *type)
{
    for (size_t i = from; i + 4 <= to; i++)
        if (memcmp(&bytes[i], type, 4) == 0)
            return true;
    return false;
}

// The top-level box of an MP4 file: where it starts and how long it is; {0, 0} when there is none.
static std::pair<size_t, size_t> topBox(const std::vector<unsigned char> &b, const char *type)
{
    for (size_t at = 0; at + 8 <= b.size();) {
        size_t size = (size_t)b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
        if (size < 8)
            break;
        if (memcmp(&b[at + 4], type, 4) == 0)
            return {at, size};
        at += size;
    }
    return {0, 0};
}

// The video form pipes the frames to ffmpeg and muxes the sound, in the container the name asks for,
// converted to 4:2:0 with the HD matrix and tagged so; ffprobe counts what arrived.
TEST(Capture, VideoHoldsEveryFrameAndTheSound)
{
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "no ffprobe to look into the video";
    struct Case {
        const char *name;
        const char *video;
        const char *audio;
    } cases[] = {
        {"demo.mp4", "codec_name=h264", "codec_name=aac"},
        {"demo.mkv", "codec_name=h264", "codec_name=flac"},
        {"demo.webm", "codec_name=vp9", "codec_name=opus"},
    };
    for (const Case &c : cases) {
        std::string dir = makeTempDir();
        std::string video = dir + "/" + c.name;
        ToolRun run =
            runCapture({"--fps", "10", "--to", "1.5", "--size", "320x240", "--data", madeData, video});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(listDir(dir), std::vector<std::string>{c.name});
        std::string probeLog = dir + "/probe.txt";
        std::string command = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_name,codec_type,width,height,pix_fmt,color_range,color_space,"
                              "color_transfer,color_primaries,nb_read_frames -of compact '" +
                              video + "' > '" + probeLog + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        std::vector<unsigned char> bytes = readFileBytes(probeLog);
        std::string probe(bytes.begin(), bytes.end());
        std::string videoLine = std::string(c.video) +
                                "|codec_type=video|width=320|height=240|pix_fmt=yuv420p|"
                                "color_range=tv|color_space=bt709|color_transfer=bt709|"
                                "color_primaries=bt709|";
        EXPECT_NE(probe.find(videoLine), std::string::npos) << c.name << ": " << probe;
        EXPECT_NE(probe.find("nb_read_frames=15"), std::string::npos) << c.name << ": " << probe;
        EXPECT_NE(probe.find(std::string(c.audio) + "|codec_type=audio"), std::string::npos)
            << c.name << ": " << probe;
        std::vector<unsigned char> file = readFileBytes(video);
        std::pair<size_t, size_t> moov = topBox(file, "moov");
        EXPECT_FALSE(moov.second && hasBox(file, moov.first, moov.first + moov.second, "elst")) << c.name;
    }
}

// Area average to toWidth x toHeight: every source pixel weighs by the share of it that a target pixel
// covers.
static std::vector<double> shrinkByArea(const std::vector<unsigned char> &rgb, int width, int height,
                                        int toWidth, int toHeight)
{
    auto weights = [](int from, int to, int i, std::vector<std::pair<int, double>> &out) {
        out.clear();
        double start = (double)i * from / to, end = (double)(i + 1) * from / to;
        for (int s = (int)start; s < end && s < from; s++)
            out.push_back({s, (std::min(end, s + 1.0) - std::max(start, (double)s)) * to / from});
    };
    std::vector<double> rows((size_t)toWidth * height * 3), out((size_t)toWidth * toHeight * 3);
    std::vector<std::pair<int, double>> w;
    for (int x = 0; x < toWidth; x++) {
        weights(width, toWidth, x, w);
        for (int y = 0; y < height; y++)
            for (auto [s, k] : w)
                for (int c = 0; c < 3; c++)
                    rows[((size_t)y * toWidth + x) * 3 + c] += k * rgb[((size_t)y * width + s) * 3 + c];
    }
    for (int y = 0; y < toHeight; y++) {
        weights(height, toHeight, y, w);
        for (auto [s, k] : w)
            for (size_t i = 0; i < (size_t)toWidth * 3; i++)
                out[(size_t)y * toWidth * 3 + i] += k * rows[(size_t)s * toWidth * 3 + i];
    }
    return out;
}

static double meanDifference(const std::vector<double> &a, const std::vector<unsigned char> &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += fabs(a[i] - b[i]);
    return sum / a.size();
}

struct Region {
    double left, top, right, bottom; // shares of the frame's width and height
};

// The share of outline pixels in a region: the outlines are near black, and the shapes and the brown
// background around them in the regions looked at are all brighter than this.
const double outlineLuma = 24;

static double outlineShare(const std::vector<unsigned char> &rgb, int width, int height, Region r)
{
    long dark = 0, all = 0;
    for (int y = (int)(r.top * height); y < (int)(r.bottom * height); y++)
        for (int x = (int)(r.left * width); x < (int)(r.right * width); x++, all++) {
            const unsigned char *p = &rgb[((size_t)y * width + x) * 3];
            dark += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] < outlineLuma;
        }
    return (double)dark / all;
}

// At 640 x 480 the frames are the demo's window; larger ones keep the outlines' weight against the picture
// and smooth the edges. The 2880 x 2160 frame is drawn at 5760 x 4320 with lines 9 pixels wide, as a
// 4 x 4 supersampling of 1440 x 1080 would be, so shrunk by two it is that frame's reference.
TEST(Capture, LargerFramesKeepTheOutlinesWeightWithSmoothEdges)
{
    struct Moment {
        const char *from, *to;
        Region region;
    } moments[] = {
        {"54", "54.01", {0.4, 0.6, 0.8, 1.0}},    // the cube grid's wireframe
        {"65", "65.01", {0.0, 0.15, 0.3, 0.55}},  // the tunnel's outlines over a cube
        {"74.5", "74.51", {0.5, 0.0, 0.95, 0.4}}, // the tunnel's cubes winding away
    };
    struct Size {
        int width, height;
    } sizes[] = {{640, 480}, {1440, 1080}, {2880, 2160}};
    std::string dir = makeTempDir();
    for (const Moment &m : moments) {
        std::vector<unsigned char> frames[3];
        for (int i = 0; i < 3; i++) {
            std::string size = std::to_string(sizes[i].width) + "x" + std::to_string(sizes[i].height);
            std::string out = dir + "/" + m.from + "-" + size;
            ToolRun run =
                runCapture({"--from", m.from, "--to", m.to, "--size", size, "--data", madeData, out + "/"});
            ASSERT_EQ(run.status, 0) << run.output;
            int width = 0, height = 0;
            ASSERT_TRUE(readPngRgb(out + "/" + frameName(0), frames[i], width, height));
        }
        double small = outlineShare(frames[0], 640, 480, m.region);
        EXPECT_GT(small, 0.01) << m.from << " s: the region holds outlines";
        for (int i = 1; i < 3; i++) {
            const Size &s = sizes[i];
            double ratio = outlineShare(frames[i], s.width, s.height, m.region) / small;
            EXPECT_GE(ratio, 0.8) << m.from << " s at " << s.width;
            EXPECT_LE(ratio, 1.25) << m.from << " s at " << s.width;
            // The faint sprite and the title in the grid's region, drawn from images made at the drawn size,
            // carry their sharp edges' full light (the blend weighs grey by itself): half a level more.
            EXPECT_LE(meanDifference(shrinkByArea(frames[i], s.width, s.height, 640, 480), frames[0]), 3.5)
                << m.from << " s at " << s.width;
        }
        // Edges drawn plain, one sample a pixel, stay further off.
        std::vector<double> reference = shrinkByArea(frames[2], 2880, 2160, 1440, 1080);
        EXPECT_LE(meanDifference(reference, frames[1]), 1.3) << m.from << " s";
    }
}

// Standard output of a shell command (paths in it are the test's own), or "" when it cannot run.
static std::string commandOutput(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got;
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    if (pipe)
        pclose(pipe);
    return out;
}

static double numberAfter(const std::string &text, const std::string &key)
{
    size_t at = text.rfind(key);
    return at == std::string::npos ? NAN : atof(text.c_str() + at + key.size());
}

// A video for the video sites, checked for what they ask of an upload: H.264 High in 4:2:0, converted
// and tagged BT.709 at limited range, closed groups of 30 frames with two B-frames, no edit list and the
// index first, the bit rate, AAC-LC at 48 kHz, the loudness and the true peak; and the WebM route.
TEST(Capture, SiteVideoIsMadeAsTheSitesAsk)
{
    if (access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "no ffprobe to look into the video";
    std::string dir = makeTempDir();
    std::string video = dir + "/site.mp4";
    ToolRun run = runCapture({"--video", "1080", "--from", "52", "--to", "54", "--data", madeData, video});
    ASSERT_EQ(run.status, 0) << run.output;

    std::string streams =
        commandOutput("ffprobe -v error -show_entries stream=codec_name,profile,width,height,"
                      "pix_fmt,color_range,color_space,color_transfer,color_primaries,"
                      "r_frame_rate,nb_frames,duration,sample_rate,channels,bit_rate "
                      "-of compact '" +
                      video + "'");
    for (const char *expected :
         {"codec_name=h264|profile=High|width=1440|height=1080|pix_fmt=yuv420p|"
          "color_range=tv|color_space=bt709|color_transfer=bt709|color_primaries=bt709|"
          "r_frame_rate=60/1|duration=2.000000|",
          "nb_frames=120", "codec_name=aac|profile=LC|sample_rate=48000|channels=2|"})
        EXPECT_NE(streams.find(expected), std::string::npos) << expected << "\n" << streams;
    size_t audioAt = streams.find("codec_name=aac");
    EXPECT_GE(numberAfter(streams.substr(0, audioAt), "bit_rate="), 12e6) << streams;
    // 384 kb/s asked, and spent where the music is sparse too.
    EXPECT_NEAR(numberAfter(streams.substr(audioAt), "bit_rate="), 384e3, 10e3) << streams;

    // In decoding order: a key frame every 30, none of the frames after it shown before it (a closed
    // group), and at most two B-frames in a row, two at times.
    std::string frames = commandOutput("ffprobe -v error -select_streams v -show_entries "
                                       "packet=pts,flags -of csv=p=0 '" +
                                       video + "'");
    std::string types = commandOutput("ffprobe -v error -select_streams v -show_entries frame=pict_type "
                                      "-of csv=p=0 '" +
                                      video + "'");
    std::vector<long> pts;
    std::vector<bool> key;
    for (size_t at = 0; at < frames.size();) {
        size_t end = frames.find('\n', at);
        std::string line = frames.substr(at, end - at);
        pts.push_back(atol(line.c_str()));
        key.push_back(line.find(",K") != std::string::npos);
        at = end == std::string::npos ? frames.size() : end + 1;
    }
    ASSERT_EQ(pts.size(), 120u) << frames;
    for (size_t i = 0; i < pts.size(); i++) {
        EXPECT_EQ(key[i], i % 30 == 0) << "packet " << i;
        for (size_t j = i + 1; key[i] && j < pts.size(); j++)
            EXPECT_GT(pts[j], pts[i]) << "packet " << j << " is shown before the key frame " << i;
    }
    int run2 = 0, longest = 0;
    for (char type : types) {
        if (type == 'B')
            longest = std::max(longest, ++run2);
        else if (type == 'I' || type == 'P')
            run2 = 0;
    }
    EXPECT_EQ(longest, 2) << types;

    // No edit list, and the index before the media.
    std::vector<unsigned char> bytes = readFileBytes(video);
    std::pair<size_t, size_t> moov = topBox(bytes, "moov"), mdat = topBox(bytes, "mdat");
    ASSERT_GT(moov.second, 0u);
    EXPECT_LT(moov.first, mdat.first);
    EXPECT_FALSE(hasBox(bytes, moov.first, moov.first + moov.second, "elst"));

    std::string loudness = commandOutput("ffmpeg -hide_banner -nostats -i '" + video +
                                         "' -map 0:a -af ebur128=peak=true -f null - 2>&1");
    size_t summary = loudness.rfind("Summary:");
    ASSERT_NE(summary, std::string::npos) << loudness;
    std::string figures = loudness.substr(summary);
    EXPECT_NEAR(numberAfter(figures, "I:"), -14, 0.5) << figures;
    EXPECT_LE(numberAfter(figures, "Peak:"), -1.0) << figures;

    std::string webm = dir + "/site.webm";
    ToolRun vp9 = runCapture({"--video", "1080", "--from", "52", "--to", "52.25", "--data", madeData, webm});
    ASSERT_EQ(vp9.status, 0) << vp9.output;
    std::string webmStreams =
        commandOutput("ffprobe -v error -show_entries stream=codec_name,profile,pix_fmt,"
                      "color_space,sample_rate -of compact '" +
                      webm + "'");
    for (const char *expected : {"codec_name=vp9|profile=Profile 0|pix_fmt=yuv420p|color_space=bt709",
                                 "codec_name=opus|profile=unknown|sample_rate=48000"})
        EXPECT_NE(webmStreams.find(expected), std::string::npos) << expected << "\n" << webmStreams;
}

// Colour bars through the capture's own pipe to ffmpeg, in the site form, decoded with the HD matrix
// at limited range: the middle of every bar within 2 levels of what went in (the SD matrix turns the
// pure green into 215 or so).
TEST(Capture, SiteVideoColoursDecodeAsTheHdMatrix)
{
    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty())
        GTEST_SKIP() << "no ffmpeg";
    static const unsigned char bars[][3] = {
        {255, 255, 255}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255}, {255, 255, 0},
        {0, 255, 255},   {255, 0, 255}, {128, 128, 128}, {40, 18, 8}, {150, 180, 210},
    };
    const int barCount = sizeof bars / sizeof bars[0];
    const int width = 1440, height = 1080, frames = 30, barWidth = width / barCount;
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            memcpy(&rgb[((size_t)y * width + x) * 3], bars[std::min(barCount - 1, x / barWidth)], 3);
    std::string dir = makeTempDir(), video = dir + "/bars.mp4", wav = dir + "/silence.wav";
    ASSERT_TRUE(writeWavFile(wav, std::vector<int16_t>(48000 / 2 * 2, 0), 48000, 2));
    ASSERT_TRUE(openVideoPipe(ffmpeg, video, video, wav, VideoForm{width, height, 60, 1080, 0}));
    bool sent = true;
    for (int i = 0; i < frames; i++)
        sent = writeVideoFrame(rgb) && sent;
    ASSERT_TRUE(closeVideoPipe() && sent);
    std::string decoded = dir + "/decoded.rgb";
    ASSERT_EQ(system(("ffmpeg -v error -i '" + video +
                      "' -frames:v 1 -vf "
                      "scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24 -f rawvideo '" +
                      decoded + "'")
                         .c_str()),
              0);
    std::vector<unsigned char> got = readFileBytes(decoded);
    ASSERT_EQ(got.size(), rgb.size());
    const int margin = 16;
    for (int bar = 0; bar < barCount; bar++)
        for (int c = 0; c < 3; c++) {
            double sum = 0;
            long count = 0;
            for (int y = margin; y < height - margin; y++)
                for (int x = bar * barWidth + margin; x < (bar + 1) * barWidth - margin; x++, count++)
                    sum += got[((size_t)y * width + x) * 3 + c];
            EXPECT_NEAR(sum / count, bars[bar][c], 2) << "bar " << bar << " channel " << c;
        }
}

// A range drawn in chunks by several processes at once: the same PNG bytes as one process writes, and a
// video holding every frame once and in order (each decoded frame nearest to its own drawn frame; the
// demo moves between frames at 10 fps) with one unbroken sound track as long as the frames.
TEST(Capture, ChunkedRunMatchesOneProcess)
{
    std::string dir = makeTempDir();
    std::vector<std::string> range = {"--fps", "10",     "--from",  "53",     "--to",
                                      "62",    "--size", "160x120", "--data", madeData};
    auto capture = [&](const std::string &out, const std::vector<std::string> &extra) {
        std::vector<std::string> args = range;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(out);
        ToolRun run = runCapture(args);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    };
    capture(dir + "/one/", {});
    // Without a terminal the workers' frames are counted as they are drawn, with the time left.
    EXPECT_NE(capture(dir + "/three/", {"--jobs", "3"}).find("frames: 90/90 frames, 100%, 00:00 left\n"),
              std::string::npos);
    std::vector<std::string> names = listDir(dir + "/one");
    ASSERT_EQ(names.size(), 91u);
    ASSERT_EQ(listDir(dir + "/three"), names);
    for (const std::string &name : names)
        EXPECT_EQ(readFileBytes(dir + "/one/" + name), readFileBytes(dir + "/three/" + name)) << name;

    if (access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "no ffprobe to look into the video";
    std::string video = dir + "/three.mp4";
    capture(video, {"--jobs", "3"});
    std::string streams = commandOutput("ffprobe -v error -show_entries stream=codec_type,nb_frames,duration "
                                        "-of compact '" +
                                        video + "'");
    EXPECT_NE(streams.find("codec_type=video|duration=9.000000|nb_frames=90"), std::string::npos) << streams;
    std::string decoded = dir + "/decoded.rgb";
    ASSERT_EQ(
        system(("ffmpeg -v error -i '" + video + "' -f rawvideo -pix_fmt rgb24 '" + decoded + "'").c_str()),
        0);
    std::vector<unsigned char> all = readFileBytes(decoded);
    const size_t frameBytes = 160 * 120 * 3;
    ASSERT_EQ(all.size(), 90 * frameBytes);
    std::vector<std::vector<unsigned char>> drawn(90);
    for (int i = 0; i < 90; i++) {
        int width, height;
        ASSERT_TRUE(readPngRgb(dir + "/one/" + frameName(i), drawn[i], width, height));
    }
    for (int i = 0; i < 90; i++) {
        std::vector<double> frame(all.begin() + i * frameBytes, all.begin() + (i + 1) * frameBytes);
        int nearest = 0;
        double best = 1e9;
        for (int j = 0; j < 90; j++) {
            double d = meanDifference(frame, drawn[j]);
            if (d < best) {
                best = d;
                nearest = j;
            }
        }
        EXPECT_EQ(nearest, i) << "decoded frame " << i;
    }
    std::string packets =
        commandOutput("ffprobe -v error -select_streams a -show_entries packet=pts,duration "
                      "-of csv=p=0 '" +
                      video + "'");
    long expected = 0, total = 0, count = 0;
    for (size_t at = 0; at < packets.size(); count++) {
        long pts = 0, duration = 0;
        ASSERT_EQ(sscanf(packets.c_str() + at, "%ld,%ld", &pts, &duration), 2);
        EXPECT_EQ(pts, expected) << "audio packet " << count;
        expected = pts + duration;
        total += duration;
        size_t end = packets.find('\n', at);
        at = end == std::string::npos ? packets.size() : end + 1;
    }
    // The track's time base is the mixing rate: 9 s of it, to within the last encoder frame.
    EXPECT_GE(total, 9 * 22050);
    EXPECT_LT(total, 9 * 22050 + 1024);
}

TEST(Capture, BenchPrintsFiguresPerSection)
{
    // 19 to 22 s of wall time is 18.7 to 21.7 s of demo time: frames 190 to 203 end the opening, the
    // rest fall into the credits.
    ToolRun run = runCapture({"--bench", "--json", "--fps", "10", "--from", "19", "--to", "22", "--size",
                              "160x120", "--data", madeData});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"startMs\": 0, \"endMs\": 20000, \"frames\": 14,"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\"startMs\": 20000, \"endMs\": 30000, \"frames\": 16,"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\"ownMs\": "), std::string::npos);
    EXPECT_NE(run.output.find("\"startup\": {\"loadMs\": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"deformation\": {\"usPerCall\": "), std::string::npos) << run.output;
}

static bool isGoldenName(const std::string &name)
{
    return name.compare(0, 7, "golden-") == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".png") == 0;
}

// The golden frames under tests/golden/ against a fresh rendering; refresh them after an intended change
// with: build/glim-capture --data build/data --golden tests/golden
TEST(Capture, GoldenFramesStillMatch)
{
    std::string golden = GLIM_SOURCE_DIR "/tests/golden";
    std::vector<std::string> names;
    for (const std::string &name : listDir(golden))
        if (isGoldenName(name))
            names.push_back(name);
    ASSERT_FALSE(names.empty()) << "no golden frames under " << golden;
    std::string dir = makeTempDir();
    ToolRun run = runCapture({"--data", madeData, "--golden", dir});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(listDir(dir), names);
    for (const std::string &name : names) {
        int w0, h0, w1, h1;
        std::vector<unsigned char> want, got;
        ASSERT_TRUE(readPngRgb(golden + "/" + name, want, w0, h0)) << name;
        ASSERT_TRUE(readPngRgb(dir + "/" + name, got, w1, h1)) << name;
        ASSERT_EQ(w0, w1);
        ASSERT_EQ(h0, h1);
        // A small tolerance for rounding in another Mesa, no more: a moved or missing shape fails.
        double sum = 0;
        long far = 0;
        for (size_t i = 0; i < want.size(); i++) {
            int d = abs(want[i] - got[i]);
            sum += d;
            far += d > 24;
        }
        EXPECT_LT(sum / want.size(), 1.0) << name;
        EXPECT_LT(far, (long)want.size() / 200) << name;
    }
}
