// The flash limiter over frames in memory: block means measured, shares from the control, the mix made
// in linear light against the picture last shown, kept in floats so that slow mixes do not stall on
// the 8-bit levels.
#include "reduce_flashing.h"

#include "flash_limit.h"
#include "flash_reading.h"

#include <math.h>

static int frameWidth, frameHeight;
// The last frame shown: its bytes while it was a frame as drawn (most frames), else its linear RGB.
static std::vector<unsigned char> shownBytes;
static std::vector<float> shownLinear;
static bool shownAsBytes;

void startReducedFlashing(int width, int height)
{
    frameWidth = width;
    frameHeight = height;
    shownLinear.assign((size_t)width * height * 3, 0);
    shownBytes.assign(shownLinear.size(), 0);
    shownAsBytes = true;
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

float pixelShare(const float *blockShares, int x, int y, int width, int height)
{
    int x0, x1, y0, y1;
    float fx, fy;
    blockPosition(x, width, x0, x1, fx);
    blockPosition(y, height, y0, y1, fy);
    const float *top = blockShares + y0 * flashBlocks, *bottom = blockShares + y1 * flashBlocks;
    float upper = top[x0] + (top[x1] - top[x0]) * fx;
    float lower = bottom[x0] + (bottom[x1] - bottom[x0]) * fx;
    return upper + (lower - upper) * fy;
}

void reduceFlashing(std::vector<unsigned char> &rgb, double seconds)
{
    float means[blockCount], shares[blockCount];
    measureBlocks(rgb.data(), frameWidth, frameHeight, means);
    limitFlashes(means, seconds, shares);
    bool whole = true;
    for (float share : shares)
        whole = whole && share >= 1;
    if (whole) {
        shownBytes = rgb;
        shownAsBytes = true;
        return;
    }
    if (shownAsBytes)
        for (size_t i = 0; i < shownBytes.size(); i++)
            shownLinear[i] = decodeSrgb(shownBytes[i]);
    shownAsBytes = false;
    for (int y = 0; y < frameHeight; y++)
        for (int x = 0; x < frameWidth; x++) {
            size_t i = ((size_t)y * frameWidth + x) * 3;
            float share = pixelShare(shares, x, y, frameWidth, frameHeight);
            for (int c = 0; c < 3; c++) {
                float now = decodeSrgb(rgb[i + c]);
                if (share >= 1) {
                    shownLinear[i + c] = now;
                    continue;
                }
                shownLinear[i + c] += share * (now - shownLinear[i + c]);
                rgb[i + c] = (unsigned char)encodeSrgb(shownLinear[i + c]);
            }
        }
}
