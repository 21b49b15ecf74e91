// What counts as a flash: swings of relative luminance, counted on quarter-screen windows, and the limit.
#pragma once

// A swing is a change of relative luminance (0 to 1) of at least this much, between turning points.
const float swingSize = 0.1f;
// A swing counts only when its darker side lies below this luminance.
const float darkerSideBelow = 0.8f;
// More swings than this within any one second exceed the limit: three flashes, a flash being a pair.
const int allowedSwings = 6;
// The windows are half the width by half the height, placed on a grid of an eighth of the screen.
const int windowGrid = 8;
const int windowCells = 4;
const int windowsAcross = windowGrid - windowCells + 1;
const int windowCount = windowsAcross * windowsAcross;
// Luminance is summed per block of a sixteenth of the width and height; a window is 8 x 8 blocks.
const int flashBlocks = 16;
const int blocksPerCell = flashBlocks / windowGrid;
const int blockCount = flashBlocks * flashBlocks;

// Counts a leg from one value to another once: when it spans a swing of size and its darker side is below
// darker. Both readings end each step with it.
inline bool countLeg(bool &counted, int direction, float from, float to, float size, float darker)
{
    float darkSide = from < to ? from : to;
    float span = to > from ? to - from : from - to;
    if (counted || direction == 0 || span < size || darkSide >= darker)
        return false;
    counted = true;
    return true;
}

// A luminance series' turning points, found with a hysteresis of the swing's size: a new leg starts when
// the value leaves the last extreme by that much the other way, so that noise of a level or two is no
// swing. A leg counts once, when it spans a swing and its darker side is low enough.
struct SwingTracker {
    int direction; // +1 rising, -1 falling, 0 before the first leg
    float base;    // where the leg started (the lowest value so far before the first leg)
    float extreme; // the leg's farthest value (the highest value so far before the first leg)
    bool counted;
};

inline SwingTracker startSwings(float value)
{
    return SwingTracker{0, value, value, false};
}

// Takes the next value; true when it completes a counted swing. size and darker set the reading, so that
// the limiter can read more strictly than the analyser.
inline bool stepSwings(SwingTracker &tracker, float value, float size, float darker)
{
    SwingTracker &t = tracker;
    if (t.direction == 0) {
        float low = value < t.base ? value : t.base;
        float high = value > t.extreme ? value : t.extreme;
        t.base = low;
        t.extreme = high;
        if (high - low < size)
            return false;
        // The first leg runs towards the value just taken.
        t.direction = value >= high ? 1 : -1;
        if (t.direction < 0) {
            t.base = high;
            t.extreme = low;
        }
    } else if ((value - t.extreme) * t.direction > 0) {
        t.extreme = value;
    } else if ((t.extreme - value) * t.direction >= size) {
        t.base = t.extreme;
        t.extreme = value;
        t.direction = -t.direction;
        t.counted = false;
    }
    return countLeg(t.counted, t.direction, t.base, t.extreme, size, darker);
}

// The stricter reading, as the strictest public analysers count: a transition is each run of the series
// in one direction that spans a swing, however little the direction turned back before it (a turn of a
// level or two starts a new run). A run counts once, when it spans the swing and its darker side is low
// enough; a value equal to the run's extreme continues it.
struct RunTracker {
    int direction; // +1 rising, -1 falling, 0 before the first change
    float start;   // where the run started
    float extreme; // the run's farthest value
    bool counted;
};

inline RunTracker startRuns(float value)
{
    return RunTracker{0, value, value, false};
}

// Takes the next value; true when it completes a counted run. A turn back by no more than turn continues
// the run (0 for the reading itself; the limiter reads through the rounding of its model with more).
inline bool stepRuns(RunTracker &tracker, float value, float size, float darker, float turn = 0)
{
    RunTracker &t = tracker;
    if (t.direction == 0 && value != t.start) {
        t.direction = value > t.start ? 1 : -1;
        t.extreme = value;
    } else if ((value - t.extreme) * t.direction > 0) {
        t.extreme = value;
    } else if ((t.extreme - value) * t.direction > turn) {
        t.start = t.extreme;
        t.extreme = value;
        t.direction = -t.direction;
        t.counted = false;
    }
    return countLeg(t.counted, t.direction, t.start, t.extreme, size, darker);
}

// Relative luminance of an sRGB colour's bytes: each channel decoded, then Rec. 709's weights.
float decodeSrgb(int level);
float relativeLuminance(const unsigned char *rgb);
// The linear value back to a byte, rounded to the nearest level.
int encodeSrgb(float linear);
// The first column (or row) of block b when a side of size pixels is cut into flashBlocks blocks.
inline int blockStart(int b, int size)
{
    return (int)((long)b * size / flashBlocks);
}
// The mean relative luminance of each block of a top-row-first RGB frame, rows of blocks top first.
void measureBlocks(const unsigned char *rgb, int width, int height, float *blockMeans);
// Each window's mean from its blocks' means, weighted by their pixels; windows row by row, top first.
void measureWindows(const float *blockMeans, int width, int height, float *windowMeans);
