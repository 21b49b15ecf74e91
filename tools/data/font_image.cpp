// The font image, rendered from an outline font: each letter anti-aliased into its own columns.
#include "data_maker.h"

#include "assets/data_files.h"
#include "assets/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>
#include <stdlib.h>

// The text renderer lays the last four columns of a letter over the first four of the next. Keeping two
// columns clear on the left of every letter and three on the right leaves one empty column between the
// ink of any two neighbours.
const int inkMarginLeft = 2;
const int inkMarginRight = 3;
const int emPixels = 23; // an x-height of 13 rows
const int inkTopRow = 1; // row 0 of a line drawn at the top of an image is clipped away
// Letters are narrowed in steps of 1/64 of their width. Every letter is condensed to 56/64 at least, so
// that the narrow ones, which would fit unsqueezed, keep stems as thin as those of the wide ones.
const int squeezeUnit = 64;
const int commonSqueeze = 56;

struct GlyphBitmap {
    std::vector<unsigned char> pixels;
    int width;
    int rows;
    int top; // rows of ink above the baseline
};

// Renders one letter at the common height, squeezed horizontally until it fits maxWidth columns.
static GlyphBitmap renderLetter(FT_Face face, char letter, int maxWidth)
{
    GlyphBitmap glyph = {};
    for (int squeeze = commonSqueeze; squeeze > 0; squeeze--) {
        FT_Matrix matrix = {0x10000L * squeeze / squeezeUnit, 0, 0, 0x10000L};
        FT_Set_Transform(face, &matrix, nullptr);
        // Light hinting keeps the baseline and x-height on whole rows and leaves the horizontal shapes
        // smooth under the squeeze.
        if (FT_Load_Char(face, (unsigned char)letter, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            break;
        FT_Bitmap &bitmap = face->glyph->bitmap;
        if ((int)bitmap.width > maxWidth)
            continue;
        glyph.width = bitmap.width;
        glyph.rows = bitmap.rows;
        glyph.top = face->glyph->bitmap_top;
        glyph.pixels.resize(glyph.width * glyph.rows);
        for (int r = 0; r < glyph.rows; r++)
            for (int c = 0; c < glyph.width; c++)
                glyph.pixels[r * glyph.width + c] = bitmap.buffer[r * bitmap.pitch + c];
        return glyph;
    }
    fprintf(stderr, "glim-data: the letter %c does not render from %s\n", letter, GLIM_FONT_FILE);
    exit(1);
}

std::vector<unsigned char> makeFontImage()
{
    std::vector<unsigned char> image(fontImageWidth * fontImageHeight, 0);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, GLIM_FONT_FILE, 0, &face) != 0) {
        fprintf(stderr, "glim-data: cannot open the font %s\n", GLIM_FONT_FILE);
        exit(1);
    }
    FT_Set_Pixel_Sizes(face, 0, emPixels);

    GlyphBitmap glyphs[glyphCount];
    int ascent = 0;
    int descent = 0;
    for (int j = 0; j < glyphCount; j++) {
        int room = glyphColumns[j][1] - glyphColumns[j][0] - inkMarginLeft - inkMarginRight;
        glyphs[j] = renderLetter(face, fontAlphabet[j], room);
        ascent = glyphs[j].top > ascent ? glyphs[j].top : ascent;
        int below = glyphs[j].rows - glyphs[j].top;
        descent = below > descent ? below : descent;
    }
    // One baseline for all letters, the tallest ascender and the deepest descender centred in the rows.
    int usableRows = fontImageHeight - inkTopRow;
    int baseline = inkTopRow + (usableRows - ascent - descent) / 2 + ascent;

    for (int j = 0; j < glyphCount; j++) {
        const GlyphBitmap &glyph = glyphs[j];
        int room = glyphColumns[j][1] - glyphColumns[j][0] - inkMarginLeft - inkMarginRight;
        int left = glyphColumns[j][0] + inkMarginLeft + (room - glyph.width) / 2;
        int top = baseline - glyph.top;
        for (int r = 0; r < glyph.rows; r++)
            for (int c = 0; c < glyph.width; c++)
                image[(top + r) * fontImageWidth + left + c] = glyph.pixels[r * glyph.width + c];
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image;
}
