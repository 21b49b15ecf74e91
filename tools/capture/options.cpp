// glim-capture's command line, checked whole before anything is rendered.
#include "options.h"

#include "containers.h"
#include "timeline/chapters.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

const char *const usageText =
    "usage: glim-capture [options] DIR/             numbered PNG frames and music.wav in the folder DIR\n"
    "       glim-capture [options] --frames DIR     the same, DIR named as it is\n"
    "       glim-capture [options] OUT.mp4|.mkv|.webm  a video with its music (needs ffmpeg)\n"
    "       glim-capture --bench [--json] [options]   frame times per section of the timeline\n"
    "       glim-capture --bench --jobs N [--from S --to S]  capture times: the range as PNGs and MP4 in\n"
    "                                                 one process and in N, the whole demo for the sites\n"
    "       glim-capture --golden DIR [--full]        the test's reference frames (640x480 at 10 fps, kept\n"
    "                                                 160x120, or whole with --full; --size and --fps do\n"
    "                                                 not apply)\n"
    "       glim-capture --contact-sheet OUT.png      one picture of sixteen moments, each with its time\n"
    "       glim-capture --icons DIR                  the menu icon, DIR/NxN.png for N = 16 to 512\n"
    "A name ending in .mp4, .mkv or .webm (in any case) is a video; a name ending in / or a folder that\n"
    "exists is a folder of frames; any other name is refused. An existing video, contact sheet or folder\n"
    "holding files is refused unless --overwrite is given.\n"
    "options:\n"
    "  --data DIR     the data files (default ./data, else data/ beside the program, as a build\n"
    "                 makes it, else the installed ones)\n"
    "  --fps N        frames per second of wall time, 1 to 1000 (default 60)\n"
    "  --from S       first second written, 0 to 3600 (default 0); the frames before it are jumped\n"
    "                 over, not drawn: the timeline is set to the state they would leave\n"
    "  --to S         the capture ends before this second, 0 to 3600 (default %d, the whole run)\n"
    "  --size WxH     frame size, each side 1 to 8192 (default 640x480); a frame not of 4:3 holds the\n"
    "                 4:3 picture with black bars at its sides or above and below\n"
    "  --stretch      the picture stretched to the frame's shape instead of bars\n"
    "  --data-images  text and slider images from the data files, enlarged, as the web page draws\n"
    "                 them at other sizes (by default they are made at the size drawn)\n"
    "  --rate HZ      music mixing frequency, 22050 to 48000 (default 22050, as the demo mixes)\n"
    "  --reduce-flashing  frames or video with the flashing limited to three flashes a second (the\n"
    "                 4 s before --from are drawn too, for the limiter's history)\n"
    "  --video 1080|2160  a video for the video sites: 1440x1080 or 2880x2160 at 60 fps, H.264 with AAC\n"
    "                 (.mp4) or VP9 with Opus (.webm), the music mixed at 48000 Hz to -14 LUFS\n"
    "  --jobs N       N processes, 1 to 64, draw chunks of the range at once, each with its share of\n"
    "                 the cores (default 1)\n"
    "  --overwrite    replace an existing video or contact sheet, or the capture in a frame folder\n"
    "  --allow-silence  a capture whose module is missing or cannot be played gets a silent sound\n"
    "                 track (without it such a capture is refused)\n"
    "examples, from the project's folder after a build in build/:\n"
    "  build/glim-capture --video 1080 --jobs 6 demo.mp4   the whole demo for a video site: about\n"
    "                                                      3 minutes on 6 cores, a file of about 180 MB\n"
    "  build/glim-capture --fps 30 --from 48 --to 54 grid/  six seconds as PNG frames\n"
    "  build/glim-capture --contact-sheet sheet.png        a picture of the demo's scenes\n";

// The ranges are also spelled out in the error messages below, so a limit changed here must be
// changed there too.
const double maxSeconds = 3600; // an hour of frames is far past the last window
const int maxSide = 8192;
// Both the default rate and the lowest that --rate takes.
const int demoMixRate = 22050;
const int maxMixRate = 48000;
const int maxJobs = 64;
const int siteMixRate = 48000;
const double siteFps = 60;

static bool isDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The output's kind from its name: a video by its extension, a folder when asked for (--frames, a
// trailing slash, or a folder that is there), else nothing the tool takes.
static bool pickOutputKind(CaptureOptions &options, bool framesAsked, std::string &error)
{
    std::string &name = options.output;
    bool slash = name.size() > 1 && name.back() == '/';
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (framesAsked || slash || name == "/") {
        options.mode = captureFrames;
        return true;
    }
    if (containerOf(name) != notAVideo) {
        options.mode = captureVideo;
        return true;
    }
    if (isDirectory(name)) {
        options.mode = captureFrames;
        return true;
    }
    error = "cannot tell what to write to " + name + ": a video is named " + videoExtensions +
            ", a folder of frames ends in / (or is given with --frames)";
    return false;
}

// The whole text must be a number: "60x" stops at the x and fails, and an empty text leaves end
// where it began. strtod also reads "inf" and "nan", which isfinite turns away. value is
// overwritten even on failure, so callers must not use it then.
static bool parseNumber(const char *text, double low, double high, double &value)
{
    char *end = nullptr;
    value = strtod(text, &end);
    return end != text && *end == '\0' && isfinite(value) && value >= low && value <= high;
}

