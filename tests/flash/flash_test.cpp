// The flash reading, the analyser and the limiter on small made-up frames, then the whole demo as
// glim-capture draws it with and without --reduce-flashing, analysed at 160x120 (the windows' means, and
// so the seconds found, are the same as at 640x480, since the capture scales its lines with the size).
#include "demo_frames.h"
#include "flash_analysis.h"
#include "flash_reading.h"
#include "frame/frame_times.h"
#include "png_frames.h"
#include "reduce_flashing.h"
#include "timeline/jump.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

const int width = 64, height = 48;
const double fps = 60;

typedef std::vector<unsigned char> Rgb;

static void fillRect(Rgb &rgb, int x0, int y0, int x1, int y1, int level)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            memset(&rgb[((size_t)y * width + x) * 3], level, 3);
}

// A grey picture in which a rectangle turns white and black hertz times a second (0: stays dark),
// and white and black stripes two pixels wide move along the bottom at a pixel a frame.
static Rgb madeFrame(long n, double hertz, int x0, int y0, int x1, int y1)
{
    Rgb rgb((size_t)width * height * 3, 60);
    bool lit = hertz > 0 && (long)floor(n * 2 * hertz / fps) % 2 == 1;
    fillRect(rgb, x0, y0, x1, y1, lit ? 255 : 0);
    for (int x = 0; x < width; x++)
        fillRect(rgb, x, height * 7 / 8, x + 1, height, (x + n) / 2 % 2 ? 0 : 255);
    return rgb;
}

// The series' transitions by the project's reading (swings) and by the stricter one (runs).
static void countTransitions(const std::vector<float> &series, int &swings, int &runs)
{
    SwingTracker swingTracker = startSwings(series[0]);
    RunTracker runTracker = startRuns(series[0]);
    swings = runs = 0;
    for (size_t i = 1; i < series.size(); i++) {
        swings += stepSwings(swingTracker, series[i], swingSize, darkerSideBelow);
        runs += stepRuns(runTracker, series[i], swingSize, darkerSideBelow);
    }
}

// Two levels taken in turn every `hold` values, `changes` times, with noise of a level's size on top.
static std::vector<float> alternate(float low, float high, int changes, int hold, float noise)
{
    std::vector<float> series;
    for (int c = 0; c <= changes; c++)
        for (int i = 0; i < hold; i++)
            series.push_back((c % 2 ? high : low) + (i % 2 ? noise : -noise));
    return series;
}

// From high down to low in falls of 0.12, each but the first after a turn back of 0.05, then straight
// back up, `cycles` times.
static std::vector<float> sawtooth(float high, float low, int cycles)
{
    std::vector<float> series;
    for (int c = 0; c < cycles; c++) {
        series.push_back(high);
        for (float v = high - 0.12f; v > low; v -= 0.07f) {
            series.push_back(v);
            series.push_back(v + 0.05f);
        }
    }
    series.push_back(high);
    return series;
}

