// The flash limiter's control. It keeps a model of the luminance shown per block and reads the shown
// windows by both readings, the project's swings and the stricter runs; a window that already made as
// many transitions by a reading as a second allows may not make another by it until the oldest is old
// enough. Such a window's mean is kept in the range that makes none: above it, its blocks are dimmed
// until the mean is just inside; below it, the frame cannot be brightened without mixing in another
// picture, so the last frame shown is held. The gains vary smoothly with the luminance, so that frames
// differing by a level or two get nearly the same gains.
#include "flash_limit.h"

#include "flash_reading.h"

#include <math.h>
#include <string.h>

// The limiter reads more strictly than the analyser, so that rounding and small differences between
// renderers never turn its held transitions into counted ones: smaller swings, a slightly brighter darker
// side, a longer span, and a kept mean a little short of a transition.
const float limitSwingSize = swingSize - 0.01f;
const float limitDarkerSide = darkerSideBelow + 0.01f;
const double limitSpanSeconds = 1.05;
const float holdMargin = 0.005f;
// A dimmed window's mean lands this much inside its range, against the rounding of the sums.
const double dimInside = 0.999;
const int windowSide = windowCells * blocksPerCell;
// A frame this much later than the last, or earlier, follows a jump: its history starts afresh.
const double jumpSeconds = 1;

// The model's means differ from the frame's by rounding, so a run of the model may turn back where the
// frame's does not: the range for runs is also taken from a reading that turns only beyond this.
const float modelTurn = 0.01f;

// A window's history by both readings: the trackers and the latest transitions' times, oldest first.
struct WindowHistory {
    SwingTracker swings;
    RunTracker runs, steadyRuns;
    double swingTimes[allowedSwings];
    double runTimes[allowedSwings];
};

static int frameWidth, frameHeight;
static bool started;
static double lastSeconds;
static float shownBlocks[blockCount];
static double blockPixels[blockCount];
static WindowHistory histories[windowCount];

void startFlashLimit(int width, int height)
{
    frameWidth = width;
    frameHeight = height;
    started = false;
    for (int by = 0; by < flashBlocks; by++)
        for (int bx = 0; bx < flashBlocks; bx++)
            blockPixels[by * flashBlocks + bx] = (double)(blockStart(bx + 1, width) - blockStart(bx, width)) *
                                                 (blockStart(by + 1, height) - blockStart(by, height));
}

static void record(double *times, double seconds)
{
    memmove(times, times + 1, sizeof(double) * (allowedSwings - 1));
    times[allowedSwings - 1] = seconds;
}

// Whether another transition now would be one more than the span allows.
static bool isFull(const double *times, double seconds)
{
    return times[0] >= 0 && seconds - times[0] < limitSpanSeconds;
}

// The range the window's mean may take without completing a swing.
static void swingFreeRange(const SwingTracker &t, float &low, float &high)
{
    low = -1;
    high = 2;
    if (t.direction == 0) {
        low = t.extreme - limitSwingSize + holdMargin;
        high = t.base + limitSwingSize - holdMargin;
    } else if (t.direction > 0) {
        low = t.extreme - limitSwingSize + holdMargin;
    } else {
        high = t.extreme + limitSwingSize - holdMargin;
        if (!t.counted)
            low = limitDarkerSide + holdMargin;
    }
}

// The range the window's mean may take without completing a run: turning back by a swing from the run's
// extreme counts, and so does going on to a swing from its start while it is not yet counted.
static void runFreeRange(const RunTracker &t, float &low, float &high)
{
    low = -1;
    high = 2;
    if (t.direction >= 0) {
        low = fminf(t.extreme - limitSwingSize, limitDarkerSide) + holdMargin;
        if (!t.counted && t.start < limitDarkerSide)
            high = t.start + limitSwingSize - holdMargin;
    }
    if (t.direction <= 0) {
        if (t.extreme < limitDarkerSide)
            high = fminf(high, t.extreme + limitSwingSize - holdMargin);
        if (!t.counted)
            low = fmaxf(low, fminf(t.start - limitSwingSize, limitDarkerSide) + holdMargin);
    }
}

static void narrow(float &low, float &high, float otherLow, float otherHigh)
{
    low = fmaxf(low, otherLow);
    high = fminf(high, otherHigh);
}

// Whether the window is held to a range now, and that range: the readings that allow no more
// transitions, each range taken, widened to hold the mean it has.
static bool keptRange(int w, double seconds, float shown, float &low, float &high)
{
    const WindowHistory &r = histories[w];
    bool swingsFull = isFull(r.swingTimes, seconds), runsFull = isFull(r.runTimes, seconds);
    low = -1;
    high = 2;
    float l, h;
    if (swingsFull) {
        swingFreeRange(r.swings, l, h);
        narrow(low, high, l, h);
    }
    if (runsFull) {
        runFreeRange(r.runs, l, h);
        narrow(low, high, l, h);
        runFreeRange(r.steadyRuns, l, h);
        narrow(low, high, l, h);
    }
    low = fminf(low, shown);
    high = fmaxf(high, shown);
    return swingsFull || runsFull;
}

