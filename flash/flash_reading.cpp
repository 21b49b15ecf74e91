// Relative luminance of frames: sRGB decoded, Rec. 709's weights, summed per block and per window.
#include "flash_reading.h"

#include <math.h>

static float decodeTable[256];

static float decodeExactly(int level)
{
    double c = level / 255.0;
    return (float)(c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4));
}

float decodeSrgb(int level)
{
    if (decodeTable[255] == 0)
        for (int i = 0; i < 256; i++)
            decodeTable[i] = decodeExactly(i);
    return decodeTable[level];
}

float relativeLuminance(const unsigned char *rgb)
{
    return 0.2126f * decodeSrgb(rgb[0]) + 0.7152f * decodeSrgb(rgb[1]) + 0.0722f * decodeSrgb(rgb[2]);
}

int encodeSrgb(float linear)
{
    float c = linear <= 0.0031308f ? linear * 12.92f : 1.055f * powf(linear, 1 / 2.4f) - 0.055f;
    int level = (int)lrintf(c * 255);
    return level < 0 ? 0 : level > 255 ? 255 : level;
}

void measureBlocks(const unsigned char *rgb, int width, int height, float *blockMeans)
{
    for (int by = 0; by < flashBlocks; by++) {
        int y0 = blockStart(by, height), y1 = blockStart(by + 1, height);
        for (int bx = 0; bx < flashBlocks; bx++) {
            int x0 = blockStart(bx, width), x1 = blockStart(bx + 1, width);
            double sum = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    sum += relativeLuminance(rgb + ((size_t)y * width + x) * 3);
            long pixels = (long)(x1 - x0) * (y1 - y0);
            blockMeans[by * flashBlocks + bx] = pixels ? (float)(sum / pixels) : 0;
        }
    }
}

void measureWindows(const float *blockMeans, int width, int height, float *windowMeans)
{
    const int side = windowCells * blocksPerCell;
    for (int wy = 0; wy < windowsAcross; wy++)
        for (int wx = 0; wx < windowsAcross; wx++) {
            double sum = 0, pixels = 0;
            for (int by = wy * blocksPerCell; by < wy * blocksPerCell + side; by++)
                for (int bx = wx * blocksPerCell; bx < wx * blocksPerCell + side; bx++) {
                    double count = (double)(blockStart(bx + 1, width) - blockStart(bx, width)) *
                                   (blockStart(by + 1, height) - blockStart(by, height));
                    sum += blockMeans[by * flashBlocks + bx] * count;
                    pixels += count;
                }
            windowMeans[wy * windowsAcross + wx] = pixels > 0 ? (float)(sum / pixels) : 0;
        }
}
