// The made font and sprite images: sizes, where the letters' ink lies, legibility of every line of text
// after the letters overlap, even spacing and stroke weight, and sprites that fade out before their border
// and keep the shapes of their figures.
#include "assets/data_files.h"
#include "assets/text.h"
#include "data_maker.h"
#include "files.h"

#include <gtest/gtest.h>

#include <map>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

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

// Grey above this reads as ink to the eye; fainter pixels are the anti-aliased fringe.
const int solidInk = 96;
// A strip just wide enough for two letters, so that every pair is drawn by the text renderer itself.
const int stripWidth = 64;

struct Strip {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(stripWidth * glyphRows, 0);
};

// Draws text through the demo's renderer from the made font file, pen at column 1 (column 0 is clipped).
Strip drawStrip(const char *text, int pen = 1)
{
    Strip strip;
    renderText(text, strip.pixels.data(), pen, 0, stripWidth, glyphRows);
    return strip;
}

// First and last column of a strip holding grey above threshold, or (-1, -1).
std::pair<int, int> stripColumns(const Strip &strip, int threshold)
{
    int lo = -1, hi = -1;
    for (int c = 0; c < stripWidth; c++)
        for (int r = 0; r < glyphRows; r++)
            if (strip.pixels[r * stripWidth + c] > threshold) {
                lo = lo < 0 ? c : lo;
                hi = c;
                break;
            }
    return {lo, hi};
}

int advanceOf(int j)
{
    return glyphColumns[j][1] - glyphColumns[j][0] - glyphOverlap;
}

