// The flash limiter's control. It keeps a model of the luminance shown per block and reads the shown
// windows' swings; a window that already swung as often as a second allows may not swing again until
// the oldest swing is old enough, so the change of its blocks is scaled down until its mean stays short
// of a swing. The shares vary smoothly with the luminance, so that frames differing by a level or two
// get nearly the same shares.
#include "flash_limit.h"

#include "flash_reading.h"

#include <math.h>
#include <string.h>

// The limiter reads more strictly than the analyser, so that rounding and small differences between
// renderers never turn its held swings into counted ones: smaller swings, a slightly brighter darker
// side, a longer span, and a held mean kept a little short of the swing.
const float limitSwingSize = swingSize - 0.01f;
const float limitDarkerSide = darkerSideBelow + 0.01f;
const double limitSpanSeconds = 1.05;
const float holdMargin = 0.005f;
// Rounds of scaling before the blocks of windows still swinging are held outright.
const int scalingRounds = 16;
const int windowSide = windowCells * blocksPerCell;
// A frame this much later than the last, or earlier, follows a jump: its history starts afresh.
const double jumpSeconds = 1;

static int frameWidth, frameHeight;
static bool started;
static double lastSeconds;
static float shownBlocks[blockCount];
static double blockPixels[blockCount];
static SwingTracker windowSwings[windowCount];
static double swingTimes[windowCount][allowedSwings]; // the latest swings' times, oldest first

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

static void recordSwing(int w, double seconds)
{
    memmove(swingTimes[w], swingTimes[w] + 1, sizeof(double) * (allowedSwings - 1));
    swingTimes[w][allowedSwings - 1] = seconds;
}

// Whether another swing now would be one more than the span allows.
static bool isFull(int w, double seconds)
{
    double oldest = swingTimes[w][0];
    return oldest >= 0 && seconds - oldest < limitSpanSeconds;
}

// The range the window's mean may take without completing a swing, widened to hold the mean it has.
static void swingFreeRange(int w, float shown, float &low, float &high)
{
    const SwingTracker &t = windowSwings[w];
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
    low = fminf(low, shown);
    high = fmaxf(high, shown);
}

// The share each block's mean takes: the blocks' own shares spread as the bilinear picture spreads them,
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

// The window's mean before and after the change, with the blocks' spread shares.
static void windowChange(int w, const float *change, const float *spread, double &before, double &after)
{
    int bx0 = (w % windowsAcross) * blocksPerCell, by0 = (w / windowsAcross) * blocksPerCell;
    double shown = 0, moved = 0, pixels = 0;
    for (int by = by0; by < by0 + windowSide; by++)
        for (int bx = bx0; bx < bx0 + windowSide; bx++) {
            int b = by * flashBlocks + bx;
            shown += shownBlocks[b] * blockPixels[b];
            moved += spread[b] * change[b] * blockPixels[b];
            pixels += blockPixels[b];
        }
    before = pixels > 0 ? shown / pixels : 0;
    after = pixels > 0 ? (shown + moved) / pixels : 0;
}

// Scales the shares of the window's blocks and of the ring around them (whose shares spread into it).
static void scaleWindow(int w, float factor, float *shares)
{
    int bx0 = (w % windowsAcross) * blocksPerCell, by0 = (w / windowsAcross) * blocksPerCell;
    for (int by = by0 - 1; by <= by0 + windowSide; by++)
        for (int bx = bx0 - 1; bx <= bx0 + windowSide; bx++)
            if (by >= 0 && by < flashBlocks && bx >= 0 && bx < flashBlocks)
                shares[by * flashBlocks + bx] *= factor;
}

// One round over the full windows; false when none of them would swing.
static bool holdBackSwings(const bool *full, const float *change, float *shares, bool outright)
{
    float spread[blockCount];
    spreadShares(shares, spread);
    bool held = false;
    for (int w = 0; w < windowCount; w++) {
        if (!full[w])
            continue;
        double before, after;
        windowChange(w, change, spread, before, after);
        float low, high, reached = (float)after;
        swingFreeRange(w, (float)before, low, high);
        if (reached >= low && reached <= high)
            continue;
        double bound = after > high ? high : low;
        double factor = outright ? 0 : (bound - before) / (after - before) * 0.999;
        scaleWindow(w, (float)fmin(fmax(factor, 0), 1), shares);
        held = true;
    }
    return held;
}

void limitFlashes(const float *blockMeans, double seconds, float *blockShares)
{
    for (int b = 0; b < blockCount; b++)
        blockShares[b] = 1;
    bool jumped = seconds < lastSeconds || seconds - lastSeconds > jumpSeconds;
    lastSeconds = seconds;
    if (!started || jumped) {
        started = true;
        memcpy(shownBlocks, blockMeans, sizeof shownBlocks);
        float windows[windowCount];
        measureWindows(shownBlocks, frameWidth, frameHeight, windows);
        for (int w = 0; w < windowCount; w++) {
            windowSwings[w] = startSwings(windows[w]);
            for (double &time : swingTimes[w])
                time = -1;
        }
        return;
    }
    float change[blockCount];
    for (int b = 0; b < blockCount; b++)
        change[b] = blockMeans[b] - shownBlocks[b];
    bool full[windowCount];
    for (int w = 0; w < windowCount; w++)
        full[w] = isFull(w, seconds);
    bool held = true;
    for (int round = 0; round < scalingRounds && held; round++)
        held = holdBackSwings(full, change, blockShares, false);
    // Scaling can push a neighbouring window the other way; holding outright always ends it.
    while (held)
        held = holdBackSwings(full, change, blockShares, true);
    float spread[blockCount];
    spreadShares(blockShares, spread);
    for (int b = 0; b < blockCount; b++)
        shownBlocks[b] += spread[b] * change[b];
    float windows[windowCount];
    measureWindows(shownBlocks, frameWidth, frameHeight, windows);
    for (int w = 0; w < windowCount; w++)
        if (stepSwings(windowSwings[w], windows[w], limitSwingSize, limitDarkerSide))
            recordSwing(w, seconds);
}
