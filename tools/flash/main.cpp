// glim-flash: the flash analyser over a folder of numbered PNG frames (as glim-capture writes them).
#include "flash_analysis.h"
#include "png_frames.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

static const char *const usageText =
    "usage: glim-flash [--fps N] [--from S] [--json] DIR\n"
    "       glim-flash [--fps N] [--from S] [--json] --pipe WxH\n"
    "  reads DIR/frame-000000.png, frame-000001.png, ... (or frames of W x H RGB bytes, top row first,\n"
    "  from standard input) in order and prints each second in which a quarter-screen window makes\n"
    "  more than six transitions within one second (exit status 1), or that none does (0), by two\n"
    "  readings: swings (a change of 0.1 between turning points that turn back by 0.1) and runs (each\n"
    "  run of 0.1 in one direction, however little the direction turned back before it)\n"
    "  --fps N    the frames' rate (default 60)\n"
    "  --from S   the time of the first frame in seconds (default 0)\n"
    "  --json     the seconds as JSON\n";

const int badUse = 2;
const int maxSide = 8192;

static double fps = 60, from = 0; // the frames' rate and the time of the first

// Accepts a finite number within the inclusive range and nothing after it, so "60x" fails because
// end stops at the x. The value is overwritten even on failure, so a caller must not go on with it
// then.
static bool parseNumber(const char *text, double low, double high, double &value)
{
    char *end = nullptr;
    value = strtod(text, &end);
    return end != text && *end == '\0' && isfinite(value) && value >= low && value <= high;
}

static void printSeconds(const std::vector<FlashSecond> &seconds, long frames, bool json)
{
    if (json) {
        printf("{\"frames\": %ld, \"seconds\": [", frames);
        for (size_t i = 0; i < seconds.size(); i++) {
            const FlashSecond &s = seconds[i];
            printf("%s{\"second\": %d, \"swings\": %d, \"window\": [%d, %d], \"runs\": %d, "
                   "\"runWindow\": [%d, %d], \"flashing\": %.4f, \"edges\": %.4f}",
                   i ? ", " : "", s.second, s.swings, s.windowX, s.windowY, s.runs, s.runWindowX,
                   s.runWindowY, s.flashingShare, s.edgeShare);
        }
        printf("]}\n");
        return;
    }
    for (const FlashSecond &s : seconds)
        printf("second %d: %d swings within one second in the window at %d/8, %d/8, %d runs in the one at "
               "%d/8, %d/8; %.1f %% of the pixels flash, %.1f %% more only swing as edges move over them\n",
               s.second, s.swings, s.windowX, s.windowY, s.runs, s.runWindowX, s.runWindowY,
               s.flashingShare * 100, s.edgeShare * 100);
    if (seconds.empty())
        printf("%ld frames: no second over the threshold\n", frames);
    else
        printf("%ld frames: %zu seconds over the threshold\n", frames, seconds.size());
}

// The numbered frames of a folder; the count read, or -1 when one differs in size from the first.
static long readFolder(const std::string &dir)
{
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    long frames = 0;
    for (;; frames++) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%06ld.png", frames);
        int w, h;
        // The first number that cannot be read ends the run, so a gap in the numbering hides the
        // frames behind it. With frames 0 to 2 present and 3 absent, the count is 3.
        if (!readPngRgb(dir + name, rgb, w, h))
            return frames;
        // The size is known only once the first frame is decoded, so the analysis starts here; its
        // per-pixel state is laid out for that size and every later frame has to match it.
        if (frames == 0) {
            width = w;
            height = h;
            startFlashAnalysis(width, height, fps, from);
        } else if (w != width || h != height) {
            fprintf(stderr, "glim-flash: %s%s is %dx%d, the frames before it %dx%d\n", dir.c_str(), name, w,
                    h, width, height);
            return -1;
        }
        analyseFrame(rgb.data());
    }
}

// The frames of a pipe, each width x height x 3 bytes; the count read.
static long readPipe(int width, int height)
{
    // One frame's buffer, reused for each read. Widening to size_t first keeps the product out of
    // int arithmetic.
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    long frames = 0;
    startFlashAnalysis(width, height, fps, from);
    // Only whole frames count: a short read, at the end of the stream or within a frame, ends the
    // loop and its bytes are dropped.
    while (fread(rgb.data(), 1, rgb.size(), stdin) == rgb.size()) {
        analyseFrame(rgb.data());
        frames++;
    }
    return frames;
}

static bool parseSize(const char *text, int &width, int &height)
{
    // The extra %c catches trailing text: "640x480" converts two items and passes, "640x480p"
    // converts three and is refused.
    char tail = 0;
    return sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= maxSide && height <= maxSide;
}

int main(int argc, char **argv)
{
    bool json = false;
    int pipeWidth = 0, pipeHeight = 0;
    std::string dir;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(usageText, stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--pipe" && i + 1 < argc) {
            // Steps i past the option's value. An option given last, without a value, fails the i
            // + 1 test and ends up in the final branch as unusable.
            if (!parseSize(argv[++i], pipeWidth, pipeHeight)) {
                fprintf(stderr, "glim-flash: --pipe wants WIDTHxHEIGHT, not %s\n%s", argv[i], usageText);
                return badUse;
            }
        } else if ((arg == "--fps" || arg == "--from") && i + 1 < argc) {
            // Bound to the shared variable itself, so parsing stores the option directly; fps
            // takes 1 to 1000, from takes 0 to 3600.
            double &value = arg == "--fps" ? fps : from;
            if (!parseNumber(argv[++i], arg == "--fps" ? 1 : 0, arg == "--fps" ? 1000 : 3600, value)) {
                fprintf(stderr, "glim-flash: %s wants a number, not %s\n%s", arg.c_str(), argv[i], usageText);
                return badUse;
            }
        } else if (arg[0] != '-' && dir.empty()) {
            dir = arg;
        } else {
            fprintf(stderr, "glim-flash: cannot use %s\n%s", arg.c_str(), usageText);
            return badUse;
        }
    }
    // True when both sources are given or neither is, as pipeWidth stays 0 without --pipe; exactly
    // one must be chosen.
    if (dir.empty() == !pipeWidth) {
        fprintf(stderr, "glim-flash: give a frame folder or --pipe\n%s", usageText);
        return badUse;
    }
    long frames = pipeWidth ? readPipe(pipeWidth, pipeHeight) : readFolder(dir);
    // Leaves before finishFlashAnalysis, since an empty folder never started an analysis. A count
    // of -1 has already printed its own message, so only 0 needs one here.
    if (frames <= 0) {
        if (frames == 0)
            fprintf(stderr, "glim-flash: no frame to read\n");
        return badUse;
    }
    std::vector<FlashSecond> seconds = finishFlashAnalysis();
    printSeconds(seconds, frames, json);
    return seconds.empty() ? 0 : 1;
}