// For "640x480" the first strtol stops at the x and the second starts just after it. A number too
// large for a long is clamped by strtol and so still fails the maxSide test. width and height
// change only when both sides are good.
static bool parseSize(const char *text, int &width, int &height)
{
    char *end = nullptr;
    long w = strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char *rest = end + 1;
    long h = strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w < 1 || h < 1 || w > maxSide || h > maxSide)
        return false;
    width = (int)w;
    height = (int)h;
    return true;
}

bool parseOptions(int argc, char **argv, CaptureOptions &options, std::string &error)
{
    options =
        CaptureOptions{captureFrames, "", "", 60, 0, wholeRunSeconds, 640, 480, demoMixRate, false, false};
    bool bench = false, golden = false, sheet = false, icons = false, shapeGiven = false;
    bool framesAsked = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        const char *value = hasValue ? argv[i + 1] : "";
        double number = 0;
        if (arg == "--bench") {
            bench = true;
            continue;
        }
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (arg == "--full") {
            options.full = true;
            continue;
        }
        if (arg == "--reduce-flashing") {
            options.reduceFlashing = true;
            continue;
        }
        if (arg == "--overwrite" || arg == "--stretch" || arg == "--allow-silence" ||
            arg == "--data-images") {
            (arg == "--overwrite"     ? options.overwrite
             : arg == "--stretch"     ? options.stretch
             : arg == "--data-images" ? options.dataImages
                                      : options.allowSilence) = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            if (!options.output.empty() || golden || sheet || icons || framesAsked) {
                error = "more than one output given: " + options.output + " and " + arg;
                return false;
            }
            options.output = arg;
            continue;
        }
        if (!hasValue) {
            error = "unknown option or missing value: " + arg;
            return false;
        }
        i++;
        if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--fps") {
            shapeGiven = true;
            if (!parseNumber(value, 1, 1000, options.fps)) {
                error = std::string("--fps wants a number from 1 to 1000, not ") + value;
                return false;
            }
        } else if (arg == "--from" || arg == "--to") {
            if (!parseNumber(value, 0, maxSeconds, number)) {
                error = arg + " wants seconds from 0 to 3600, not " + value;
                return false;
            }
            (arg == "--from" ? options.fromSec : options.toSec) = number;
        } else if (arg == "--video") {
            if (strcmp(value, "1080") != 0 && strcmp(value, "2160") != 0) {
                error = std::string("--video wants 1080 or 2160, not ") + value;
                return false;
            }
            options.siteLines = atoi(value);
        } else if (arg == "--jobs") {
            if (!parseNumber(value, 1, maxJobs, number) || number != floor(number)) {
                error = std::string("--jobs wants a whole number from 1 to 64, not ") + value;
                return false;
            }
            options.jobs = (int)number;
        } else if (arg == "--size") {
            shapeGiven = true;
            if (!parseSize(value, options.width, options.height)) {
                error = std::string("--size wants WIDTHxHEIGHT, each from 1 to 8192, not ") + value;
                return false;
            }
        } else if (arg == "--rate") {
            shapeGiven = true;
            if (!parseNumber(value, demoMixRate, maxMixRate, number) || number != floor(number)) {
                error = std::string("--rate wants a whole number of Hz from 22050 to 48000, not ") + value;
                return false;
            }
            options.mixRate = (int)number;
        } else if (arg == "--golden" || arg == "--contact-sheet" || arg == "--icons" || arg == "--frames") {
            if (!options.output.empty()) {
                error = "more than one output given: " + options.output + " and " + value;
                return false;
            }
            (arg == "--golden"   ? golden
             : arg == "--icons"  ? icons
             : arg == "--frames" ? framesAsked
                                 : sheet) = true;
            options.output = value;
        } else {
            error = "unknown option: " + arg;
            return false;
        }
    }
    if (bench + golden + sheet + icons + framesAsked > 1) {
        error = "--bench, --frames, --golden, --contact-sheet and --icons exclude each other";
        return false;
    }
    if (options.reduceFlashing && (bench || golden || sheet || icons)) {
        error = "--reduce-flashing goes with a frame directory or a video";
        return false;
    }
    if (options.toSec <= options.fromSec) {
        error = "--to must come after --from";
        return false;
    }
    if (bench) {
        options.mode = captureBench;
        if (options.siteLines) {
            error = "--bench with --jobs makes its own videos for the sites; drop --video";
            return false;
        }
        if (!options.output.empty()) {
            error = "--bench writes nothing; drop the output " + options.output;
            return false;
        }
        return true;
    }
    if (options.json) {
        error = "--json goes with --bench";
        return false;
    }
    if (options.full && !golden) {
        error = "--full goes with --golden";
        return false;
    }
    if (options.output.empty()) {
        error = "no output given";
        return false;
    }
    if (golden)
        options.mode = captureGolden;
    else if (sheet)
        options.mode = captureContactSheet;
    else if (icons)
        options.mode = captureIcons;
    else if (!pickOutputKind(options, framesAsked, error))
        return false;
    if (options.siteLines) {
        if (options.mode != captureVideo || containerOf(options.output) == matroskaFile) {
            error = "--video makes an .mp4 or a .webm file, not " + options.output;
            return false;
        }
        if (shapeGiven) {
            error = "--video sets the size, the frame rate and the mixing rate itself";
            return false;
        }
        options.width = options.siteLines * 4 / 3;
        options.height = options.siteLines;
        options.fps = siteFps;
        options.mixRate = siteMixRate;
    }
    if (options.jobs > 1 && options.mode != captureVideo && options.mode != captureFrames) {
        error = "--jobs goes with a video or a directory of frames";
        return false;
    }
    if (options.mode == captureVideo && (options.width % 2 || options.height % 2)) {
        error = "a video needs an even width and height";
        return false;
    }
    return true;
}
