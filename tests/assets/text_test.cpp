// Text lines cut from a synthetic font: placement, clipping, overlap and the characters without a glyph;
// and the glyph table against the made font.
#include "assets/data_files.h"
#include "assets/text.h"
#include "data_maker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{

const int size = 256;

// A target image with guard bytes on both sides, so that a write outside it shows.
struct Target {
    std::vector<unsigned char> buffer = std::vector<unsigned char>(size * size + 2 * size, 0);
    unsigned char *image()
    {
        return buffer.data() + size;
    }
    unsigned char at(int column, int row)
    {
        return image()[row * size + column];
    }
    bool guardsClean()
    {
        for (int i = 0; i < size; i++)
            if (buffer[i] != 0 || buffer[size + size * size + i] != 0)
                return false;
        return true;
    }
};

// Every font pixel tells where it came from.
unsigned char fontPattern(int column, int row)
{
    return (unsigned char)((column * 7 + row * 3) % 101 + 1);
}

void fillFontWithPattern()
{
    for (int row = 0; row < fontImageHeight; row++)
        for (int column = 0; column < fontImageWidth; column++)
            fontPixels[row * fontImageWidth + column] = fontPattern(column, row);
}

void fillFont(unsigned char value)
{
    memset(fontPixels, value, sizeof fontPixels);
}

TEST(Text, LetterAtTheOriginLosesColumnZeroAndRowZero)
{
    fillFontWithPattern();
    Target target;
    renderText("a", target.image(), 0, 0, size, size);
    for (int row = 0; row < size; row++) {
        for (int column = 0; column < size; column++) {
            bool written = row >= 1 && row <= 29 && column >= 1 && column <= 15;
            // Target column t holds font column t + 6: the letter "a" starts at font column 6.
            int expected = written ? fontPattern(column + 6, row) : 0;
            ASSERT_EQ(target.at(column, row), expected) << column << ", " << row;
        }
    }
}

TEST(Text, ConsecutiveLettersOverlapByFourColumnsAndSaturate)
{
    struct Case {
        unsigned char fontValue;
        int overlapValue;
    };
    const Case cases[] = {{100, 200}, {128, 255}, {255, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fontValue);
        fillFont(c.fontValue);
        Target target;
        renderText("ab", target.image(), 0, 0, size, size);
        for (int column = 1; column <= 25; column++) {
            int expected = column >= 12 && column <= 15 ? c.overlapValue : c.fontValue;
            EXPECT_EQ(target.at(column, 10), expected) << column;
        }
        EXPECT_EQ(target.at(26, 10), 0);
        EXPECT_EQ(target.at(0, 10), 0);
    }
}

TEST(Text, ClipsAtTheRightAndBottomWithoutWrapping)
{
    fillFont(255);
    Target target;
    renderText("m", target.image(), 250, 240, size, size);
    EXPECT_TRUE(target.guardsClean());
    for (int row = 0; row < size; row++) {
        for (int column = 0; column < size; column++) {
            bool written = row >= 240 && column >= 250;
            ASSERT_EQ(target.at(column, row), written ? 255 : 0) << column << ", " << row;
        }
    }
    // A pen far to the left or above the image writes nothing at all.
    Target outside;
    renderText("mmm", outside.image(), -200, 0, size, size);
    renderText("mmm", outside.image(), 0, -100, size, size);
    for (int i = 0; i < size * size; i++)
        ASSERT_EQ(outside.image()[i], 0);
}

TEST(Text, SpacesAndEmptyTextLeaveTheImageAsItWas)
{
    fillFont(255);
    for (const char *text : {"", " ", "        "}) {
        Target target;
        memset(target.image(), 7, size * size);
        renderText(text, target.image(), 0, 0, size, size);
        for (int i = 0; i < size * size; i++)
            ASSERT_EQ(target.image()[i], 7) << "\"" << text << "\"";
    }
}

// Marking only the first font column of "z", which no other letter shares and no line of the catalogue
// uses, shows where the pen stands after any text followed by "z".
int penAfter(const char *text)
{
    fillFont(0);
    for (int row = 0; row < fontImageHeight; row++)
        fontPixels[row * fontImageWidth + glyphColumns[24][0]] = 255;
    std::string marked = std::string(text) + "z";
    Target target;
    renderText(marked.c_str(), target.image(), 0, 0, size, size);
    int pen = -1;
    for (int column = 0; column < size; column++) {
        if (target.at(column, 1) == 0)
            continue;
        EXPECT_EQ(pen, -1) << "more than one marked column";
        pen = column;
    }
    return pen;
}

TEST(Text, SpaceAndUnknownCharactersAdvanceEightColumns)
{
    EXPECT_EQ(penAfter(" "), 8);
    EXPECT_EQ(penAfter("   "), 24);
    EXPECT_EQ(penAfter("a b"), 12 + 8 + 10);
    // Characters the font lacks draw nothing and leave a gap as wide as a space.
    for (const char *unknown : {"W", "w", "0", "9", ".", "!", "\x7f", "\x80", "\xff", "\t"}) {
        std::string text = std::string("a") + unknown + "b";
        EXPECT_EQ(penAfter(text.c_str()), 12 + 8 + 10) << (int)(unsigned char)unknown[0];
    }
}

