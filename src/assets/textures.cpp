// The texture builders, the disc rasteriser and the glow image.
#include "assets/textures.h"

#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>

// Every texture gets one linear-filtered RGBA level; wrap modes keep their default.
static void uploadTexture(const void *image, int width, int height, int textureId)
{
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
}

void buildGreyTexture(const unsigned char *grey, int width, int height, int textureId)
{
    // Colour and opacity both carry the grey, so the texture is white ink whose alpha is its brightness.
    unsigned char *rgba = (unsigned char *)malloc((size_t)width * height * 4);
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            int pixel = row * width + column;
            rgba[pixel * 4 + 0] = grey[pixel];
            rgba[pixel * 4 + 1] = grey[pixel];
            rgba[pixel * 4 + 2] = grey[pixel];
            rgba[pixel * 4 + 3] = grey[pixel];
        }
    }
    uploadTexture(rgba, width, height, textureId);
    free(rgba);
}

void buildRgbaTexture(const uint32_t *pixels, int width, int height, int textureId)
{
    uploadTexture(pixels, width, height, textureId);
}

void fillColumnSpan(int column, int rowStart, int rowEnd, uint32_t *pixels, uint32_t value, int width,
                    int height)
{
    if (column < 0 || column >= width)
        return;
    if (rowStart < 0)
        rowStart = 0;
    if (rowEnd > height)
        rowEnd = height;
    if (rowStart + 1 >= rowEnd - 1)
        return;
    // The span stops three rows short of rowEnd, so every disc is cut a little short at its lower edge.
    for (int row = rowStart; row <= rowEnd - 3; row++)
        pixels[row * width + column] = value;
}

void fillEllipse(int centreX, int centreY, int radiusX, int radiusY, uint32_t *pixels, uint32_t value,
                 int width, int height)
{
    int a2 = radiusX * radiusX;
    int b2 = radiusY * radiusY;
    int twoA2 = 2 * a2;
    int twoB2 = 2 * b2;
    int x = 0;
    int y = radiusY;
    int px = 0;
    int py = twoA2 * radiusY;
    int p = b2 - a2 * radiusY + a2 / 4;

    fillColumnSpan(centreX, centreY - radiusY, centreY + radiusY, pixels, value, width, height);

    // Where the outline is flatter than 45 degrees: one column per step, y steps down now and then.
    while (px < py) {
        if (p > 0) {
            y = y - 1;
            py = py - twoA2;
            p = p - py;
        }
        px = px + twoB2;
        p = p + b2 + px;
        x = x + 1;
        fillColumnSpan(centreX - x, centreY - y, centreY + y, pixels, value, width, height);
        fillColumnSpan(centreX + x, centreY - y, centreY + y, pixels, value, width, height);
    }

    // Where it is steeper: one row per step, and a column gets its span at the first y that reaches it.
    p = p + (3 * (a2 - b2) / 2 - (px + py)) / 2;
    while (y >= 0) {
        if (p < 0) {
            px = px + twoB2;
            p = p + b2 + px;
            x = x + 1;
            fillColumnSpan(centreX - x, centreY - y, centreY + y, pixels, value, width, height);
            fillColumnSpan(centreX + x, centreY - y, centreY + y, pixels, value, width, height);
        }
        y = y - 1;
        py = py - twoA2;
        p = p + a2 - py;
    }
}

void fillGlowImage(unsigned char *grey)
{
    const int centre = glowImageSize / 2;
    for (int row = 0; row < glowImageSize; row++) {
        for (int column = 0; column < glowImageSize; column++) {
            int dx = column - centre;
            int dy = row - centre;
            double distance = sqrt((double)(dx * dx + dy * dy));
            // A linear fall-off over the distance, overdriven by 1.7 so that the middle saturates.
            float t = (float)(256.0 - 2.5 * distance);
            if (t < 0)
                t = 0;
            float u = (float)(t * 1.7);
            if (u > 255)
                u = 255;
            grey[row * glowImageSize + column] = (unsigned char)(int)u;
        }
    }
}
