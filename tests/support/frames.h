// Test support: frames read back from the framebuffer, looked at pixel by pixel and saved as PNG.
#pragma once

#include <string>
#include <vector>

struct Frame {
    int width;
    int height;
    std::vector<unsigned char> rgba; // rows bottom first, as OpenGL reads them
    const unsigned char *at(int x, int y) const
    {
        return &rgba[((size_t)y * width + x) * 4];
    }
};

// Reads the whole framebuffer, alpha included.
Frame readFrame();
// Saves a frame top row first into the build tree's frames/ directory; returns the path.
std::string saveFramePng(const Frame &frame, const std::string &name);
// Mean of one channel (0 to 3) over a rectangle of the frame, in 0 to 255.
double meanChannel(const Frame &frame, int channel, int x0, int y0, int x1, int y1);
// Number of pixels in a rectangle that differ from the colour in any of R, G, B by more than tolerance.
int countDiffering(const Frame &frame, const unsigned char rgb[3], int tolerance, int x0, int y0, int x1,
                   int y1);
