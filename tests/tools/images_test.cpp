// The made font and sprite images: sizes, where the letters' ink lies, legibility of every line of text
// after the letters overlap, and sprites that fade out before their border.
#include "assets/data_files.h"
#include "assets/text.h"
#include "data_maker.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

namespace
{

const int textImageSize = 256;

struct TextLine {
    const char *text;
    int x;
    int y;
};

// Every line of text the demo draws, at the place it is drawn.
const TextLine shownLines[] = {
    {"coded by tobinn", 0, 0},
    {"music by selk", 0, 0},
    {"hello to", 0, 0},
    {"bentola", 0, 60},
    {"cirrus hollies", 0, 90},
    {"dunemoths", 0, 120},
    {"gravo", 0, 150},
    {"irkanel", 0, 180},
    {"jopp", 0, 210},
    {"lumen", 0, 60},
    {"marblet", 0, 90},
    {"nortrack", 0, 120},
    {"quilt", 0, 150},
    {"rusken", 0, 180},
    {"sundrift", 0, 210},
    {"glim sor buvet", 0, 0},
    {"one amber harbor nine", 0, 0},
    {"quorel", 0, 0},
};

int glyphIndex(char letter)
{
    const char *found = strchr(fontAlphabet, letter);
    return found && letter ? (int)(found - fontAlphabet) : -1;
}

// The text renderer's arithmetic: the pen moves by a letter's width less the overlap, a space moves it
// by the space advance, pixels add and saturate, row 0 and column 0 are clipped. Only the character at
// position onlyIndex is drawn, or all of them when onlyIndex is negative.
void renderReference(const std::vector<unsigned char> &font, const char *text,
                     std::vector<unsigned char> &target, int x, int y, int onlyIndex = -1)
{
    int pen = x;
    for (int i = 0; text[i]; i++) {
        if (text[i] == ' ') {
            pen += spaceAdvance;
            continue;
        }
        int j = glyphIndex(text[i]);
        ASSERT_GE(j, 0) << "no glyph for '" << text[i] << "'";
        int first = glyphColumns[j][0], end = glyphColumns[j][1];
        if (onlyIndex < 0 || onlyIndex == i)
            for (int r = 0; r < glyphRows; r++)
                for (int c = first; c < end; c++) {
                    int tx = pen + (c - first), ty = y + r;
                    if (tx > 0 && tx < textImageSize && ty > 0 && ty < textImageSize) {
                        int s = target[ty * textImageSize + tx] + font[r * fontImageWidth + c];
                        target[ty * textImageSize + tx] = s > 255 ? 255 : s;
                    }
                }
        pen += end - first - glyphOverlap;
    }
}

// First and last column holding any ink in a grey image, or (-1, -1) for an empty image.
std::pair<int, int> inkColumns(const std::vector<unsigned char> &image, int width, int height)
{
    int lo = -1, hi = -1;
    for (int c = 0; c < width; c++)
        for (int r = 0; r < height; r++)
            if (image[r * width + c]) {
                lo = lo < 0 ? c : lo;
                hi = c;
                break;
            }
    return {lo, hi};
}

// First and last font row holding ink of letter j.
std::pair<int, int> inkRows(const std::vector<unsigned char> &font, int j)
{
    int lo = -1, hi = -1;
    for (int r = 0; r < fontImageHeight; r++)
        for (int c = glyphColumns[j][0]; c < glyphColumns[j][1]; c++)
            if (font[r * fontImageWidth + c]) {
                lo = lo < 0 ? r : lo;
                hi = r;
                break;
            }
    return {lo, hi};
}

int glyphOwning(int column)
{
    for (int j = 0; j < glyphCount; j++)
        if (column >= glyphColumns[j][0] && column < glyphColumns[j][1])
            return j;
    return -1;
}

std::vector<unsigned char> readFile(const std::string &path)
{
    std::vector<unsigned char> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int ch;
    while ((ch = fgetc(file)) != EOF)
        bytes.push_back((unsigned char)ch);
    fclose(file);
    return bytes;
}

} // namespace

