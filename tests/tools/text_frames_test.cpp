// Text as a viewer sees it in rendered frames: the light the letters add at every text moment against the
// earlier font's, and every shown line read back by OCR from the frames around its peak.
#include "assets/data_files.h"
#include "assets/text.h"
#include "demo_frames.h"
#include "files.h"
#include "frame/frame_times.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

const int frameWidth = 640, frameHeight = 480;
const double framesPerSecond = 10;
const std::string madeData = GLIM_BUILD_DIR "/data";

typedef std::vector<unsigned char> Rgb; // frameWidth x frameHeight x 3, top row first

// A data directory like the made one but for its font image.
std::string dataDirWithFont(const std::vector<unsigned char> &font)
{
    std::string dir = GLIM_BUILD_DIR "/text-frames-XXXXXX";
    EXPECT_NE(mkdtemp(&dir[0]), nullptr);
    const char *others[] = {"slider1.raw", "slider2.raw", "slider3.raw",
                            "slider4.raw", "slider5.raw", "far_away.xm"};
    for (const char *name : others)
        EXPECT_EQ(symlink((madeData + "/" + name).c_str(), (dir + "/" + name).c_str()), 0) << name;
    FILE *file = fopen((dir + "/font.raw").c_str(), "wb");
    EXPECT_NE(file, nullptr);
    fwrite(font.data(), 1, font.size(), file);
    fclose(file);
    return dir;
}

