// The font image, rendered from an outline font: each letter fitted to its own columns, anti-aliased.
#include "data_maker.h"

#include "assets/data_files.h"
#include "assets/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The text renderer lays the last four columns of a letter over the first four of the next. Every
// letter's ink starts sharply at column 2 of its slot and ends at the fourth or fifth column from its
// end, so any two neighbours keep one or two blank columns between their solid ink and never touch.
const int inkFirstColumn = 2;
const int inkRightMargin = 3;      // blank columns after the last ink, at least
const unsigned char solidInk = 96; // grey above this reads as ink
const int emPixels = 24;           // an x-height of 13 rows
const int inkTopRow = 1;           // row 0 of a line drawn at the top of an image is clipped away
// Every vertical stroke is brought to this weight in pixels, whatever the letter's squeeze: at any
// sub-pixel position it covers two or three columns solidly, and the narrowest letter, "t" in 9 columns,
// still has room for its crossbar.
const double stemPixels = 2.4;
// Horizontal strokes (bars, serifs, the crossbar of "t", the tail of "y") are thickened by this much in
// pixels, their upper and lower edges moved apart by half of it each. Nothing moves sideways, so stems,
// ink columns and the spacing stay as they are, and the letters carry as much light as heavier stems
// would without the "t" losing its crossbar.
const double barGainPixels = 0.7;
const int scaleSteps = 256; // letters are narrowed or widened in steps of 1/256
const int leastScale = 64;  // to a quarter of their width at the most
const int shiftSteps = 16;  // and moved sideways in steps of 1/16 pixel to land their left edge sharp
// Placements at least this close to the widest (in 1/64) compete on crispness.
const int crispTolerance = 4;
const int scratchMargin = 8; // blank columns around a letter while it is tried

// A letter tried in a scratch image as tall as the font and as wide as its slot and a margin each side.
struct Rendering {
    std::vector<unsigned char> pixels;
    int width;
    int firstInk; // first and last column holding any ink
    int lastInk;
    int firstSolid; // first and last column holding solid ink
    int lastSolid;
};

static void fail(const char *what, char letter)
{
    fprintf(stderr, "glim-data: %s %c from %s\n", what, letter, GLIM_FONT_FILE);
    exit(1);
}