TEST(FontImage, EveryLetterInksOnlyItsOwnColumns)
{
    std::vector<unsigned char> font = makeFontImage();
    ASSERT_EQ(font.size(), (size_t)fontImageWidth * fontImageHeight);

    for (int c = 0; c < fontImageWidth; c++) {
        int owner = glyphOwning(c);
        for (int r = 0; r < fontImageHeight; r++)
            if (owner < 0) {
                ASSERT_EQ(font[r * fontImageWidth + c], 0) << "ink outside every letter at column " << c;
            }
        // Row 0 of a line drawn at the top of an image is clipped away, so no letter may need it.
        EXPECT_EQ(font[c], 0) << "ink in row 0 at column " << c;
    }
    for (int j = 0; j < glyphCount; j++) {
        int full = 0, partial = 0;
        for (int r = 0; r < fontImageHeight; r++)
            for (int c = glyphColumns[j][0]; c < glyphColumns[j][1]; c++) {
                unsigned char v = font[r * fontImageWidth + c];
                full += v == 255;
                partial += v > 0 && v < 255;
            }
        EXPECT_GT(full, 10) << "letter " << fontAlphabet[j] << " has hardly any solid ink";
        EXPECT_GT(partial, 5) << "letter " << fontAlphabet[j] << " has no anti-aliased edge";
    }
}

TEST(FontImage, LettersShareOneBaselineWithAscendersAndDescenders)
{
    std::vector<unsigned char> font = makeFontImage();
    // Lower letters without ascender or descender; round ones may overshoot by one row.
    const char *xLetters = "acemnorsuvxz";
    const char *ascenders = "bdhkl";
    const char *descenders = "gjpqy";
    int xTop = inkRows(font, glyphIndex('x')).first;
    int baseline = inkRows(font, glyphIndex('x')).second;
    EXPECT_GE(baseline - xTop + 1, 11) << "x-height";
    EXPECT_LE(baseline - xTop + 1, 15) << "x-height";
    for (const char *p = xLetters; *p; p++) {
        std::pair<int, int> rows = inkRows(font, glyphIndex(*p));
        EXPECT_NEAR(rows.first, xTop, 1) << *p;
        EXPECT_NEAR(rows.second, baseline, 1) << *p;
    }
    for (const char *p = ascenders; *p; p++) {
        std::pair<int, int> rows = inkRows(font, glyphIndex(*p));
        EXPECT_LE(rows.first, xTop - 4) << *p << " rises above the x-height";
        EXPECT_NEAR(rows.second, baseline, 1) << *p;
    }
    for (const char *p = descenders; *p; p++)
        EXPECT_GE(inkRows(font, glyphIndex(*p)).second, baseline + 4) << *p << " descends below the baseline";
}

TEST(FontImage, NeighbouringLettersKeepAColumnApartInEveryShownLine)
{
    std::vector<unsigned char> font = makeFontImage();
    for (const TextLine &line : shownLines) {
        SCOPED_TRACE(line.text);
        std::vector<unsigned char> whole(textImageSize * textImageSize, 0);
        renderReference(font, line.text, whole, line.x, line.y);
        // The line must fit the image: its last ink column stays inside and the last row of the letters
        // lands in the image.
        int lastColumn = inkColumns(whole, textImageSize, textImageSize).second;
        EXPECT_GT(lastColumn, 0);
        EXPECT_LT(lastColumn, textImageSize - 1);
        EXPECT_LE(line.y + glyphRows, textImageSize);

        std::pair<int, int> previous(-1, -1);
        char previousLetter = 0;
        for (int i = 0; line.text[i]; i++) {
            if (line.text[i] == ' ')
                continue;
            std::vector<unsigned char> alone(textImageSize * textImageSize, 0);
            renderReference(font, line.text, alone, line.x, line.y, i);
            std::pair<int, int> ink = inkColumns(alone, textImageSize, textImageSize);
            ASSERT_GE(ink.first, 0) << "letter " << i << " left no ink";
            if (previous.second >= 0) {
                EXPECT_GE(ink.first - previous.second, 2)
                    << "'" << previousLetter << "' and '" << line.text[i] << "' touch: columns "
                    << previous.second << " and " << ink.first;
            }
            previous = ink;
            previousLetter = line.text[i];
        }
    }
}

