// The demo drawn without a window: its images, its fixed GL state, its assets, then one frame at a time.
#include "demo_frames.h"

#include "assets/data_files.h"
#include "assets/prepare.h"
#include "desktop/offscreen.h"
#include "frame/clock.h"
#include "frame/frame_times.h"
#include "frame/gl_state.h"
#include "sharp_images.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <algorithm>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char *const imageNames[1 + sliderImageCount] = {
    "font.raw", "slider1.raw", "slider2.raw", "slider3.raw", "slider4.raw", "slider5.raw",
};

static bool isDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string defaultDataDir()
{
    const std::string here = "data";
    if (isDirectory(here))
        return here;
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return here;
    exe[length] = '\0';
    std::string programDir(exe, strrchr(exe, '/') + 1);
    // A build keeps the data in data/ beside the tool; an installed tool has it under share/.
    for (const char *beside : {"data", GLIM_DATA_BESIDE_PROGRAM})
        if (isDirectory(programDir + beside))
            return programDir + beside;
    return here;
}

bool checkDataDir(const std::string &dir, std::string &error)
{
    if (!isDirectory(dir)) {
        error = "no data directory " + dir + " (make one with glim-data, or name it with --data DIR)";
        return false;
    }
    for (const char *name : imageNames) {
        std::string path = dir + "/" + name;
        if (access(path.c_str(), R_OK) != 0) {
            error = std::string("no ") + name + " in the data directory " + dir +
                    " (glim-data makes the data files; --data DIR names another directory)";
            return false;
        }
    }
    return true;
}

static void loadImages(const std::string &dataDir)
{
    // In the demo's order: the font first, then the five sprite images.
    loadDataFile((dataDir + "/" + imageNames[0]).c_str(), fontPixels, sizeof fontPixels);
    for (int i = 0; i < sliderImageCount; i++)
        loadDataFile((dataDir + "/" + imageNames[1 + i]).c_str(), sliderPixels[i], sizeof sliderPixels[i]);
}

void startDemoWithoutGl(const std::string &dataDir)
{
    loadImages(dataDir);
    prepareAssets();
}

StartupTimes demoStartup;

// At the demo's own size the frames are its window's exactly. At any other size the picture is drawn at
// twice its width and height with lines as wide as the drawn height / 480, then each 2x2 block averaged:
// the outlines keep their weight against the picture and their edges are smoothed. A frame of another
// shape than 4:3 holds the largest 4:3 picture that fits, centred between black bars, unless stretched.
const int demoWidth = 640, demoHeight = 480;
const int supersampling = 2;
static int drawScale = 1;
static bool stretchPicture = false;
static bool imagesAtDrawnSize = true;
static int frameWidth = demoWidth, pictureWidth = demoWidth, pictureHeight = demoHeight;
static int pictureLeft = 0, pictureTop = 0;
static std::vector<unsigned char> drawnPixels;

void stretchPictureToFrame(bool stretch)
{
    stretchPicture = stretch;
}

void makeImagesAtDrawnSize(bool atSize)
{
    imagesAtDrawnSize = atSize;
}

static void placePicture(int width, int height)
{
    frameWidth = pictureWidth = width;
    pictureHeight = height;
    if (!stretchPicture && (long)width * demoHeight > (long)height * demoWidth)
        pictureWidth = std::max(1, (int)(((long)height * demoWidth * 2 + demoHeight) / (2 * demoHeight)));
    else if (!stretchPicture && (long)width * demoHeight < (long)height * demoWidth)
        pictureHeight = std::max(1, (int)(((long)width * demoHeight * 2 + demoWidth) / (2 * demoWidth)));
    pictureLeft = (width - pictureWidth) / 2;
    pictureTop = (height - pictureHeight) / 2;
}

static double nowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec * 1e-6;
}

bool startDemo(const std::string &dataDir, int width, int height)
{
    placePicture(width, height);
    bool demoSize = pictureWidth == demoWidth && pictureHeight == demoHeight;
    return startDemoDrawnLarger(dataDir, width, height, demoSize ? 1 : supersampling);
}