static FT_Outline loadOutline(FT_Library library, FT_Face face, char letter)
{
    // Light hinting keeps the baseline and x-height on whole rows and leaves the horizontal shapes
    // smooth under the squeeze.
    FT_Outline copy = {};
    if (FT_Load_Char(face, (unsigned char)letter, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
        FT_Outline_New(library, face->glyph->outline.n_points, face->glyph->outline.n_contours, &copy) != 0 ||
        FT_Outline_Copy(&face->glyph->outline, &copy) != 0)
        fail("cannot load the letter", letter);
    return copy;
}

// Renders the outline scaled by scale/scaleSteps across, emboldened across by embolden (26.6 pixels,
// negative thins) and up and down by barGainPixels, and moved right by shift/shiftSteps of a pixel; all
// of it magnified by magnify in both directions, in an image as many times larger.
static Rendering renderLetter(FT_Library library, const FT_Outline &source, int scale, FT_Pos embolden,
                              int shift, int baseline, int width, int magnify = 1)
{
    Rendering r = {};
    int rows = glyphRows * magnify;
    r.width = (width + 2 * scratchMargin) * magnify;
    r.pixels.assign(r.width * rows, 0);
    FT_Outline outline = {};
    FT_Outline_New(library, source.n_points, source.n_contours, &outline);
    FT_Outline_Copy(&source, &outline);
    FT_Matrix matrix = {0x10000L * scale * magnify / scaleSteps, 0, 0, 0x10000L * magnify};
    FT_Outline_Transform(&outline, &matrix);
    FT_Outline_EmboldenXY(&outline, embolden * magnify, (FT_Pos)(barGainPixels * 64) * magnify);
    FT_Outline_Translate(&outline, (scratchMargin * 64 + shift * 64 / shiftSteps) * magnify,
                         (glyphRows - baseline) * 64 * magnify);

    FT_Bitmap bitmap = {};
    bitmap.rows = rows;
    bitmap.width = r.width;
    bitmap.pitch = r.width;
    bitmap.buffer = r.pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(library, &outline, &bitmap);
    FT_Outline_Done(library, &outline);

    r.firstInk = r.firstSolid = -1;
    for (int c = 0; c < r.width; c++)
        for (int row = 0; row < rows; row++) {
            unsigned char v = r.pixels[row * r.width + c];
            if (v > 0) {
                r.firstInk = r.firstInk < 0 ? c : r.firstInk;
                r.lastInk = c;
            }
            if (v > solidInk) {
                r.firstSolid = r.firstSolid < 0 ? c : r.firstSolid;
                r.lastSolid = c;
            }
        }
    return r;
}

struct Candidate {
    Rendering rendering;
    int scale;
    FT_Pos embolden;
    int shift;
};

// Grey that is neither ink nor paper, summed over the letter.
static long fuzz(const Rendering &r)
{
    long sum = 0;
    for (unsigned char v : r.pixels)
        sum += v < 255 - v ? v : 255 - v;
    return sum;
}

// Grey summed across the middle row of the x-height: the weight of the strokes that row crosses.
static double rowWeight(const Rendering &r, int row)
{
    int sum = 0;
    for (int c = 0; c < r.width; c++)
        sum += r.pixels[row * r.width + c];
    return sum / 255.0;
}

// The letter's outline squeezed, its strokes brought to stemPixels and moved sideways until its ink fills
// the room of its slot with a sharp left edge.
static Candidate fitLetter(FT_Library library, const FT_Outline &outline, int j, double naturalStem,
                           int baseline)
{
    int width = glyphColumns[j][1] - glyphColumns[j][0];
    int room = width - inkFirstColumn - inkRightMargin; // columns the ink may cover
    std::vector<Candidate> candidates;
    int widest = 0;
    for (int shift = 0; shift < shiftSteps; shift++) {
        // The widest scale whose ink fits the room.
        int low = leastScale, high = scaleSteps * 3 / 2;
        Candidate fit = {};
        while (low <= high) {
            int scale = (low + high) / 2;
            FT_Pos embolden = (FT_Pos)((stemPixels - naturalStem * scale / scaleSteps) * 64);
            Rendering r = renderLetter(library, outline, scale, embolden, shift, baseline, width);
            if (r.lastInk - r.firstInk + 1 <= room) {
                fit = {r, scale, embolden, shift};
                low = scale + 1;
            } else {
                high = scale - 1;
            }
        }
        // Its left edge sharp, and solid ink reaching the last column of the room or the one before.
        const Rendering &r = fit.rendering;
        if (fit.scale > 0 && r.firstSolid == r.firstInk && r.lastSolid - r.firstInk + 2 >= room) {
            candidates.push_back(fit);
            widest = fit.scale > widest ? fit.scale : widest;
        }
    }
    if (widest == 0)
        fail("cannot fit the letter", fontAlphabet[j]);
    // Of the placements nearly as wide as the widest, the crispest: the least grey between ink and paper.
    const Candidate *best = nullptr;
    long bestFuzz = 0;
    for (const Candidate &c : candidates) {
        long f = fuzz(c.rendering);
        if (c.scale * 64 >= widest * (64 - crispTolerance) && (!best || f < bestFuzz)) {
            best = &c;
            bestFuzz = f;
        }
    }
    return *best;
}

std::vector<unsigned char> makeFontImage(int magnify)
{
    const int imageWidth = fontImageWidth * magnify;
    std::vector<unsigned char> image((size_t)imageWidth * fontImageHeight * magnify, 0);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, GLIM_FONT_FILE, 0, &face) != 0) {
        fprintf(stderr, "glim-data: cannot open the font %s\n", GLIM_FONT_FILE);
        exit(1);
    }
    FT_Set_Pixel_Sizes(face, 0, emPixels);

    FT_Outline outlines[glyphCount];
    FT_Pos ascent = 0, descent = 0;
    for (int j = 0; j < glyphCount; j++) {
        outlines[j] = loadOutline(library, face, fontAlphabet[j]);
        FT_BBox box;
        FT_Outline_Get_CBox(&outlines[j], &box);
        ascent = box.yMax > ascent ? box.yMax : ascent;
        descent = -box.yMin > descent ? -box.yMin : descent;
    }
    // One baseline for all letters, the tallest ascender and the deepest descender centred in the rows.
    int ascentRows = (int)((ascent + 63) / 64), descentRows = (int)((descent + 63) / 64);
    int baseline = inkTopRow + (glyphRows - inkTopRow - ascentRows - descentRows) / 2 + ascentRows;
    // The typeface's own stem weight: that of "l" across the middle of the x-height.
    const FT_Outline &x = outlines[strchr(fontAlphabet, 'x') - fontAlphabet];
    const FT_Outline &l = outlines[strchr(fontAlphabet, 'l') - fontAlphabet];
    FT_BBox xBox;
    FT_Outline_Get_CBox(&x, &xBox);
    int middleRow = baseline - (int)(xBox.yMax / 64) / 2;
    double naturalStem = rowWeight(renderLetter(library, l, scaleSteps, 0, 0, baseline, emPixels), middleRow);

    // Each letter is fitted at the image's own size; a magnified image draws the same fit finer.
    for (int j = 0; j < glyphCount; j++) {
        Candidate fit = fitLetter(library, outlines[j], j, naturalStem, baseline);
        int left = (glyphColumns[j][0] + inkFirstColumn - fit.rendering.firstInk) * magnify;
        int width = glyphColumns[j][1] - glyphColumns[j][0];
        const Rendering best = magnify == 1 ? fit.rendering
                                            : renderLetter(library, outlines[j], fit.scale, fit.embolden,
                                                           fit.shift, baseline, width, magnify);
        for (int r = 0; r < glyphRows * magnify; r++)
            for (int c = best.firstInk; c <= best.lastInk; c++)
                image[(size_t)r * imageWidth + left + c] = best.pixels[r * best.width + c];
    }
    for (int j = 0; j < glyphCount; j++)
        FT_Outline_Done(library, &outlines[j]);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image;
}