// The gain each block's mean takes: the blocks' own gains spread as the bilinear picture spreads them,
// three quarters its own and an eighth from each neighbour along each axis.
static void spreadShares(const float *shares, float *spread)
{
    float across[blockCount];
    for (int by = 0; by < flashBlocks; by++)
        for (int bx = 0; bx < flashBlocks; bx++) {
            const float *row = shares + by * flashBlocks;
            float left = row[bx > 0 ? bx - 1 : bx], right = row[bx < flashBlocks - 1 ? bx + 1 : bx];
            across[by * flashBlocks + bx] = 0.75f * row[bx] + 0.125f * (left + right);
        }
    for (int by = 0; by < flashBlocks; by++)
        for (int bx = 0; bx < flashBlocks; bx++) {
            float up = across[(by > 0 ? by - 1 : by) * flashBlocks + bx];
            float down = across[(by < flashBlocks - 1 ? by + 1 : by) * flashBlocks + bx];
            spread[by * flashBlocks + bx] = 0.75f * across[by * flashBlocks + bx] + 0.125f * (up + down);
        }
}

// The window's mean as shown and as the frame would show with the blocks' spread gains.
static void windowMeans(int w, const float *blockMeans, const float *spread, double &shown, double &gained)
{
    int bx0 = (w % windowsAcross) * blocksPerCell, by0 = (w / windowsAcross) * blocksPerCell;
    double before = 0, after = 0, pixels = 0;
    for (int by = by0; by < by0 + windowSide; by++)
        for (int bx = bx0; bx < bx0 + windowSide; bx++) {
            int b = by * flashBlocks + bx;
            before += shownBlocks[b] * blockPixels[b];
            after += spread[b] * blockMeans[b] * blockPixels[b];
            pixels += blockPixels[b];
        }
    shown = pixels > 0 ? before / pixels : 0;
    gained = pixels > 0 ? after / pixels : 0;
}

// Scales the gains of the window's blocks and of the ring around them (whose gains spread into it), so
// that the window's mean scales by the factor.
static void scaleWindow(int w, float factor, float *gains)
{
    int bx0 = (w % windowsAcross) * blocksPerCell, by0 = (w / windowsAcross) * blocksPerCell;
    for (int by = by0 - 1; by <= by0 + windowSide; by++)
        for (int bx = bx0 - 1; bx <= bx0 + windowSide; bx++)
            if (by >= 0 && by < flashBlocks && bx >= 0 && bx < flashBlocks)
                gains[by * flashBlocks + bx] *= factor;
}

static void startHistory(const float *blockMeans)
{
    started = true;
    memcpy(shownBlocks, blockMeans, sizeof shownBlocks);
    float windows[windowCount];
    measureWindows(shownBlocks, frameWidth, frameHeight, windows);
    for (int w = 0; w < windowCount; w++) {
        WindowHistory &r = histories[w];
        r.swings = startSwings(windows[w]);
        r.runs = r.steadyRuns = startRuns(windows[w]);
        for (int i = 0; i < allowedSwings; i++)
            r.swingTimes[i] = r.runTimes[i] = -1;
    }
}

bool limitFlashes(const float *blockMeans, double seconds, float *blockGains)
{
    for (int b = 0; b < blockCount; b++)
        blockGains[b] = 1;
    bool jumped = seconds < lastSeconds || seconds - lastSeconds > jumpSeconds;
    lastSeconds = seconds;
    if (!started || jumped) {
        startHistory(blockMeans);
        return false;
    }
    bool kept[windowCount];
    float low[windowCount], high[windowCount];
    float spread[blockCount];
    spreadShares(blockGains, spread);
    // Each window above its range dimmed into it; dimming only lowers the others' means.
    for (int w = 0; w < windowCount; w++) {
        double shown, gained;
        windowMeans(w, blockMeans, spread, shown, gained);
        kept[w] = keptRange(w, seconds, (float)shown, low[w], high[w]);
        if (!kept[w] || gained <= high[w])
            continue;
        scaleWindow(w, (float)(high[w] / gained * dimInside), blockGains);
        spreadShares(blockGains, spread);
    }
    // A window left below its range is held, with the whole frame: the picture shown stays as it was.
    for (int w = 0; w < windowCount; w++) {
        double shown, gained;
        windowMeans(w, blockMeans, spread, shown, gained);
        if (kept[w] && (gained < low[w] || gained > high[w]))
            return true;
    }
    for (int b = 0; b < blockCount; b++)
        shownBlocks[b] = spread[b] * blockMeans[b];
    float windows[windowCount];
    measureWindows(shownBlocks, frameWidth, frameHeight, windows);
    for (int w = 0; w < windowCount; w++) {
        WindowHistory &r = histories[w];
        if (stepSwings(r.swings, windows[w], limitSwingSize, limitDarkerSide))
            record(r.swingTimes, seconds);
        if (stepRuns(r.runs, windows[w], limitSwingSize, limitDarkerSide))
            record(r.runTimes, seconds);
        stepRuns(r.steadyRuns, windows[w], limitSwingSize, limitDarkerSide, modelTurn);
    }
    return false;
}
