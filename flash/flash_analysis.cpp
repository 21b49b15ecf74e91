// The flash analyser. Windows: each window's mean luminance goes through the swing tracker, and a second
// is over the threshold when some window made more swings than allowed within one second ending in it;
// the runs of the stricter reading are counted beside them in the same way.
// Pixels: each pixel's own luminance goes through the tracker too; a pixel's swing whose new value was
// already beside it in the last frame is an edge moving over it, not a flash, and the two are counted
// apart, per whole second.
#include "flash_analysis.h"

#include "flash_reading.h"

#include <math.h>
#include <stdint.h>

// A swing is an edge moving in when a pixel this near held nearly the same luminance one frame before.
const int edgeReach = 3;
const float edgeMatch = 0.02f;

static int frameWidth, frameHeight;
static double framesPerSecond, firstSecond;
static long frameIndex;
static long secondFrames;
static SwingTracker windowSwings[windowCount];
static RunTracker windowRuns[windowCount];
static std::vector<long> windowSwingFrames[windowCount], windowRunFrames[windowCount];
static std::vector<SwingTracker> pixelSwings;
static std::vector<float> lastLuminance, luminance;
static std::vector<uint8_t> flashCounts, edgeCounts; // per pixel, within the current second
static int currentSecond;
static std::vector<FlashSecond> overSeconds;

void startFlashAnalysis(int width, int height, double fps, double startSeconds)
{
    frameWidth = width;
    frameHeight = height;
    framesPerSecond = fps;
    firstSecond = startSeconds;
    frameIndex = 0;
    secondFrames = lround(fps);
    size_t pixels = (size_t)width * height;
    pixelSwings.assign(pixels, SwingTracker{});
    lastLuminance.assign(pixels, 0);
    luminance.assign(pixels, 0);
    flashCounts.assign(pixels, 0);
    edgeCounts.assign(pixels, 0);
    for (int w = 0; w < windowCount; w++) {
        windowSwingFrames[w].clear();
        windowRunFrames[w].clear();
    }
    overSeconds.clear();
    currentSecond = (int)floor(startSeconds + 1e-9);
}

static bool movedIn(int x, int y, float value)
{
    for (int dy = -edgeReach; dy <= edgeReach; dy++)
        for (int dx = -edgeReach; dx <= edgeReach; dx++) {
            int nx = x + dx, ny = y + dy;
            if ((dx || dy) && nx >= 0 && ny >= 0 && nx < frameWidth && ny < frameHeight &&
                fabsf(lastLuminance[(size_t)ny * frameWidth + nx] - value) <= edgeMatch)
                return true;
        }
    return false;
}

// The pixels' shares for the second just ended, kept when the windows put that second over.
static void closeSecond()
{
    long flashing = 0, edges = 0;
    for (size_t i = 0; i < flashCounts.size(); i++) {
        if (flashCounts[i] > allowedSwings)
            flashing++;
        else if (flashCounts[i] + edgeCounts[i] > allowedSwings)
            edges++;
        flashCounts[i] = edgeCounts[i] = 0;
    }
    if (!overSeconds.empty() && overSeconds.back().second == currentSecond) {
        overSeconds.back().flashingShare = (double)flashing / flashCounts.size();
        overSeconds.back().edgeShare = (double)edges / flashCounts.size();
    }
}

static void countPixels()
{
    for (int y = 0; y < frameHeight; y++)
        for (int x = 0; x < frameWidth; x++) {
            size_t i = (size_t)y * frameWidth + x;
            if (frameIndex == 0) {
                pixelSwings[i] = startSwings(luminance[i]);
                continue;
            }
            if (!stepSwings(pixelSwings[i], luminance[i], swingSize, darkerSideBelow))
                continue;
            uint8_t &count = movedIn(x, y, luminance[i]) ? edgeCounts[i] : flashCounts[i];
            if (count < UINT8_MAX)
                count++;
        }
}

// The counts of the last second, the older ones dropped.
static int countWithinSecond(std::vector<long> &frames)
{
    while (!frames.empty() && frames.front() <= frameIndex - secondFrames)
        frames.erase(frames.begin());
    return (int)frames.size();
}

void analyseFrame(const unsigned char *rgb)
{
    int second = (int)floor(firstSecond + frameIndex / framesPerSecond + 1e-9);
    if (second != currentSecond) {
        closeSecond();
        currentSecond = second;
    }
    for (size_t i = 0; i < luminance.size(); i++)
        luminance[i] = relativeLuminance(rgb + i * 3);
    countPixels();
    float blocks[blockCount], windows[windowCount];
    measureBlocks(rgb, frameWidth, frameHeight, blocks);
    measureWindows(blocks, frameWidth, frameHeight, windows);
    for (int w = 0; w < windowCount; w++) {
        std::vector<long> &swingFrames = windowSwingFrames[w], &runFrames = windowRunFrames[w];
        if (frameIndex == 0) {
            windowSwings[w] = startSwings(windows[w]);
            windowRuns[w] = startRuns(windows[w]);
        } else {
            if (stepSwings(windowSwings[w], windows[w], swingSize, darkerSideBelow))
                swingFrames.push_back(frameIndex);
            if (stepRuns(windowRuns[w], windows[w], swingSize, darkerSideBelow))
                runFrames.push_back(frameIndex);
        }
        int swings = countWithinSecond(swingFrames), runs = countWithinSecond(runFrames);
        if (swings <= allowedSwings && runs <= allowedSwings)
            continue;
        if (overSeconds.empty() || overSeconds.back().second != second)
            overSeconds.push_back(FlashSecond{second, 0, 0, 0, 0, 0, 0, 0, 0});
        FlashSecond &over = overSeconds.back();
        if (swings > over.swings) {
            over.swings = swings;
            over.windowX = w % windowsAcross;
            over.windowY = w / windowsAcross;
        }
        if (runs > over.runs) {
            over.runs = runs;
            over.runWindowX = w % windowsAcross;
            over.runWindowY = w / windowsAcross;
        }
    }
    lastLuminance.swap(luminance);
    frameIndex++;
}

std::vector<FlashSecond> finishFlashAnalysis()
{
    closeSecond();
    return overSeconds;
}
