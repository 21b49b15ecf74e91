// The flash limiter over frames in memory: block means measured, then the frame held or dimmed as the
// control says. Only one picture is ever shown at a time: a held frame is the last one shown again, a
// dimmed one the frame itself darker.
#include "reduce_flashing.h"

#include "flash_limit.h"
#include "flash_reading.h"

#include <math.h>

static int frameWidth, frameHeight;
static std::vector<unsigned char> shownFrame; // the last frame shown

void startReducedFlashing(int width, int height)
{
    frameWidth = width;
    frameHeight = height;
    shownFrame.assign((size_t)width * height * 3, 0);
    startFlashLimit(width, height);
}

static void blockPosition(int pixel, int size, int &first, int &second, float &weight)
{
    float position = (pixel + 0.5f) * flashBlocks / size - 0.5f;
    position = fminf(fmaxf(position, 0), flashBlocks - 1);
    first = (int)position;
    second = first < flashBlocks - 1 ? first + 1 : first;
    weight = position - first;
}

float pixelGain(const float *blockGains, int x, int y, int width, int height)
{
    int x0, x1, y0, y1;
    float fx, fy;
    blockPosition(x, width, x0, x1, fx);
    blockPosition(y, height, y0, y1, fy);
    const float *top = blockGains + y0 * flashBlocks, *bottom = blockGains + y1 * flashBlocks;
    float upper = top[x0] + (top[x1] - top[x0]) * fx;
    float lower = bottom[x0] + (bottom[x1] - bottom[x0]) * fx;
    return upper + (lower - upper) * fy;
}

void reduceFlashing(std::vector<unsigned char> &rgb, double seconds)
{
    float means[blockCount], gains[blockCount];
    measureBlocks(rgb.data(), frameWidth, frameHeight, means);
    if (limitFlashes(means, seconds, gains)) {
        rgb = shownFrame;
        return;
    }
    bool whole = true;
    for (float gain : gains)
        whole = whole && gain >= 1;
    for (int y = 0; y < frameHeight && !whole; y++)
        for (int x = 0; x < frameWidth; x++) {
            float gain = pixelGain(gains, x, y, frameWidth, frameHeight);
            if (gain >= 1)
                continue;
            unsigned char *pixel = &rgb[((size_t)y * frameWidth + x) * 3];
            for (int c = 0; c < 3; c++)
                pixel[c] = (unsigned char)encodeSrgb(decodeSrgb(pixel[c]) * gain);
        }
    shownFrame = rgb;
}