void loadMadeFont()
{
    loadDataFile((std::string(GLIM_BUILD_DIR) + "/data/font.raw").c_str(), fontPixels, sizeof fontPixels);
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

TEST(FontImage, EveryPairOfLettersIsSpacedAlike)
{
    // Each pair drawn whole and each of its letters alone, the second starting where the renderer's pen
    // puts it; between their solid ink lies exactly one blank column, for all 625 pairs.
    loadMadeFont();
    std::map<int, int> gaps;
    for (int a = 0; a < glyphCount; a++)
        for (int b = 0; b < glyphCount; b++) {
            char pair[3] = {fontAlphabet[a], fontAlphabet[b], 0};
            char first[2] = {pair[0], 0}, second[2] = {pair[1], 0};
            Strip whole = drawStrip(pair), left = drawStrip(first),
                  right = drawStrip(second, 1 + advanceOf(a));
            int leftEnd = stripColumns(left, solidInk).second,
                rightStart = stripColumns(right, solidInk).first;
            ASSERT_GE(leftEnd, 0) << pair;
            ASSERT_GT(rightStart, leftEnd) << pair << ": solid ink overlaps";
            gaps[rightStart - leftEnd - 1]++;
            // The pair is its two letters added where they overlap, so the second one stood where its
            // pen put it; and their added grey must not fill the gap with solid ink.
            for (int p = 0; p < stripWidth * glyphRows; p++) {
                int sum = left.pixels[p] + right.pixels[p];
                ASSERT_EQ(whole.pixels[p], sum > 255 ? 255 : sum) << pair << " pixel " << p;
            }
            for (int c = leftEnd + 1; c < rightStart; c++)
                for (int r = 0; r < glyphRows; r++)
                    ASSERT_LE(whole.pixels[r * stripWidth + c], solidInk) << pair << " column " << c;
        }
    std::string histogram;
    for (const std::pair<const int, int> &gap : gaps)
        histogram += " " + std::to_string(gap.second) + " pairs at " + std::to_string(gap.first) + ";";
    EXPECT_EQ(gaps.size(), 1u) << histogram;
    EXPECT_EQ(gaps.begin()->first, 1) << histogram;
}

TEST(FontImage, VerticalStrokesShareOneWeight)
{
    // A vertical stroke: a run of columns solid through the middle rows of the x-height whose ink does
    // not drift sideways from the top of those rows to the bottom (diagonals do). Its weight is the grey
    // summed across it and one column either side, in pixels, at its thinnest row.
    loadMadeFont();
    std::pair<int, int> xRows(-1, -1);
    Strip x = drawStrip("x");
    for (int r = 0; r < glyphRows; r++)
        for (int c = 0; c < stripWidth; c++)
            if (x.pixels[r * stripWidth + c] > solidInk) {
                xRows.first = xRows.first < 0 ? r : xRows.first;
                xRows.second = r;
                break;
            }
    const int bandRows = 7;
    int bandTop = (xRows.first + xRows.second) / 2 - bandRows / 2, bandBottom = bandTop + bandRows - 1;

    struct Stroke {
        char letter;
        int columns;
        double weight;
    };
    std::vector<Stroke> strokes;
    for (int j = 0; j < glyphCount; j++) {
        char letter[2] = {fontAlphabet[j], 0};
        Strip strip = drawStrip(letter);
        auto at = [&](int c, int r) {
            return c >= 0 && c < stripWidth ? strip.pixels[r * stripWidth + c] : 0;
        };
        int run = 0;
        for (int c = 0; c <= stripWidth; c++) {
            bool solid = c < stripWidth;
            for (int r = bandTop; r <= bandBottom && solid; r++)
                solid = at(c, r) > solidInk;
            if (solid) {
                run++;
                continue;
            }
            if (run == 0)
                continue;
            int from = c - run - 1, to = c; // the run and one column either side
            double thinnest = 1e9, centre[2] = {0, 0};
            for (int r = bandTop; r <= bandBottom; r++) {
                double sum = 0, moment = 0;
                for (int k = from; k <= to; k++) {
                    sum += at(k, r);
                    moment += at(k, r) * (double)k;
                }
                thinnest = sum / 255 < thinnest ? sum / 255 : thinnest;
                if (r == bandTop || r == bandBottom)
                    centre[r == bandBottom] = moment / sum;
            }
            if (fabs(centre[1] - centre[0]) < 0.5)
                strokes.push_back({letter[0], run, thinnest});
            run = 0;
        }
    }
    ASSERT_FALSE(strokes.empty());
    // Every letter built on stems shows them.
    for (const char *p = "bdfhijklmnpqrtu"; *p; p++) {
        bool found = false;
        for (const Stroke &stroke : strokes)
            found = found || stroke.letter == *p;
        EXPECT_TRUE(found) << "no vertical stroke found in " << *p;
    }
    const Stroke *thinnest = &strokes[0], *heaviest = &strokes[0], *narrowest = &strokes[0],
                 *widest = &strokes[0];
    for (const Stroke &stroke : strokes) {
        thinnest = stroke.weight < thinnest->weight ? &stroke : thinnest;
        heaviest = stroke.weight > heaviest->weight ? &stroke : heaviest;
        narrowest = stroke.columns < narrowest->columns ? &stroke : narrowest;
        widest = stroke.columns > widest->columns ? &stroke : widest;
    }
    EXPECT_LE(widest->columns - narrowest->columns, 1)
        << "'" << narrowest->letter << "' has a stroke of " << narrowest->columns << " solid columns, '"
        << widest->letter << "' one of " << widest->columns;
    EXPECT_LE(heaviest->weight - thinnest->weight, 1.0)
        << "'" << thinnest->letter << "' has a stroke of " << thinnest->weight << " pixels, '"
        << heaviest->letter << "' one of " << heaviest->weight;
}

TEST(FontImage, EveryShownLineReadsBackByOcr)
{
    // Each line drawn where the demo draws it, cut out, enlarged four times as dark text on white and
    // read by tesseract as one line of text.
    const char *ocr = "/usr/bin/tesseract";
    if (access(ocr, X_OK) != 0)
        GTEST_SKIP() << "no tesseract to read the lines";
    loadMadeFont();
    char dirTemplate[] = "/tmp/glim-ocr-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    const int zoom = 4, border = 20;
    const int width = textImageSize * zoom + 2 * border, height = glyphRows * zoom + 2 * border;
    std::string script;
    int count = 0;
    for (const TextLine &line : shownLines) {
        std::vector<unsigned char> text(textImageSize * textImageSize, 0);
        renderText(line.text, text.data(), line.x, line.y, textImageSize, textImageSize);
        std::vector<unsigned char> page(width * height, 255);
        for (int r = 0; r < glyphRows * zoom; r++)
            for (int c = 0; c < textImageSize * zoom; c++)
                page[(border + r) * width + border + c] =
                    255 - text[(line.y + r / zoom) * textImageSize + c / zoom];
        std::string name = dir + "/line" + std::to_string(count++);
        FILE *file = fopen((name + ".pgm").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fprintf(file, "P5 %d %d 255\n", width, height);
        fwrite(page.data(), 1, page.size(), file);
        fclose(file);
        script += "OMP_THREAD_LIMIT=1 " + std::string(ocr) + " " + name + ".pgm " + name +
                  " --psm 7 2>/dev/null && ";
    }
    ASSERT_EQ(system((script + "true").c_str()), 0);
    for (int i = 0; i < count; i++) {
        std::vector<unsigned char> bytes = readFileBytes(dir + "/line" + std::to_string(i) + ".txt");
        std::string read(bytes.begin(), bytes.end());
        while (!read.empty() && (read.back() == '\n' || read.back() == '\f' || read.back() == ' '))
            read.pop_back();
        EXPECT_EQ(read, shownLines[i].text);
        remove((dir + "/line" + std::to_string(i) + ".pgm").c_str());
        remove((dir + "/line" + std::to_string(i) + ".txt").c_str());
    }
    rmdir(dir.c_str());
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

const int litLevel = 128; // a pixel at half brightness or more counts as lit

// The sprite's pixel at radius and angle from its middle, the angle in degrees clockwise from straight up
// (rows grow downwards).
static bool litAt(const std::vector<unsigned char> &sprite, double radius, double degrees)
{
    double a = (degrees - 90.0) * M_PI / 180.0;
    int column = (int)floor(sliderImageSize / 2.0 + radius * cos(a));
    int row = (int)floor(sliderImageSize / 2.0 + radius * sin(a));
    return sprite[row * sliderImageSize + column] >= litLevel;
}

const int allLit = -1;
// The lit arcs on a circle about the sprite's middle (a figure's points or petals), or allLit when the
// circle is lit all round.
static int litArcs(const std::vector<unsigned char> &sprite, double radius)
{
    const int steps = 720;
    int arcs = 0;
    for (int i = 0; i < steps; i++)
        arcs += litAt(sprite, radius, i * 360.0 / steps) && !litAt(sprite, radius, (i - 1) * 360.0 / steps);
    return arcs == 0 && litAt(sprite, radius, 0.0) ? allLit : arcs;
}

// The lit stretches on a ray from the sprite's middle out to its figure's edge (a spiral's turns, a ring's
// band and inner circle).
static int litStretches(const std::vector<unsigned char> &sprite, double degrees)
{
    const double step = 0.25;
    int stretches = 0;
    for (double r = 0.0; r < 29.0; r += step)
        stretches += litAt(sprite, r, degrees) && (r == 0.0 || !litAt(sprite, r - step, degrees));
    return stretches;
}

// What makes each figure itself as it is seen: the star's five points, one straight up; the ring's band and
// inner circle with the dark between them; the flower's six petals; the spiral's three turns; the orb lit
// from its middle out in one piece.
TEST(SpriteImages, EachHasTheShapeOfItsFigure)
{
    struct Circle {
        int sprite;
        const char *figure;
        double radius;
        int arcs;
    } circles[] = {
        {0, "star", 20.0, 5},     {1, "ring", 21.0, allLit}, {1, "ring", 14.5, 0},
        {1, "ring", 9.0, allLit}, {2, "flower", 20.0, 6},    {4, "orb", 10.0, allLit},
    };
    for (const Circle &c : circles)
        EXPECT_EQ(litArcs(makeSpriteImage(c.sprite), c.radius), c.arcs)
            << c.figure << " at radius " << c.radius;
    struct Ray {
        int sprite;
        const char *figure;
        double degrees;
        int stretches;
    } rays[] = {
        {1, "ring", 0.0, 2},     {1, "ring", 123.0, 2}, {3, "spiral", 0.0, 3},
        {3, "spiral", 200.0, 3}, {4, "orb", 0.0, 1},    {4, "orb", 250.0, 1},
    };
    for (const Ray &r : rays)
        EXPECT_EQ(litStretches(makeSpriteImage(r.sprite), r.degrees), r.stretches)
            << r.figure << " at " << r.degrees << " degrees";
    std::vector<unsigned char> star = makeSpriteImage(0);
    EXPECT_TRUE(litAt(star, 24.0, 0.0)) << "a point straight up";
    EXPECT_FALSE(litAt(star, 24.0, 36.0)) << "a notch between the first two points";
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
    EXPECT_EQ(readFileBytes(data + "font.raw"), font);
    for (int i = 0; i < sliderImageCount; i++) {
        std::vector<unsigned char> sprite = makeSpriteImage(i);
        EXPECT_EQ(sprite, makeSpriteImage(i)) << i;
        EXPECT_EQ(readFileBytes(data + "slider" + std::to_string(i + 1) + ".raw"), sprite) << i;
    }
}