TEST(Flash, TransitionsNeedTheSizeAndADarkerSideBelowTheLimit)
{
    struct Case {
        const char *what;
        std::vector<float> series;
        int swings, runs;
    } cases[] = {
        {"noise of 0.04 on a steady level", alternate(0.3f, 0.3f, 9, 3, 0.02f), 0, 0},
        {"0.2 to 0.5 and back, noisy", alternate(0.2f, 0.5f, 9, 4, 0.02f), 9, 9},
        {"0.2 to 0.28: too small", alternate(0.2f, 0.28f, 9, 4, 0), 0, 0},
        {"0.85 to 0.95: too bright", alternate(0.85f, 0.95f, 9, 4, 0), 0, 0},
        {"0.75 to 0.9: the darker side is dark enough", alternate(0.75f, 0.9f, 9, 4, 0), 9, 9},
        {"a slow rise from black to white", alternate(0, 0, 0, 1, 0), 1, 1},
        // The turns back are too small for a swing, so the project's reading sees one fall a cycle; each
        // fall of 0.12 is a run of its own.
        {"0.6 down to 0.27 by falls of 0.12 and rises of 0.05, twice", sawtooth(0.6f, 0.22f, 2), 4, 10},
    };
    for (int i = 0; i <= 100; i++)
        cases[5].series.push_back(i / 100.0f);
    for (const Case &c : cases) {
        int swings, runs;
        countTransitions(c.series, swings, runs);
        EXPECT_EQ(swings, c.swings) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

static std::vector<FlashSecond> analyse(const std::vector<Rgb> &frames)
{
    startFlashAnalysis(width, height, fps, 0);
    for (const Rgb &frame : frames)
        analyseFrame(frame.data());
    return finishFlashAnalysis();
}

static std::vector<Rgb> madeRun(double hertz, int x0, int y0, int x1, int y1, int seconds = 2)
{
    std::vector<Rgb> frames;
    for (long n = 0; n < seconds * fps; n++)
        frames.push_back(madeFrame(n, hertz, x0, y0, x1, y1));
    return frames;
}

TEST(Flash, AnalyserFindsQuarterScreenFlashesOverThreeASecond)
{
    // A quarter of the screen at 4 Hz makes 8 swings a second; at 3 Hz it makes the 6 allowed; an
    // eighth by an eighth at 4 Hz moves no window's mean far enough.
    std::vector<FlashSecond> fast = analyse(madeRun(4, 16, 0, 48, 24));
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_EQ(fast[0].second, 0);
    EXPECT_EQ(fast[1].second, 1);
    EXPECT_EQ(fast[1].swings, 8);
    EXPECT_EQ(fast[1].windowY, 0);
    // The rectangle's pixels flash; the stripes' only swing as their edges pass.
    EXPECT_NEAR(fast[1].flashingShare, 0.25, 0.01);
    EXPECT_GT(fast[1].edgeShare, 0.03);
    EXPECT_TRUE(analyse(madeRun(3, 16, 0, 48, 24)).empty());
    EXPECT_TRUE(analyse(madeRun(4, 24, 18, 32, 24)).empty());
}

// The quarter screen at 2/8, 0/8 taking the sawtooth's luminance, each value for three frames: about two
// cycles a second, so four or five swings a second but eleven runs.
static std::vector<Rgb> madeSawtoothRun(int seconds)
{
    std::vector<float> series = sawtooth(0.6f, 0.22f, 1);
    series.pop_back();
    std::vector<Rgb> frames;
    for (long n = 0; n < seconds * fps; n++) {
        Rgb rgb = madeFrame(n, 0, 0, 0, 0, 0);
        fillRect(rgb, 16, 0, 48, 24, encodeSrgb(series[n / 3 % series.size()]));
        frames.push_back(rgb);
    }
    return frames;
}

TEST(Flash, AnalyserCountsTheStricterReadingBesideItsOwn)
{
    std::vector<FlashSecond> over = analyse(madeSawtoothRun(2));
    ASSERT_FALSE(over.empty());
    for (const FlashSecond &s : over) {
        EXPECT_LE(s.swings, allowedSwings) << "second " << s.second;
        EXPECT_GE(s.runs, 10) << "second " << s.second;
        EXPECT_EQ(s.runWindowX, 2);
        EXPECT_EQ(s.runWindowY, 0);
    }
}

static std::vector<Rgb> reduced(std::vector<Rgb> frames)
{
    startReducedFlashing(width, height);
    for (size_t n = 0; n < frames.size(); n++)
        reduceFlashing(frames[n], n / fps);
    return frames;
}

struct Difference {
    double mean;   // mean absolute difference of the bytes
    double within; // share of the bytes within 8 levels
};

static Difference compare(const Rgb &a, const Rgb &b)
{
    double sum = 0, close = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int d = abs(a[i] - b[i]);
        sum += d;
        close += d <= 8;
    }
    return Difference{sum / a.size(), close / a.size()};
}

// Whether each frame the mode changed shows one picture: the frame before again, or the frame as drawn
// with no byte brighter.
static bool heldOrDimmed(const std::vector<Rgb> &drawn, const std::vector<Rgb> &limited)
{
    for (size_t n = 1; n < drawn.size(); n++) {
        if (limited[n] == limited[n - 1])
            continue;
        for (size_t i = 0; i < drawn[n].size(); i++)
            if (limited[n][i] > drawn[n][i])
                return false;
    }
    return true;
}

TEST(Flash, LimiterHoldsBackTheFourthFlashAndLeavesTheRestAlone)
{
    std::vector<Rgb> flashing = madeRun(4, 16, 0, 48, 24, 3);
    std::vector<Rgb> limited = reduced(flashing);
    EXPECT_TRUE(analyse(limited).empty());
    EXPECT_TRUE(heldOrDimmed(flashing, limited));
    // By the stricter reading too.
    std::vector<Rgb> sawtoothRun = madeSawtoothRun(3), sawtoothLimited = reduced(sawtoothRun);
    EXPECT_TRUE(analyse(sawtoothLimited).empty());
    EXPECT_TRUE(heldOrDimmed(sawtoothRun, sawtoothLimited));
    // Until the window has swung as often as a second allows the frames are the demo's own.
    for (int n = 0; n < 45; n++)
        EXPECT_EQ(compare(limited[n], flashing[n]).mean, 0) << "frame " << n;
    // Frames without a flash, the moving stripes included, pass untouched.
    std::vector<Rgb> calm = madeRun(0, 16, 0, 48, 24);
    std::vector<Rgb> calmLimited = reduced(calm);
    for (size_t n = 0; n < calm.size(); n++)
        ASSERT_EQ(compare(calmLimited[n], calm[n]).mean, 0) << "frame " << n;
}

TEST(Flash, SmallDifferencesInTheFramesMakeSmallDifferencesInTheLimitedOnes)
{
    // Another renderer's frames: a level off here and there, as the page's are against Mesa's.
    std::vector<Rgb> frames = madeRun(4, 16, 0, 48, 24, 3), nudged = frames;
    unsigned seed = 7;
    for (Rgb &frame : nudged)
        for (unsigned char &level : frame) {
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) % 10 == 0)
                level = level == 255 ? 254 : level + 1;
        }
    std::vector<Rgb> limited = reduced(frames), limitedNudged = reduced(nudged);
    for (size_t n = 0; n < frames.size(); n++) {
        Difference d = compare(limited[n], limitedNudged[n]);
        EXPECT_LE(d.mean, 1.0) << "frame " << n;
        EXPECT_GE(d.within, 0.99) << "frame " << n;
    }
}

