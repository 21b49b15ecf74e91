// The disc rasteriser, its column spans and the glow image, checked against their known figures.
#include "assets/textures.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Both row bounds are inclusive, so {128, 8, 245} stands for 238 rows. The same type carries the
// expected figures of a DiscCase and the result measured by spanOf.
struct ColumnSpan {
    int column;
    int firstRow;
    int lastRow;
};

// The disc is centred on size / 2 and all bounds are inclusive: size 256 with radiusX 100 gives
// columns 128 - 100 = 28 to 128 + 100 = 228. The spans sample the centre column, one halfway out
// and the last one.
struct DiscCase {
    int size, radiusX, radiusY;
    uint32_t value;
    int pixelCount;
    int firstColumn, lastColumn;
    std::vector<ColumnSpan> spans;
};

// Rows set in one column, as first and last; -1, -1 when none is set. Fails if the column has a gap.
ColumnSpan spanOf(const std::vector<uint32_t> &image, int size, int column, uint32_t value)
{
    ColumnSpan span = {column, -1, -1};
    for (int row = 0; row < size; row++) {
        if (image[row * size + column] != value)
            continue;
        if (span.firstRow < 0)
            span.firstRow = row;
        // This compares with the previous matching row, so it has to run before lastRow moves on.
        // With rows 3, 4 and 7 set, lastRow is still 4 at row 7, not 6, and the check fails.
        EXPECT_TRUE(span.lastRow < 0 || span.lastRow == row - 1) << "gap in column " << column;
        span.lastRow = row;
    }
    return span;
}

TEST(Disc, FillsTheKnownPixels)
{
    // The spans are not symmetric about the centre row, because the fill ends three rows early.
    // For radiusY 120 the centre column starts at 128 - 120 = 8 and ends at 128 + 120 - 3 = 245.
    const DiscCase cases[] = {
        {256, 100, 120, 0x4B4B4B4B, 37498, 28, 228, {{128, 8, 245}, {178, 24, 229}, {228, 118, 135}}},
        {128, 60, 64, 0x32323232, 11942, 4, 124, {{64, 0, 125}, {94, 9, 116}, {124, 57, 68}}},
    };
    for (const DiscCase &disc : cases) {
        SCOPED_TRACE(disc.size);
        std::vector<uint32_t> image(disc.size * disc.size, 0);
        fillEllipse(disc.size / 2, disc.size / 2, disc.radiusX, disc.radiusY, image.data(), disc.value,
                    disc.size, disc.size);
        int count = 0, firstColumn = -1, lastColumn = -1;
        for (int row = 0; row < disc.size; row++) {
            for (int column = 0; column < disc.size; column++) {
                uint32_t pixel = image[row * disc.size + column];
                // A pixel is either untouched or exactly the fill value, which lets the count
                // below treat anything non-zero as part of the disc.
                ASSERT_TRUE(pixel == 0 || pixel == disc.value);
                if (pixel == 0)
                    continue;
                count++;
                if (firstColumn < 0 || column < firstColumn)
                    firstColumn = column;
                if (column > lastColumn)
                    lastColumn = column;
            }
        }
        EXPECT_EQ(count, disc.pixelCount);
        EXPECT_EQ(firstColumn, disc.firstColumn);
        EXPECT_EQ(lastColumn, disc.lastColumn);
        for (const ColumnSpan &expected : disc.spans) {
            ColumnSpan span = spanOf(image, disc.size, expected.column, disc.value);
            EXPECT_EQ(span.firstRow, expected.firstRow) << "column " << expected.column;
            EXPECT_EQ(span.lastRow, expected.lastRow) << "column " << expected.column;
        }
        // The returned spans are dropped here: the calls are made for the gap check inside spanOf,
        // which the sampled columns alone would not cover. Empty columns pass.
        for (int column = 0; column < disc.size; column++)
            spanOf(image, disc.size, column, disc.value);
    }
}