bool startDemoDrawnLarger(const std::string &dataDir, int width, int height, int scale)
{
    double start = nowMs();
    loadImages(dataDir);
    double loaded = nowMs();
    drawScale = scale;
    placePicture(width, height);
    int drawnWidth = pictureWidth * scale, drawnHeight = pictureHeight * scale;
    if (!createOffscreenContext(drawnWidth, drawnHeight))
        return false;
    setFixedGlState(drawnWidth, drawnHeight);
    // The demo never sets the line width, so this one holds for every frame.
    if (scale > 1)
        glLineWidth((float)drawnHeight / demoHeight);
    double madeContext = nowMs();
    prepareAssets();
    // A picture drawn larger than the demo's gets its text and sprites at the size they are drawn.
    if (imagesAtDrawnSize && imageMagnification(drawnHeight) > 1)
        uploadSharpImages(imageMagnification(drawnHeight));
    // The uploads are queued; the figure counts them done.
    glFinish();
    double prepared = nowMs();
    demoStartup = StartupTimes{loaded - start, madeContext - loaded, prepared - madeContext};
    return true;
}

void drawFrame(long n, double fps)
{
    setDemoTime(frameDemoTime(n, fps));
    renderTimeline();
}

// The drawn pixels are read as BGRA, the renderer's own layout, which it copies out at half the time RGB
// takes to pack (8 against 17 ms at 2880x2160): the drawing thread waits that much less a frame.
const int drawnBytes = 4;
const int red = 2, green = 1, blue = 0; // byte offsets in a BGRA pixel

// Each scale x scale block of the drawn rows (bottom row first) to one RGB pixel of the frame (top row
// first, rows of frameRow bytes), rounded to nearest.
static void shrinkFlipped(const unsigned char *drawn, int width, int height, int scale, unsigned char *frame,
                          size_t frameRow)
{
    static const int channels[3] = {red, green, blue};
    size_t drawnRow = (size_t)width * scale * drawnBytes;
    int count = scale * scale;
    if (scale == 1) {
        for (int y = 0; y < height; y++) {
            const unsigned char *row = drawn + (size_t)(height - 1 - y) * drawnRow;
            unsigned char *out = frame + (size_t)y * frameRow;
            for (int x = 0; x < width; x++)
                for (int c = 0; c < 3; c++)
                    out[x * 3 + c] = row[x * drawnBytes + channels[c]];
        }
        return;
    }
    // The capture's own scale, in a loop of fixed shape that the compiler vectorises: a third of the
    // general loop's time, which at 1080p is a tenth of a site capture's.
    if (scale == 2) {
        for (int y = 0; y < height; y++) {
            const unsigned char *top = drawn + (size_t)(height - 1 - y) * 2 * drawnRow,
                                *bottom = top + drawnRow;
            unsigned char *out = frame + (size_t)y * frameRow;
            for (int x = 0; x < width; x++) {
                const unsigned char *a = top + x * 2 * drawnBytes, *b = bottom + x * 2 * drawnBytes;
                for (int c = 0; c < 3; c++) {
                    int k = channels[c];
                    out[x * 3 + c] =
                        (unsigned char)((a[k] + a[k + drawnBytes] + b[k] + b[k + drawnBytes] + 2) >> 2);
                }
            }
        }
        return;
    }
    for (int y = 0; y < height; y++) {
        const unsigned char *block = drawn + (size_t)(height - 1 - y) * scale * drawnRow;
        unsigned char *out = frame + (size_t)y * frameRow;
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++)
                        sum += block[dy * drawnRow + (size_t)(x * scale + dx) * drawnBytes + channels[c]];
                out[x * 3 + c] = (unsigned char)((sum + count / 2) / count);
            }
    }
}

void readDrawnPixels(int, int, std::vector<unsigned char> &drawn)
{
    int drawnWidth = pictureWidth * drawScale, drawnHeight = pictureHeight * drawScale;
    drawn.resize((size_t)drawnWidth * drawnHeight * drawnBytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, drawnWidth, drawnHeight, GL_BGRA, GL_UNSIGNED_BYTE, drawn.data());
}

void finishDrawnPixels(const std::vector<unsigned char> &drawn, int width, int height,
                       std::vector<unsigned char> &rgb)
{
    rgb.resize((size_t)width * height * 3);
    if (pictureWidth != width || pictureHeight != height)
        std::fill(rgb.begin(), rgb.end(), 0);
    size_t row = (size_t)width * 3;
    shrinkFlipped(drawn.data(), pictureWidth, pictureHeight, drawScale,
                  rgb.data() + pictureTop * row + (size_t)pictureLeft * 3, row);
}

void readFrameRgb(int width, int height, std::vector<unsigned char> &pixels)
{
    readDrawnPixels(width, height, drawnPixels);
    finishDrawnPixels(drawnPixels, width, height, pixels);
}
