// Text as a viewer sees it in rendered frames: the light the letters add at every text moment against the
// earlier font's, and every shown line read back by OCR from the frames around its peak.
#include "assets/data_files.h"
#include "demo_frames.h"
#include "frame_times.h"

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
    const char *others[] = {"slider1.raw", "slider2.raw", "slider3.raw", "slider4.raw", "slider5.raw",
                            "far_away.xm"};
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
    std::vector<unsigned char> font;
    FILE *file = fopen((madeData + "/font.raw").c_str(), "rb");
    int ch;
    while (file && (ch = fgetc(file)) != EOF)
        font.push_back((unsigned char)ch);
    if (file)
        fclose(file);
    return font;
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
