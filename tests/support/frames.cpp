// Test support: frames read back and saved for a person to look at.
#include "frames.h"

#include <GL/gl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

// Copies the framebuffer into a Frame, then measures it or writes it out as PNG. The other
// functions work only on that copy, so later drawing does not change their results. Rows stay in
// OpenGL's bottom-first order throughout and are turned over only while saving. Rectangles include
// x0, y0 and exclude x1, y1, and must lie inside the frame because no bounds are checked.
Frame readFrame()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Frame frame{viewport[2], viewport[3], {}};
    frame.rgba.resize((size_t)frame.width * frame.height * 4);
    // Rows are packed without padding, since Frame::at counts exactly width * 4 bytes to a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

std::string saveFramePng(const Frame &frame, const std::string &name)
{
    std::string dir = std::string(GLIM_BUILD_DIR) + "/frames";
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    FILE *file = fopen(path.c_str(), "wb");
    // The empty string tells the caller that no picture was saved.
    if (!file)
        return "";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Saved opaque: the alpha channel is the blending's business, not the picture's.
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row((size_t)frame.width * 3);
    // PNG stores the top row first, so the highest y goes out first: 479 down to 0 for a height of
    // 480.
    for (int y = frame.height - 1; y >= 0; y--) {
        for (int x = 0; x < frame.width; x++)
            for (int c = 0; c < 3; c++)
                row[(size_t)x * 3 + c] = frame.at(x, y)[c];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return path;
}

double meanChannel(const Frame &frame, int channel, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    long count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, count++)
            sum += frame.at(x, y)[channel];
    // An empty rectangle gives 0 instead of a division by zero.
    return count ? sum / count : 0;
}

int countDiffering(const Frame &frame, const unsigned char rgb[3], int tolerance, int x0, int y0, int x1,
                   int y1)
{
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            for (int c = 0; c < 3; c++)
                if (abs(frame.at(x, y)[c] - rgb[c]) > tolerance) {
                    count++;
                    // One channel out of tolerance is enough; leaving here counts the pixel once
                    // even when all three differ.
                    break;
                }
    return count;
}
