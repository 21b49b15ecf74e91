// Stills: moments of the demo picked by demo time, each drawn after a jump to its frame.
#include "stills.h"

#include "demo_frames.h"
#include "frame/frame_times.h"
#include "png_file.h"
#include "progress.h"
#include "timeline/jump.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// One moment per scene, the overlaps included, in demo milliseconds.
static const int goldenMoments[] = {
    10000, 22500, 35000, 50000, 54000, 65000, 74500, 85000, 100000, 125000, 139000, 150000, 185000,
};
// The goldens follow their own fixed sequence of frames, whatever the capture options say.
const double goldenFps = 10;
const int goldenWidth = 640, goldenHeight = 480;
const int thumbWidth = 160, thumbHeight = 120;

// Sixteen moments for a four by four sheet, each a different picture: the opening, the credits, the
// cubes with and without the sprite rows, the grid, each overlap of two scenes, the fog column, the tree,
// the greetings, the mesh, the fly-through, the tunnel under the end titles and the end titles alone.
static const int sheetMoments[] = {
    5000,  22500, 35000,  45000,  50000,  54000,  65000,  74500,
    85000, 91000, 100000, 118500, 125000, 139000, 142500, 185000,
};
const int sheetColumns = 4;
const int sheetTileWidth = 320, sheetTileHeight = 240;
const int sheetGap = 4;
// Under each tile, its time in the video as m:ss.s in a 5 x 7 pixel font drawn at twice its size.
const int glyphWidth = 5, glyphHeight = 7, glyphScale = 2, glyphGap = 1;
const int labelHeight = glyphHeight * glyphScale + 2 * sheetGap;
const unsigned char labelGrey = 230;
// One row of bits per line, the leftmost pixel in the highest of five bits.
// clang-format off
static const struct {
    char c;
    unsigned char rows[glyphHeight];
} glyphs[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
};
// clang-format on

// The icon: the knot in the mesh scene with the sprites over it, rendered square (the projection's aspect
// is 1, so a square frame is the undistorted one) and cut to keep the title billboard out of the corner;
// the cut is as large as the largest icon, so that every size is made by shrinking. The sizes are those
// the icon theme lists for applications.
static const int iconMoment = 120170;
const int iconRenderSide = 656;
const int iconCutLeft = 41, iconCutTop = 51, iconCutSide = 512;
static const int iconSides[] = {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512};

// Box filter: each target pixel is the mean of the source pixels it covers.
static void downscale(const std::vector<unsigned char> &rgb, int width, int height, int toWidth, int toHeight,
                      std::vector<unsigned char> &out)
{
    out.assign((size_t)toWidth * toHeight * 3, 0);
    for (int y = 0; y < toHeight; y++) {
        int y0 = y * height / toHeight, y1 = std::max(y0 + 1, (y + 1) * height / toHeight);
        for (int x = 0; x < toWidth; x++) {
            int x0 = x * width / toWidth, x1 = std::max(x0 + 1, (x + 1) * width / toWidth);
            for (int c = 0; c < 3; c++) {
                long sum = 0;
                for (int sy = y0; sy < y1; sy++)
                    for (int sx = x0; sx < x1; sx++)
                        sum += rgb[((size_t)sy * width + sx) * 3 + c];
                long count = (long)(y1 - y0) * (x1 - x0);
                out[((size_t)y * toWidth + x) * 3 + c] = (unsigned char)((sum + count / 2) / count);
            }
        }
    }
}

// Writes text into the RGB picture of the given width, its top left corner at (left, top).
static void drawLabel(const std::string &text, std::vector<unsigned char> &rgb, int width, int left, int top)
{
    for (char c : text) {
        for (const auto &glyph : glyphs) {
            if (glyph.c != c)
                continue;
            for (int y = 0; y < glyphHeight * glyphScale; y++)
                for (int x = 0; x < glyphWidth * glyphScale; x++)
                    if (glyph.rows[y / glyphScale] >> (glyphWidth - 1 - x / glyphScale) & 1)
                        memset(&rgb[((size_t)(top + y) * width + left + x) * 3], labelGrey, 3);
        }
        left += (glyphWidth + glyphGap) * glyphScale;
    }
}

