// glim-capture's command line, checked whole before anything is rendered.
#include "options.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Turns the argument list into a CaptureOptions in two stages. A loop first takes the arguments in
// whatever order they come, checks each value by itself and notes which kinds of output were asked
// for. Only then are the combinations checked and the mode chosen, from those notes or else from
// the output's name. The checks on jobs and even sides come last because they need the final mode
// and size. The first failure ends the parse with a message, and options may then be half filled.
const char *const usageText =
    "usage: glim-capture [options] OUTDIR          numbered PNG frames and music.wav\n"
    "       glim-capture [options] OUT.mp4|.mkv|.webm  a video with its music (needs ffmpeg)\n"
    "       glim-capture --bench [--json] [options]   frame times per section of the timeline\n"
    "       glim-capture --bench --jobs N [--from S --to S]  capture times: the range as PNGs and MP4 in\n"
    "                                                 one process and in N, the whole demo for the sites\n"
    "       glim-capture --golden DIR [--full]        the test's reference frames (640x480 at 10 fps, kept\n"
    "                                                 160x120, or whole with --full; --size and --fps do\n"
    "                                                 not apply)\n"
    "       glim-capture --contact-sheet OUT.png      one picture of every scene\n"
    "       glim-capture --icons DIR                  the menu icon, DIR/NxN.png for N = 16 to 512\n"
    "options:\n"
    "  --data DIR     the data files (default ./data, else the installed ones)\n"
    "  --fps N        frames per second of wall time (default 60)\n"
    "  --from S       first second written (default 0; earlier frames are not drawn, only\n"
    "                 their state is set)\n"
    "  --to S         the capture ends before this second (default 190)\n"
    "  --size WxH     frame size (default 640x480)\n"
    "  --rate HZ      music mixing frequency, 22050 to 48000 (default 22050, as the demo mixes)\n"
    "  --reduce-flashing  frames or video with the flashing limited to three flashes a second (the\n"
    "                 frames before --from are drawn too, for the limiter's history)\n"
    "  --video 1080|2160  a video for the video sites: 1440x1080 or 2880x2160 at 60 fps, H.264 with AAC\n"
    "                 (.mp4) or VP9 with Opus (.webm), the music mixed at 48000 Hz to -14 LUFS\n"
    "  --jobs N       N processes draw chunks of the range at once, each with its share of the cores\n"
    "                 (default 1)\n";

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

static bool endsWith(const std::string &text, const char *suffix)
{
    size_t n = strlen(suffix);
    // The strict comparison keeps the subtraction from wrapping and refuses a bare suffix, so a
    // file called just .mp4 is no video. Case counts: OUT.MP4 is taken for a frame directory.
    return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

bool isVideoName(const std::string &name)
{
    return endsWith(name, ".mp4") || endsWith(name, ".mkv") || endsWith(name, ".webm");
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
    // The values follow the order of the struct's members; the members after full keep the
    // defaults given in the struct. The mode here is only a placeholder until the second stage.
    options = CaptureOptions{captureFrames, "", "", 60, 0, 190, 640, 480, demoMixRate, false, false};
    // shapeGiven records that --size, --fps or --rate was typed, which the values cannot show when
    // they equal the defaults.
    bool bench = false, golden = false, sheet = false, icons = false, shapeGiven = false;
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
        // A lone "-" counts as an output, but a longer name starting with a dash is read as an
        // option and needs "./" in front.
        if (arg.size() < 2 || arg[0] != '-') {
            if (!options.output.empty() || golden || sheet || icons) {
                error = "more than one output given: " + options.output + " and " + arg;
                return false;
            }
            options.output = arg;
            continue;
        }
        // Every option handled below takes a value. An unknown option in last place also ends
        // here, hence the double wording.
        if (!hasValue) {
            error = "unknown option or missing value: " + arg;
            return false;
        }
        // Steps over the value, so that it is never read as an argument of its own, even when it
        // starts with a dash.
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
            // The floor test refuses 2.5 but lets 4 and 4.0 through, so the cast below loses
            // nothing.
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
        } else if (arg == "--golden" || arg == "--contact-sheet" || arg == "--icons") {
            if (!options.output.empty()) {
                error = "more than one output given: " + options.output + " and " + value;
                return false;
            }
            (arg == "--golden" ? golden : arg == "--icons" ? icons : sheet) = true;
            options.output = value;
        } else {
            error = "unknown option: " + arg;
            return false;
        }
    }
    // The flags add up as integers, so two different ones give 2 and fail, while the same one
    // given twice still counts once.
    if (bench + golden + sheet + icons > 1) {
        error = "--bench, --golden, --contact-sheet and --icons exclude each other";
        return false;
    }
    if (options.reduceFlashing && (bench || golden || sheet || icons)) {
        error = "--reduce-flashing goes with a frame directory or a video";
        return false;
    }
    // Checked after the loop because either bound may come first or be left at its default: --from
    // 200 alone fails against the default end of 190.
    if (options.toSec <= options.fromSec) {
        error = "--to must come after --from";
        return false;
    }
    // The bench leaves early because the checks below demand an output, which it must not have.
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
    // The output's name decides only when no flag did, so --golden out.mp4 still means a
    // directory.
    if (golden)
        options.mode = captureGolden;
    else if (sheet)
        options.mode = captureContactSheet;
    else if (icons)
        options.mode = captureIcons;
    else
        options.mode = isVideoName(options.output) ? captureVideo : captureFrames;
    if (options.siteLines) {
        if (options.mode != captureVideo || endsWith(options.output, ".mkv")) {
            error = "--video makes an .mp4 or a .webm file, not " + options.output;
            return false;
        }
        if (shapeGiven) {
            error = "--video sets the size, the frame rate and the mixing rate itself";
            return false;
        }
        // Multiplying first keeps the integer division exact: 1080 * 4 / 3 is 1440, and 2160 gives
        // 2880.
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