static const std::string captureTool = GLIM_BUILD_DIR "/glim-capture";
static const std::string capturedData = GLIM_BUILD_DIR "/data";
const int smallWidth = 160, smallHeight = 120;

static std::string frameName(const std::string &dir, long n)
{
    char name[32];
    snprintf(name, sizeof name, "/frame-%06ld.png", n);
    return dir + name;
}

// glim-capture into a fresh directory of the build tree; the directory, or "" when it failed.
static std::string capture(const std::string &name, const std::string &args)
{
    std::string dir = GLIM_BUILD_DIR "/flash-test-" + name;
    std::string command = "rm -rf " + dir + " && " + captureTool + " --data " + capturedData + " --size " +
                          std::to_string(smallWidth) + "x" + std::to_string(smallHeight) + " " + args + " " +
                          dir + "/ >/dev/null 2>&1";
    return system(command.c_str()) == 0 ? dir : "";
}

static std::vector<int> secondsOf(const std::vector<FlashSecond> &over)
{
    std::vector<int> seconds;
    for (const FlashSecond &s : over)
        seconds.push_back(s.second);
    return seconds;
}

// The stretches where the demo flashes, in seconds of the capture; the mode may change frames only there.
// The second begins with the cube tree's first glows (86 to 88 s), which only the stricter reading counts.
static bool insideStretch(double seconds)
{
    return (seconds >= 61 && seconds < 64.5) || (seconds >= 86 && seconds < 93);
}

// The whole demo; the sanitizer build, many times slower, takes the part up to both stretches.
#ifdef __SANITIZE_ADDRESS__
const int capturedSeconds = 95;
#else
const int capturedSeconds = 190;
#endif

// glim-flash reading frames from a pipe, its report kept in a file of the build tree.
struct FlashPipe {
    FILE *pipe;
    std::string report;
};

static FlashPipe startFlashPipe(int w, int h)
{
    FlashPipe flash{nullptr, GLIM_BUILD_DIR "/flash-test-report.txt"};
    std::string command = GLIM_BUILD_DIR "/glim-flash --pipe " + std::to_string(w) + "x" + std::to_string(h) +
                          " --fps " + std::to_string((int)fps) + " >" + flash.report;
    flash.pipe = popen(command.c_str(), "w");
    return flash;
}

// What glim-flash said once its input ended (its status also says whether a second was over).
static std::string finishFlashPipe(FlashPipe &flash)
{
    if (!flash.pipe)
        return "";
    pclose(flash.pipe);
    std::string said;
    if (FILE *file = fopen(flash.report.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, file))
            said += line;
        fclose(file);
    }
    remove(flash.report.c_str());
    return said;
}

