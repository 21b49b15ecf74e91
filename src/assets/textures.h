// The texture builders and the disc rasteriser; texture ids are fixed names used directly.
#pragma once

#include <cstdint>

const int noImageTexture = 18; // never receives an image: drawing with it bound is untextured
const int discTexture = 32;    // the small disc of the billboard fields
const int glowTexture = 33;
const int glowImageSize = 256;

// Uploads a grey image as RGBA (g, g, g, g) under textureId.
void buildGreyTexture(const unsigned char *grey, int width, int height, int textureId);
// Uploads a 32-bit image (bytes R, G, B, A in memory order) as it is.
void buildRgbaTexture(const uint32_t *pixels, int width, int height, int textureId);
// Fills an ellipse with vertical spans, one per column, by the integer midpoint method.
void fillEllipse(int centreX, int centreY, int radiusX, int radiusY, uint32_t *pixels, uint32_t value,
                 int width, int height);
// Writes value into rows rowStart to rowEnd - 3 of one column, clipped to the image.
void fillColumnSpan(int column, int rowStart, int rowEnd, uint32_t *pixels, uint32_t value, int width,
                    int height);
// Fills a glowImageSize x glowImageSize grey image with the radial glow.
void fillGlowImage(unsigned char *grey);