TEST(FontImage, AnyTwoLettersKeepAColumnApart)
{
    // A stronger form of the rule above: it holds for every pair, so new lines stay legible too.
    std::vector<unsigned char> font = makeFontImage();
    for (int a = 0; a < glyphCount; a++)
        for (int b = 0; b < glyphCount; b++) {
            char pair[3] = {fontAlphabet[a], fontAlphabet[b], 0};
            std::vector<unsigned char> left(textImageSize * textImageSize, 0);
            std::vector<unsigned char> right(textImageSize * textImageSize, 0);
            renderReference(font, pair, left, 10, 10, 0);
            renderReference(font, pair, right, 10, 10, 1);
            EXPECT_GE(inkColumns(right, textImageSize, textImageSize).first -
                          inkColumns(left, textImageSize, textImageSize).second,
                      2)
                << pair;
        }
}

TEST(SpriteImages, FadeOutBeforeTheirBorderAndCoverAFairShare)
{
    const int border = 2;
    for (int i = 0; i < sliderImageCount; i++) {
        SCOPED_TRACE("sprite " + std::to_string(i));
        std::vector<unsigned char> sprite = makeSpriteImage(i);
        ASSERT_EQ(sprite.size(), (size_t)sliderImageSize * sliderImageSize);
        int bright = 0, partial = 0;
        for (int r = 0; r < sliderImageSize; r++)
            for (int c = 0; c < sliderImageSize; c++) {
                unsigned char v = sprite[r * sliderImageSize + c];
                bool onBorder = r < border || c < border || r >= sliderImageSize - border ||
                                c >= sliderImageSize - border;
                if (onBorder) {
                    ASSERT_EQ(v, 0) << "row " << r << " column " << c;
                }
                bright += v > 64;
                partial += v > 0 && v < 255;
            }
        EXPECT_GT(bright, sliderImageSize * sliderImageSize * 15 / 100) << "covers too little";
        EXPECT_GT(partial, 100) << "no anti-aliasing";
    }
}

TEST(SpriteImages, AreDistinctFigures)
{
    for (int a = 0; a < sliderImageCount; a++)
        for (int b = a + 1; b < sliderImageCount; b++) {
            std::vector<unsigned char> first = makeSpriteImage(a), second = makeSpriteImage(b);
            int differing = 0;
            for (int p = 0; p < sliderImageSize * sliderImageSize; p++)
                differing += abs(first[p] - second[p]) > 48;
            EXPECT_GT(differing, sliderImageSize * sliderImageSize / 10) << "sprites " << a << " and " << b;
        }
}

TEST(MadeImages, AreTheSameOnEveryRunAndLandInTheDataDirectory)
{
    std::vector<unsigned char> font = makeFontImage();
    EXPECT_EQ(font, makeFontImage());
    // The files in the build tree come from another process, so this also catches anything that
    // depends on the state of memory.
    std::string data = std::string(GLIM_BUILD_DIR) + "/data/";
    EXPECT_EQ(readFile(data + "font.raw"), font);
    for (int i = 0; i < sliderImageCount; i++) {
        std::vector<unsigned char> sprite = makeSpriteImage(i);
        EXPECT_EQ(sprite, makeSpriteImage(i)) << i;
        EXPECT_EQ(readFile(data + "slider" + std::to_string(i + 1) + ".raw"), sprite) << i;
    }
}