// The whole demo drawn once, as glim-capture draws it: each frame analysed as the plain capture writes
// it, and through the limiter as --reduce-flashing writes it, analysed by glim-flash. Beside it the tool's
// own --reduce-flashing over a later span, which must give the same frames.
TEST(Flash, CaptureReducesTheDemosFlashingAndNothingElse)
{
    const int w = smallWidth, h = smallHeight;
    const long laterFrom = 91, frames = capturedSeconds * (long)fps;
    std::string later;
    std::thread laterRun([&] {
        later = capture("later", "--reduce-flashing --from " + std::to_string(laterFrom) + " --to " +
                                     std::to_string(laterFrom + 1));
    });
    bool started = startDemo(capturedData, w, h);
    FlashPipe flash = startFlashPipe(w, h);
    std::vector<Rgb> laterFrames;
    std::vector<FlashSecond> over;
    long changed = 0;
    double largest = 0;
    if (started && flash.pipe) {
        Rgb normal, limited;
        jumpTimeline(0, fps);
        startReducedFlashing(w, h);
        startFlashAnalysis(w, h, fps, 0);
        for (long n = 0; n < frames; n++) {
            drawFrame(n, fps);
            readFrameRgb(w, h, normal);
            analyseFrame(normal.data());
            limited = normal;
            reduceFlashing(limited, frameDemoTime(n, fps) / 1000.0);
            fwrite(limited.data(), 1, limited.size(), flash.pipe);
            if (n >= laterFrom * fps && n < (laterFrom + 1) * fps)
                laterFrames.push_back(limited);
            double mean = compare(normal, limited).mean;
            if (!insideStretch(n / fps)) {
                EXPECT_LE(mean, 0.1) << "frame " << n << " at " << n / fps << " s";
            }
            if (mean > 0.1)
                printf("changed: frame %ld at %.3f s, mean %.2f\n", n, n / fps, mean);
            changed += mean > 0.1;
            largest = mean > largest ? mean : largest;
        }
        over = finishFlashAnalysis();
    }
    std::string limitedReport = finishFlashPipe(flash);
    laterRun.join();
    ASSERT_TRUE(started);
    printf("%ld of %ld frames changed, the largest mean difference %.2f\n", changed, frames, largest);
    EXPECT_GT(changed, 0);
    // Without the mode the fog column (near 62 s of demo time, 63 s of the capture) and the cube tree's glow
    // (90 and 91 s; by the stricter reading 87 and 92 too) flash over the threshold, and nothing else does.
    // At this size the lines weigh a little more than at 640x480, which puts second 62 over the threshold
    // too; so the fog column is any second of its stretch.
    std::vector<int> seconds = secondsOf(over);
    for (int second : seconds)
        EXPECT_TRUE(second == 62 || second == 63 || (second >= 87 && second <= 92)) << "second " << second;
    EXPECT_TRUE(
        std::count(seconds.begin(), seconds.end(), 62) + std::count(seconds.begin(), seconds.end(), 63) > 0);
    EXPECT_TRUE(std::count(seconds.begin(), seconds.end(), 90) &&
                std::count(seconds.begin(), seconds.end(), 91));
    EXPECT_EQ(limitedReport, std::to_string(frames) + " frames: no second over the threshold\n");
    // The tool's span, deep in the second stretch: the capture draws only the limiter's history before it.
    ASSERT_NE(later, "");
    Rgb a;
    int readW, readH;
    for (long n = 0; n < (long)laterFrames.size(); n++) {
        ASSERT_TRUE(readPngRgb(frameName(later, n), a, readW, readH));
        EXPECT_EQ(a, laterFrames[n]) << "frame " << n;
    }
    EXPECT_EQ(laterFrames.size(), (size_t)fps);
    std::string removal = "rm -rf " + later;
    EXPECT_EQ(system(removal.c_str()), 0);
}

TEST(Flash, ReducedFlashingGoesOnlyWithFramesOrVideo)
{
    for (const char *other : {"--bench", "--golden /tmp/x", "--contact-sheet /tmp/x.png", "--icons /tmp/x"}) {
        std::string command = captureTool + " --reduce-flashing " + other + " >/dev/null 2>&1";
        int status = system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << other;
    }
}