void removeDataDir(const std::string &dir)
{
    const char *names[] = {"font.raw",    "slider1.raw", "slider2.raw", "slider3.raw",
                           "slider4.raw", "slider5.raw", "far_away.xm"};
    for (const char *name : names)
        unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// The demo drawn from its first frame in a child process of its own (one demo per process), the given
// frames read back. Several children may run at once; collect each with collectFrames.
struct FrameJob {
    pid_t child;
    std::string file;
    std::vector<long> frames;
};

FrameJob startFrames(const std::string &dataDir, std::vector<long> frames)
{
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    char name[] = GLIM_BUILD_DIR "/text-frames-XXXXXX.rgb";
    int out = mkstemps(name, 4);
    EXPECT_GE(out, 0);
    pid_t child = fork();
    if (child == 0) {
        if (!startDemo(dataDir, frameWidth, frameHeight))
            _exit(1);
        Rgb rgb;
        size_t next = 0;
        for (long n = 0; next < frames.size(); n++) {
            drawFrame(n, framesPerSecond);
            if (n == frames[next]) {
                readFrameRgb(frameWidth, frameHeight, rgb);
                if (write(out, rgb.data(), rgb.size()) != (ssize_t)rgb.size())
                    _exit(1);
                next++;
            }
        }
        _exit(0);
    }
    close(out);
    return {child, name, frames};
}

// Frame number to picture.
std::vector<std::pair<long, Rgb>> collectFrames(const FrameJob &job)
{
    int status = 0;
    waitpid(job.child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the demo could not draw its frames";
    std::vector<std::pair<long, Rgb>> result;
    FILE *file = fopen(job.file.c_str(), "rb");
    for (long n : job.frames) {
        Rgb rgb((size_t)frameWidth * frameHeight * 3);
        if (!file || fread(rgb.data(), 1, rgb.size(), file) != rgb.size()) {
            ADD_FAILURE() << "frame " << n << " missing";
            break;
        }
        result.push_back({n, rgb});
    }
    if (file)
        fclose(file);
    unlink(job.file.c_str());
    return result;
}

const Rgb &frameOf(const std::vector<std::pair<long, Rgb>> &frames, long n)
{
    for (const std::pair<long, Rgb> &frame : frames)
        if (frame.first == n)
            return frame.second;
    static const Rgb none;
    ADD_FAILURE() << "no frame " << n;
    return none;
}

std::vector<unsigned char> blankFont()
{
    return std::vector<unsigned char>((size_t)fontImageWidth * fontImageHeight, 0);
}

std::vector<unsigned char> madeFont()
{
    return readFileBytes(madeData + "/font.raw");
}

} // namespace

namespace
{

// The moments at which a text is at its brightest, one per text image.
struct TextMoment {
    int demoMs;
    const char *shown;
    // The light the earlier font's letters add to that frame, in pixels of full white: the font image
    // made before the letters were evenly spaced (DejaVu Sans Bold at 23 pixels, each letter squeezed
    // only to fit and centred in its columns; tools/data/font_image.cpp at commit 0af3777), rendered by
    // this test's own frames.
    double earlierLight;
};

const TextMoment textMoments[] = {
    {11781, "the title", 729},
    {22500, "coded by tobinn", 1717},
    {27500, "music by selk", 1261},
    {102210, "the first greetings", 4288},
    {103781, "the second greetings", 3374},
    {143717, "the subtitle", 2818},
    {146084, "the group name", 862},
};

// The light the letters add to each text moment's frame: the frame drawn with the font against the
// same frame drawn with a font without ink, summed over the picture, in pixels of full white.
std::vector<double> lettersLight(const std::vector<unsigned char> &font)
{
    std::vector<long> frames;
    for (const TextMoment &moment : textMoments)
        frames.push_back(firstFrameAtDemoTime(moment.demoMs, framesPerSecond));
    std::string withFont = dataDirWithFont(font), withoutInk = dataDirWithFont(blankFont());
    FrameJob lit = startFrames(withFont, frames), dark = startFrames(withoutInk, frames);
    std::vector<std::pair<long, Rgb>> litFrames = collectFrames(lit), darkFrames = collectFrames(dark);
    removeDataDir(withFont);
    removeDataDir(withoutInk);
    std::vector<double> light;
    for (long n : frames) {
        const Rgb &a = frameOf(litFrames, n), &b = frameOf(darkFrames, n);
        double sum = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            sum += (double)a[i] - b[i];
        light.push_back(sum / (3 * 255.0));
    }
    return light;
}

} // namespace

TEST(TextFrames, LettersAddAtLeastNineTenthsOfTheEarlierFontsLight)
{
    std::vector<double> light = lettersLight(madeFont());
    ASSERT_EQ(light.size(), sizeof textMoments / sizeof textMoments[0]);
    for (size_t i = 0; i < light.size(); i++) {
        const TextMoment &moment = textMoments[i];
        printf("%d ms, %s: %.0f pixels of white, %.3f of the earlier font's\n", moment.demoMs, moment.shown,
               light[i], light[i] / moment.earlierLight);
        EXPECT_GE(light[i], 0.9 * moment.earlierLight) << moment.shown << " at " << moment.demoMs << " ms";
    }
}

namespace
{

struct ShownLine {
    const char *text;
    int row; // the image row of the line's top
};

// How far in front of the viewer each text image stands at demo time t.
double codedByDepth(double t)
{
    return (20000 - t) * 0.002; // recedes from the viewer while it swells and fades
}

double musicByDepth(double t)
{
    return (25000 - t) * 0.002;
}

double fixedDepth(double)
{
    return -5;
}

double endTitlesDepth(double t)
{
    return fabs(sin(t / 1500)) - 5; // bobs with the phase
}

const std::vector<ShownLine> codedBy = {{"coded by tobinn", 0}};
const std::vector<ShownLine> musicBy = {{"music by selk", 0}};
const std::vector<ShownLine> title = {{"glim sor buvet", 0}};
const std::vector<ShownLine> firstGreetings = {
    {"hello to", 0}, {"bentola", 60},  {"cirrus hollies", 90}, {"dunemoths", 120},
    {"gravo", 150},  {"irkanel", 180}, {"jopp", 210},
};
const std::vector<ShownLine> secondGreetings = {
    {"lumen", 60}, {"marblet", 90}, {"nortrack", 120}, {"quilt", 150}, {"rusken", 180}, {"sundrift", 210},
};
const std::vector<ShownLine> subtitle = {{"one amber harbor nine", 0}};
const std::vector<ShownLine> groupName = {{"quorel", 0}};

// Where the timeline draws each text image, and when it is at its brightest: the peaks within
// (fromMs, toMs), the first at firstPeakMs and the others one period apart (none when the period is 0).
struct TextImage {
    const std::vector<ShownLine> &lines;
    float x, y;
    double (*depth)(double t);
    double firstPeakMs, periodMs;
    int fromMs, toMs;
};

// The title and the end titles follow the phase (1 / 1500 per millisecond); the greetings cross-fade by
// sin((t - 92000) * 0.002), the first list brightest where it is 1, the second where it is -1.
const double phasePeriodMs = 1500 * 2 * M_PI;
const double greetingsPeriodMs = 1000 * M_PI;

// clang-format off
const TextImage textImages[] = {
    // lines          x      y       depth           first peak           period             open    closed
    {codedBy,         0,     0,      codedByDepth,   22500,               0,                 20000,  25000},
    {musicBy,         0,     0,      musicByDepth,   27500,               0,                 25000,  30000},
    {title,           1.6f,  -2.85f, fixedDepth,     phasePeriodMs / 4,   phasePeriodMs,     0,      181000},
    {firstGreetings,  -0.5f, 0,      fixedDepth,     92000 + 250 * M_PI,  greetingsPeriodMs, 98000,  119000},
    {secondGreetings, 1.5f,  0,      fixedDepth,     92000 + 750 * M_PI,  greetingsPeriodMs, 98000,  119000},
    {subtitle,        0.25f, -0.75f, endTitlesDepth, phasePeriodMs / 4,   phasePeriodMs / 2, 142000, 160000},
    {groupName,       0.8f,  -1.0f,  endTitlesDepth, 0,                   phasePeriodMs / 2, 142000, 160000},
};
// clang-format on

const float billboardHalf = 1.1f;
const int textImageSide = 256;
const double focal = 1 / tan(22.5 * M_PI / 180); // the 45 degree projection

// Frame column and row of a point of the scene, the modelview at the identity.
double frameColumn(double x, double z)
{
    return (focal * x / -z + 1) * frameWidth / 2;
}

double frameRow(double y, double z)
{
    return (1 - focal * y / -z) * frameHeight / 2;
}

// The frames around each peak of a text image: the nearest and one either side.
std::vector<long> framesAroundPeaks(const TextImage &image)
{
    std::vector<long> frames;
    for (double peak = image.firstPeakMs; peak < image.toMs; peak += image.periodMs) {
        long nearest = lround(peak / 0.985 / 1000 * framesPerSecond);
        for (long n = nearest - 1; n <= nearest + 1; n++) {
            int t = frameDemoTime(n, framesPerSecond);
            if (t > image.fromMs && t < image.toMs)
                frames.push_back(n);
        }
        if (image.periodMs == 0)
            break;
    }
    return frames;
}

// The image columns a line's ink reaches, from the made font drawn by the demo's text renderer.
int inkEnd(const ShownLine &line)
{
    std::vector<unsigned char> image(textImageSide * textImageSide, 0);
    renderText(line.text, image.data(), 0, line.row, textImageSide, textImageSide);
    int end = 0;
    for (int c = 0; c < textImageSide; c++)
        for (int r = line.row; r < line.row + glyphRows && r < textImageSide; r++)
            end = image[r * textImageSide + c] ? c + 1 : end;
    return end;
}

// The band of a frame that shows one line: its rows and two more either side, from the image's left
// edge to a little beyond the line's ink, as a rectangle of the frame.
struct Band {
    int x0, y0, x1, y1; // frame columns and rows, ends excluded
};

const int bandMargin = 4; // image columns and rows of background around the line

Band lineBand(const TextImage &image, const ShownLine &line, long frame)
{
    double z = image.depth(frameDemoTime(frame, framesPerSecond));
    double left = image.x - billboardHalf;
    double right = left + 2 * billboardHalf * (inkEnd(line) + bandMargin) / textImageSide;
    double top = image.y + billboardHalf - 2 * billboardHalf * (line.row - bandMargin) / textImageSide;
    double bottom =
        image.y + billboardHalf - 2 * billboardHalf * (line.row + glyphRows + bandMargin) / textImageSide;
    Band band = {(int)floor(frameColumn(left, z)), (int)floor(frameRow(top, z)),
                 (int)ceil(frameColumn(right, z)), (int)ceil(frameRow(bottom, z))};
    band.x0 = std::max(band.x0, 0);
    band.y0 = std::max(band.y0, 0);
    band.x1 = std::min(band.x1, frameWidth);
    band.y1 = std::min(band.y1, frameHeight);
    return band;
}

double luminance(const Rgb &rgb, int x, int y)
{
    const unsigned char *p = &rgb[((size_t)y * frameWidth + x) * 3];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// Light behind a line, in the frame drawn without ink: the background colour is about 17; a line whose
// band is lit above 64 for less than 1 % is clear, one lit for 10 % or more in every frame is covered.
const double litLuminance = 64;
const double mostCoverOfAClearLine = 0.01;
const double leastCoverOfAMiss = 0.1;

// The band as dark text on white, each pixel enlarged to 2 x 2 as on a magnified screen, with a white
// border, as a PGM file.
bool writePage(const Rgb &rgb, const Band &band, const std::string &path)
{
    const int zoom = 2, border = 20;
    int w = (band.x1 - band.x0) * zoom + 2 * border, h = (band.y1 - band.y0) * zoom + 2 * border;
    std::vector<unsigned char> page((size_t)w * h, 255);
    for (int r = 0; r < (band.y1 - band.y0) * zoom; r++)
        for (int c = 0; c < (band.x1 - band.x0) * zoom; c++)
            page[(size_t)(border + r) * w + border + c] =
                (unsigned char)lround(255 - luminance(rgb, band.x0 + c / zoom, band.y0 + r / zoom));
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    fprintf(file, "P5 %d %d 255\n", w, h);
    bool written = fwrite(page.data(), 1, page.size(), file) == page.size();
    return fclose(file) == 0 && written;
}

// The share of a band lit well above the background.
double coveredShare(const Rgb &rgb, const Band &band)
{
    int lit = 0;
    for (int y = band.y0; y < band.y1; y++)
        for (int x = band.x0; x < band.x1; x++)
            lit += luminance(rgb, x, y) > litLuminance;
    return (double)lit / ((band.x1 - band.x0) * (band.y1 - band.y0));
}

} // namespace

TEST(TextFrames, ShownLinesReadBackFromTheFramesAroundTheirPeaks)
{
    const char *ocr = "/usr/bin/tesseract";
    if (access(ocr, X_OK) != 0)
        GTEST_SKIP() << "no tesseract to read the lines";
    std::vector<long> frames;
    for (const TextImage &image : textImages)
        for (long n : framesAroundPeaks(image))
            frames.push_back(n);
    loadDataFile((madeData + "/font.raw").c_str(), fontPixels, sizeof fontPixels);
    // Drawn with the made font, and without ink to see what lies behind each line.
    std::string withoutInk = dataDirWithFont(blankFont());
    FrameJob lit = startFrames(madeData, frames), dark = startFrames(withoutInk, frames);
    std::vector<std::pair<long, Rgb>> litFrames = collectFrames(lit), darkFrames = collectFrames(dark);
    removeDataDir(withoutInk);

    // Every band of every line in every frame around its peaks, read by tesseract in one run.
    char dirTemplate[] = "/tmp/glim-text-frames-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate, list;
    struct Page {
        const ShownLine *line;
        long frame;
        std::string path;
    };
    std::vector<Page> pages;
    for (const TextImage &image : textImages)
        for (const ShownLine &line : image.lines)
            for (long n : framesAroundPeaks(image)) {
                Page page = {&line, n, dir + "/page" + std::to_string(pages.size()) + ".pgm"};
                ASSERT_TRUE(writePage(frameOf(litFrames, n), lineBand(image, line, n), page.path));
                list += page.path + "\n";
                pages.push_back(page);
            }
    FILE *listFile = fopen((dir + "/pages.txt").c_str(), "w");
    ASSERT_NE(listFile, nullptr);
    fputs(list.c_str(), listFile);
    fclose(listFile);
    std::string command = "OMP_THREAD_LIMIT=1 " + std::string(ocr) + " " + dir + "/pages.txt " + dir +
                          "/read --psm 7 2>/dev/null";
    ASSERT_EQ(system(command.c_str()), 0);
    std::string output;
    FILE *outputFile = fopen((dir + "/read.txt").c_str(), "rb");
    ASSERT_NE(outputFile, nullptr);
    int ch;
    while ((ch = fgetc(outputFile)) != EOF)
        output += (char)ch;
    fclose(outputFile);
    // One text per page, a form feed between pages.
    std::vector<std::string> texts;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = output.find('\f', start);
        std::string text = output.substr(start, end == std::string::npos ? end : end - start);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        texts.push_back(text);
    }
    ASSERT_EQ(texts.size(), pages.size()) << output;

    // A line reads when one of its frames reads exactly, and where nothing crosses it, it reads in most
    // frames. A line may stay unread only where something bright crosses it in all its frames, as the
    // sprites in front of the end titles do.
    int readLines = 0, lineCount = 0;
    for (const TextImage &image : textImages)
        for (const ShownLine &line : image.lines) {
            lineCount++;
            std::string reads;
            bool readBack = false;
            int clear = 0, clearRead = 0;
            double leastCovered = 1;
            for (size_t i = 0; i < pages.size(); i++) {
                if (pages[i].line != &line)
                    continue;
                bool exact = texts[i] == line.text;
                double covered =
                    coveredShare(frameOf(darkFrames, pages[i].frame), lineBand(image, line, pages[i].frame));
                readBack = readBack || exact;
                clear += covered < mostCoverOfAClearLine;
                clearRead += covered < mostCoverOfAClearLine && exact;
                leastCovered = std::min(leastCovered, covered);
                reads += " \"" + texts[i] + "\"";
            }
            readLines += readBack;
            EXPECT_TRUE(readBack || leastCovered >= leastCoverOfAMiss)
                << line.text << " is not read though nothing covers it:" << reads;
            EXPECT_GE(2 * clearRead, clear)
                << line.text << " reads in " << clearRead << " of " << clear << " clear frames:" << reads;
            // The line whose "t" the evenly spaced font lost first.
            if (strcmp(line.text, "nortrack") == 0) {
                EXPECT_TRUE(readBack) << reads;
            }
        }
    EXPECT_GE(readLines, lineCount - 2);
    printf("%d of %d shown lines read back\n", readLines, lineCount);
    if (HasFailure()) {
        printf("The pages read are kept in %s\n", dir.c_str());
        return;
    }
    for (const Page &page : pages)
        remove(page.path.c_str());
    remove((dir + "/pages.txt").c_str());
    remove((dir + "/read.txt").c_str());
    rmdir(dir.c_str());
}
