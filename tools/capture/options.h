// glim-capture's command line: what to capture, how, and where to.
#pragma once

#include <string>

enum CaptureMode {
    captureFrames,
    captureVideo,
    captureBench,
    captureGolden,
    captureContactSheet,
    captureIcons
};

struct CaptureOptions {
    CaptureMode mode;
    std::string output;  // frame folder (no trailing slash), video file, golden or icon folder, or sheet
    std::string dataDir; // holds the six images and the module; empty when --data was not given
    double fps;
    double fromSec; // frames before it are not drawn: the timeline jumps to it
    double toSec;   // the capture ends before it
    int width;
    int height;
    int mixRate; // mixing frequency of the music, in Hz
    bool json;   // the bench figures as JSON
    bool full;   // the golden frames at their full 640 x 480
    // Frames and videos with the flashing limited; the frames before --from are drawn for the history.
    bool reduceFlashing = false;
    // 1080 or 2160: a video made for the video sites, 1440x1080 or 2880x2160 at 60 fps; 0 otherwise.
    int siteLines = 0;
    int jobs = 1;            // processes drawing chunks of the range at once
    bool overwrite = false;  // an existing video, sheet or frame folder's capture is replaced
    bool dataImages = false; // text and slider images from the data files at any size, as the page draws them
    bool stretch = false;    // a frame of another shape than 4:3 gets the picture stretched, not bars
    bool allowSilence = false; // a module that cannot be played gives a silent track, not a refusal
};

// Fills options from the command line; false with a message in error for anything it cannot accept.
bool parseOptions(int argc, char **argv, CaptureOptions &options, std::string &error);
// The help, a printf format of one argument: the whole run's seconds, the default end.
extern const char *const usageText;