TEST(Text, UnknownCharactersDrawNothing)
{
    fillFontWithPattern();
    Target withSpace, withUnknown;
    renderText("ab cd", withSpace.image(), 3, 20, size, size);
    renderText("abWcd", withUnknown.image(), 3, 20, size, size);
    Target only;
    renderText("WXYZ0123456789.,!?w\x80\xc3\xa9\xff", only.image(), 0, 0, size, size);
    EXPECT_EQ(withSpace.buffer, withUnknown.buffer);
    for (int i = 0; i < size * size; i++)
        ASSERT_EQ(only.image()[i], 0);
    EXPECT_TRUE(only.guardsClean());
}

TEST(Text, CatalogueLinesPenAndExtent)
{
    struct Case {
        const char *text;
        int pen;        // where the pen stands after the line, drawn from column 0
        int lastColumn; // the rightmost column written
    };
    const Case cases[] = {
        {"coded by tobinn", 152, 155},
        {"music by selk", 134, 137},
        {"glim sor buvet", 135, 138},
        {"one amber harbor nine", 219, 222},
        {"quorel", 58, 61},
        {"hello to", 73, 76},
        {"bentola", 69, 72},
        {"cirrus hollies", 125, 128},
        {"dunemoths", 102, 105},
        {"gravo", 53, 56},
        {"irkanel", 69, 72},
        {"jopp", 46, 49},
        {"lumen", 59, 62},
        {"marblet", 69, 72},
        {"nortrack", 79, 82},
        {"quilt", 41, 44},
        {"rusken", 64, 67},
        {"sundrift", 73, 76},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(penAfter(c.text), c.pen);
        fillFont(255);
        Target target;
        renderText(c.text, target.image(), 0, 210, size, size);
        int lastColumn = -1, lastRow = -1;
        for (int row = 0; row < size; row++) {
            for (int column = 0; column < size; column++) {
                if (target.at(column, row) == 0)
                    continue;
                lastColumn = std::max(lastColumn, column);
                lastRow = std::max(lastRow, row);
            }
        }
        EXPECT_EQ(lastColumn, c.lastColumn);
        EXPECT_EQ(lastRow, 239);
    }
}

TEST(Text, DrawingTwiceDoublesAndSaturates)
{
    fillFontWithPattern();
    for (int i = 0; i < fontImageWidth * 5; i++)
        fontPixels[i] = 200; // the first rows saturate
    Target once, twice;
    renderText("glim sor buvet", once.image(), 0, 0, size, size);
    renderText("glim sor buvet", twice.image(), 0, 0, size, size);
    renderText("glim sor buvet", twice.image(), 0, 0, size, size);
    int saturated = 0;
    for (int i = 0; i < size * size; i++) {
        int expected = std::min(2 * once.image()[i], 255);
        ASSERT_EQ(twice.image()[i], expected) << i;
        saturated += twice.image()[i] == 255 && once.image()[i] < 255;
    }
    EXPECT_GT(saturated, 0);
}

// Against the made font's pixels: each letter's columns hold its ink whole and nothing of its neighbours',
// so that a letter is drawn neither cut nor with a sliver of the next; and every letter's ink sits in its
// columns with the same blank margins on either side, so that the pen leaves the same gap between any two
// letters (a glyph whose columns are off shows as letters set too close or too far apart).
TEST(Text, EachGlyphHoldsItsLetterWholeWithEvenMarginsInTheMadeFont)
{
    EXPECT_STREQ(fontAlphabet, "abcdefghijklmnopqrstuvxyz");
    std::vector<unsigned char> font = makeFontImage();
    ASSERT_EQ(font.size(), (size_t)fontImageWidth * fontImageHeight);
    auto inked = [&](int column) {
        for (int row = 0; row < fontImageHeight; row++)
            if (font[row * fontImageWidth + column] > 0)
                return true;
        return false;
    };
    int firstMargins[2] = {-1, -1}; // the first letter's, blank columns left and right of its ink
    for (int j = 0; j < glyphCount; j++) {
        int first = glyphColumns[j][0], end = glyphColumns[j][1];
        SCOPED_TRACE(std::string("letter ") + fontAlphabet[j] + " in columns " + std::to_string(first) +
                     " to " + std::to_string(end - 1));
        ASSERT_GE(first, 0);
        ASSERT_LE(end, fontImageWidth);
        EXPECT_GT(end - first, glyphOverlap) << "the pen moves forward";
        int runs = 0, inkFirst = -1, inkLast = -1;
        for (int c = first; c < end; c++)
            if (inked(c)) {
                runs += c == first || !inked(c - 1);
                inkFirst = inkFirst < 0 ? c : inkFirst;
                inkLast = c;
            }
        EXPECT_EQ(runs, 1) << "the letter's ink is in one piece, with no other letter's beside it";
        const int margins[2] = {inkFirst - first, end - 1 - inkLast};
        EXPECT_GT(margins[0], 0) << "the letter is cut on its left";
        EXPECT_GT(margins[1], 0) << "the letter is cut on its right";
        if (j == 0)
            std::copy(margins, margins + 2, firstMargins);
        EXPECT_EQ(margins[0], firstMargins[0]) << "blank columns left of the ink, as letter a has";
        EXPECT_EQ(margins[1], firstMargins[1]) << "blank columns right of the ink, as letter a has";
    }
}

} // namespace