// Frame n's time in the video, as m:ss.s.
static std::string videoTime(long n, double fps)
{
    long tenths = lround(n / fps * 10);
    char text[32];
    snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// Jumps to the frame of each moment and draws it: what a run drawing every frame before it shows.
template <typename Visit>
static bool renderMoments(const CaptureOptions &options, int width, int height, double fps,
                          const int *moments, int count, Visit visit)
{
    if (!startDemo(options.dataDir, width, height))
        return false;
    std::vector<unsigned char> rgb;
    startProgress("stills", count);
    for (int i = 0; i < count; i++) {
        long n = firstFrameAtDemoTime(moments[i], fps);
        jumpTimeline(n, fps);
        drawFrame(n, fps);
        readFrameRgb(width, height, rgb);
        if (!visit(i, rgb))
            return false;
        stepProgress();
    }
    endProgress();
    return true;
}

int writeGoldenFrames(const CaptureOptions &options)
{
    mkdir(options.output.c_str(), 0755);
    int count = sizeof goldenMoments / sizeof goldenMoments[0];
    std::vector<unsigned char> thumb;
    bool written =
        renderMoments(options, goldenWidth, goldenHeight, goldenFps, goldenMoments, count,
                      [&](int i, const std::vector<unsigned char> &rgb) {
                          char name[32];
                          snprintf(name, sizeof name, "/golden-%06d.png", goldenMoments[i]);
                          if (options.full)
                              return writePngFile(options.output + name, rgb, goldenWidth, goldenHeight);
                          downscale(rgb, goldenWidth, goldenHeight, thumbWidth, thumbHeight, thumb);
                          return writePngFile(options.output + name, thumb, thumbWidth, thumbHeight);
                      });
    if (!written) {
        fprintf(stderr, "glim-capture: could not write the golden frames into %s\n", options.output.c_str());
        return 2;
    }
    return 0;
}

int writeContactSheet(const CaptureOptions &options)
{
    int count = sizeof sheetMoments / sizeof sheetMoments[0];
    int rows = (count + sheetColumns - 1) / sheetColumns;
    int sheetWidth = sheetColumns * (sheetTileWidth + sheetGap) + sheetGap;
    int sheetHeight = rows * (sheetTileHeight + labelHeight) + sheetGap;
    std::vector<unsigned char> sheet((size_t)sheetWidth * sheetHeight * 3, 0), tile;
    bool drawn = renderMoments(
        options, options.width, options.height, options.fps, sheetMoments, count,
        [&](int i, const std::vector<unsigned char> &rgb) {
            downscale(rgb, options.width, options.height, sheetTileWidth, sheetTileHeight, tile);
            int left = sheetGap + (i % sheetColumns) * (sheetTileWidth + sheetGap);
            int top = sheetGap + (i / sheetColumns) * (sheetTileHeight + labelHeight);
            for (int y = 0; y < sheetTileHeight; y++)
                std::copy_n(&tile[(size_t)y * sheetTileWidth * 3], sheetTileWidth * 3,
                            &sheet[((size_t)(top + y) * sheetWidth + left) * 3]);
            long n = firstFrameAtDemoTime(sheetMoments[i], options.fps);
            drawLabel(videoTime(n, options.fps), sheet, sheetWidth, left, top + sheetTileHeight + sheetGap);
            return true;
        });
    if (!drawn)
        return 1;
    if (!writePngFile(options.output, sheet, sheetWidth, sheetHeight)) {
        fprintf(stderr, "glim-capture: could not write %s\n", options.output.c_str());
        return 2;
    }
    return 0;
}

int writeIcons(const CaptureOptions &options)
{
    stretchPictureToFrame(true);
    std::vector<unsigned char> cut((size_t)iconCutSide * iconCutSide * 3), icon;
    bool written =
        renderMoments(options, iconRenderSide, iconRenderSide, goldenFps, &iconMoment, 1,
                      [&](int, const std::vector<unsigned char> &rgb) {
                          for (int y = 0; y < iconCutSide; y++)
                              std::copy_n(&rgb[((size_t)(iconCutTop + y) * iconRenderSide + iconCutLeft) * 3],
                                          iconCutSide * 3, &cut[(size_t)y * iconCutSide * 3]);
                          for (int side : iconSides) {
                              downscale(cut, iconCutSide, iconCutSide, side, side, icon);
                              std::string name =
                                  "/" + std::to_string(side) + "x" + std::to_string(side) + ".png";
                              if (!writePngFile(options.output + name, icon, side, side))
                                  return false;
                          }
                          return true;
                      });
    if (!written) {
        fprintf(stderr, "glim-capture: could not write the icons into %s\n", options.output.c_str());
        return 2;
    }
    return 0;
}