TEST(Disc, LeavesPixelsOutsideAsTheyWere)
{
    // A non-zero background tells pixels left alone from pixels cleared to zero, which the
    // zero-filled images of the test above cannot do.
    std::vector<uint32_t> image(128 * 128, 0x01020304);
    fillEllipse(64, 64, 60, 64, image.data(), 0x32323232, 128, 128);
    EXPECT_EQ(image[0], 0x01020304u);
    EXPECT_EQ(image[127 * 128 + 127], 0x01020304u);
    EXPECT_EQ(image[64 * 128 + 64], 0x32323232u);
}

TEST(ColumnSpan, ClipsAndStopsThreeRowsShort)
{
    const int width = 4, height = 30;
    struct Case {
        int column, rowStart, rowEnd;
        int firstRow, lastRow; // -1, -1: nothing written
    };
    // The expected rows run from max(rowStart, 0) to min(rowEnd, height) - 3. For {1, 25, 40} the
    // end is clipped to 30, giving 25 to 27; for {1, 10, 12} the last row would be 9, before the
    // first, so nothing is written. Without a column check, column 4 would land in column 0 of the
    // next row.
    const Case cases[] = {
        {1, 10, 13, 10, 10},       // the shortest span: one row
        {1, 10, 12, -1, -1},       // rowEnd = rowStart + 2
        {1, 10, 11, -1, -1},       // shorter still
        {1, 12, 10, -1, -1},       // reversed
        {1, -5, 20, 0, 17},        // clipped at the top
        {1, 25, 40, 25, 27},       // clipped at the bottom
        {1, -9, 99, 0, 27},        // clipped at both ends
        {width, 0, 20, -1, -1},    // column equal to width
        {-1, 0, 20, -1, -1},       // column left of the image
        {0, 0, 30, 0, 27},         // first column
        {width - 1, 0, 30, 0, 27}, // last column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.rowStart << " " << c.rowEnd);
        // Guard words before and after the image catch a write that leaves it.
        std::vector<uint32_t> buffer(width * height + 2 * width, 0);
        // One full row of guard words lies on each side, so column -1 in row 0 would hit the front
        // guard and column 4 in row 29 the back one.
        uint32_t *image = buffer.data() + width;
        fillColumnSpan(c.column, c.rowStart, c.rowEnd, image, 7, width, height);
        for (int i = 0; i < width; i++) {
            EXPECT_EQ(buffer[i], 0u);
            EXPECT_EQ(buffer[width + width * height + i], 0u);
        }
        for (int row = 0; row < height; row++) {
            for (int column = 0; column < width; column++) {
                bool inside = column == c.column && row >= c.firstRow && row <= c.lastRow && c.firstRow >= 0;
                EXPECT_EQ(image[row * width + column], inside ? 7u : 0u)
                    << "row " << row << " column " << column;
            }
        }
    }
}

TEST(Glow, KnownValuesAlongTheMiddleRowAndAtTheCorners)
{
    // The fill of 99 is not an expected value, so the zeros checked below must have been written
    // by fillGlowImage.
    std::vector<unsigned char> glow(glowImageSize * glowImageSize, 99);
    fillGlowImage(glow.data());
    struct Case {
        int column, row, value;
    };
    // The glow stays at 255 up to 42 columns from the centre and reaches 0 at 103. The three
    // points valued 129 all lie 72 pixels from the centre, to the right, below and to the left,
    // which checks that it is round.
    const Case cases[] = {
        {128, 128, 255}, {170, 128, 255}, {171, 128, 252}, {200, 128, 129}, {228, 128, 10},
        {230, 128, 1},   {231, 128, 0},   {255, 128, 0},   {0, 0, 0},       {255, 0, 0},
        {0, 255, 0},     {255, 255, 0},   {128, 200, 129}, {56, 128, 129},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glow[c.row * glowImageSize + c.column], c.value) << c.column << ", " << c.row;
    for (int column = 231; column < glowImageSize; column++)
        EXPECT_EQ(glow[128 * glowImageSize + column], 0) << column;
}

} // namespace
