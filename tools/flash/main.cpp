// glim-flash: the flash analyser over a folder of numbered PNG frames (as glim-capture writes them).
#include "flash_analysis.h"

#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

static const char *const usageText =
    "usage: glim-flash [--fps N] [--from S] [--json] DIR\n"
    "  reads DIR/frame-000000.png, frame-000001.png, ... in order and prints each second in which a\n"
    "  quarter-screen window makes more than three flashes within one second (exit status 1), or that\n"
    "  none does (0)\n"
    "  --fps N    the frames' rate (default 60)\n"
    "  --from S   the time of the first frame in seconds (default 0)\n"
    "  --json     the seconds as JSON\n";

const int badUse = 2;

static bool readPng(const std::string &path, std::vector<unsigned char> &rgb, int &width, int &height)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    width = (int)image.width;
    height = (int)image.height;
    rgb.resize(PNG_IMAGE_SIZE(image));
    bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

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
            printf("%s{\"second\": %d, \"swings\": %d, \"window\": [%d, %d], \"flashing\": %.4f, "
                   "\"edges\": %.4f}",
                   i ? ", " : "", s.second, s.swings, s.windowX, s.windowY, s.flashingShare, s.edgeShare);
        }
        printf("]}\n");
        return;
    }
    for (const FlashSecond &s : seconds)
        printf("second %d: %d swings within one second in the window at %d/8, %d/8; %.1f %% of the "
               "pixels flash, %.1f %% more only swing as edges move over them\n",
               s.second, s.swings, s.windowX, s.windowY, s.flashingShare * 100, s.edgeShare * 100);
    if (seconds.empty())
        printf("%ld frames: no second over the threshold\n", frames);
    else
        printf("%ld frames: %zu seconds over the threshold\n", frames, seconds.size());
}

int main(int argc, char **argv)
{
    double fps = 60, from = 0;
    bool json = false;
    std::string dir;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(usageText, stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if ((arg == "--fps" || arg == "--from") && i + 1 < argc) {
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
    if (dir.empty()) {
        fprintf(stderr, "glim-flash: no frame folder given\n%s", usageText);
        return badUse;
    }
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    long frames = 0;
    for (;; frames++) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%06ld.png", frames);
        int w, h;
        if (!readPng(dir + name, rgb, w, h))
            break;
        if (frames == 0) {
            width = w;
            height = h;
            startFlashAnalysis(width, height, fps, from);
        } else if (w != width || h != height) {
            fprintf(stderr, "glim-flash: %s%s is %dx%d, the frames before it %dx%d\n", dir.c_str(), name, w,
                    h, width, height);
            return badUse;
        }
        analyseFrame(rgb.data());
    }
    if (frames == 0) {
        fprintf(stderr, "glim-flash: no %s/frame-000000.png to read\n", dir.c_str());
        return badUse;
    }
    std::vector<FlashSecond> seconds = finishFlashAnalysis();
    printSeconds(seconds, frames, json);
    return seconds.empty() ? 0 : 1;
}
