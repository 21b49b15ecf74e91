// The demo drawn without a window: its images, its fixed GL state, its assets, then one frame at a time.
#include "demo_frames.h"

#include "assets/data_files.h"
#include "assets/prepare.h"
#include "shell/clock.h"
#include "shell/frame_times.h"
#include "shell/gl_state.h"
#include "shell/offscreen.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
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
    std::string program(exe);
    std::string installed = program.substr(0, program.rfind('/') + 1) + GLIM_DATA_BESIDE_PROGRAM;
    return isDirectory(installed) ? installed : here;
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
            error = "the data directory lacks " + path;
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

static double nowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec * 1e-6;
}

bool startDemo(const std::string &dataDir, int width, int height)
{
    double start = nowMs();
    loadImages(dataDir);
    double loaded = nowMs();
    if (!createOffscreenContext(width, height))
        return false;
    setFixedGlState(width, height);
    double madeContext = nowMs();
    prepareAssets();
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

void readFrameRgb(int width, int height, std::vector<unsigned char> &pixels)
{
    size_t rowBytes = (size_t)width * 3;
    pixels.resize(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL reads the bottom row first; pictures and videos start at the top.
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < height / 2; y++) {
        unsigned char *top = &pixels[y * rowBytes];
        unsigned char *bottom = &pixels[(height - 1 - y) * rowBytes];
        memcpy(row.data(), top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, row.data(), rowBytes);
    }
}
