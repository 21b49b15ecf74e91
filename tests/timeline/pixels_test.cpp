// Frames of the timeline drawn with the made data and read back: what a person sees at the main instants.
#include "feedback.h"
#include "frames.h"
#include "gl_context.h"

#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/windows.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

static const unsigned char background[3] = {32, 13, 1};

// The frame at ms, after frames every 16 ms over the preceding second so that the moving parts have
// settled as they would in a run.
static Frame frameAfterRun(int ms)
{
    renderSpan(ms > 1000 ? ms - 1000 : 0, ms - 1, 16);
    renderAt(ms);
    return readFrame();
}

TEST(Pixels, TheTitleLightsTheLowerRightOfEveryFrame)
{
    usePreparedDemo();
    struct Case {
        int t;
        bool sceneInLowerLeft; // the mesh and the tunnel reach the lower left as well
    } cases[] = {{0, false},     {22500, false},  {50000, false}, {74500, false}, {100000, false},
                 {125000, true}, {139000, false}, {150000, true}, {200000, false}};
    for (const Case &c : cases) {
        Frame frame = frameAfterRun(c.t);
        if (c.t == 200000)
            saveFramePng(frame, "after_the_end_200000");
        // The title's strip along the bottom right against the same strip at the bottom left: lit, and
        // more than the left, which the title never reaches and which is the clear colour where no scene is.
        double right = meanChannel(frame, 0, 400, 0, 640, 60);
        double left = meanChannel(frame, 0, 0, 0, 240, 60);
        EXPECT_GT(right, background[0] + 4) << c.t;
        EXPECT_GT(right, left + 2) << c.t;
        EXPECT_GT(countDiffering(frame, background, 24, 400, 0, 640, 60), 200) << c.t;
        if (!c.sceneInLowerLeft) {
            EXPECT_EQ(countDiffering(frame, background, 0, 0, 0, 240, 60), 0) << c.t;
        }
    }
}

// A window drawn alone into a cleared frame.
static Frame windowAlone(int ms, void (*window)())
{
    renderAt(ms);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window();
    return readFrame();
}

TEST(Pixels, TheFirstCreditLiesCentredAt22500)
{
    usePreparedDemo();
    saveFramePng(frameAfterRun(22500), "credits_22500");
    Frame frame = windowAlone(22500, drawCredits);
    saveFramePng(frame, "credit_alone_22500");
    // The line sits where the text image puts it, inside the square centred in the view.
    double square = 1.1 / tan(22.5 * M_PI / 180) / 5 * testWidth / 2;
    int lit = countDiffering(frame, background, 40, 0, 0, testWidth, testHeight);
    int inside =
        countDiffering(frame, background, 40, (int)(testWidth / 2 - square), (int)(testHeight / 2 - square),
                       (int)(testWidth / 2 + square) + 1, (int)(testHeight / 2 + square) + 1);
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(inside, lit);
}

TEST(Pixels, TheGreetingsCrossFade)
{
    usePreparedDemo();
    saveFramePng(frameAfterRun(98001), "greetings_98001");
    saveFramePng(frameAfterRun(100000), "greetings_100000");
    // The first list alone covers the left of the view, the second alone its right.
    struct Shown {
        int t;
        double left, right, alpha;
    } shown[2] = {{98001, 0, 0, 0}, {100000, 0, 0, 0}};
    for (Shown &s : shown) {
        Frame frame = windowAlone(s.t, drawGreetingsWindow);
        s.alpha = sin((s.t - 92000) * 0.002) * 0.5 + 0.5;
        s.left = meanChannel(frame, 0, 40, 100, 300, 380) - background[0];
        s.right = meanChannel(frame, 0, 380, 100, 560, 380) - background[0];
    }
    ASSERT_GT(shown[0].right, 2);
    ASSERT_GT(shown[1].left, 2);
    // Light added is proportional to alpha, so each list brightens by its own alpha's ratio.
    EXPECT_NEAR(shown[1].left / shown[0].left, shown[1].alpha / shown[0].alpha,
                0.15 * shown[1].alpha / shown[0].alpha);
    EXPECT_NEAR(shown[1].right / shown[0].right, (1 - shown[1].alpha) / (1 - shown[0].alpha),
                0.15 * (1 - shown[1].alpha) / (1 - shown[0].alpha));
}

TEST(Pixels, TheFlyThroughDiffersFromTheOrbit)
{
    usePreparedDemo();
    Frame orbit = frameAfterRun(125000);
    saveFramePng(orbit, "mesh_125000");
    Frame flight = frameAfterRun(138600);
    saveFramePng(flight, "fly_through_138600");
    int differing = 0;
    for (int y = 0; y < orbit.height; y++)
        for (int x = 0; x < orbit.width; x++)
            if (abs(orbit.at(x, y)[0] - flight.at(x, y)[0]) > 16)
                differing++;
    EXPECT_GT(differing, orbit.width * orbit.height / 20);
}

TEST(Pixels, MeshSceneShowsAGreyTubeAndBrownTetrahedraUntextured)
{
    usePreparedDemo();
    Frame frame = frameAfterRun(125000);
    int grey = 0, brown = 0;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            const unsigned char *p = frame.at(x, y);
            if (p[0] > 60 && abs(p[0] - p[1]) < 12 && abs(p[1] - p[2]) < 12)
                grey++;
            if (p[0] > 50 && p[0] > p[1] + 15 && p[1] > p[2] + 5)
                brown++;
        }
    EXPECT_GT(grey, 500);
    EXPECT_GT(brown, 200);
}

TEST(Pixels, AfterTheEndOnlyTheTitlesAreLit)
{
    usePreparedDemo();
    for (int t : {181000, 250000, 600000}) {
        Frame frame = frameAfterRun(t);
        // Everything outside the eight billboards' squares is the clear colour.
        std::vector<DrawnPolygon> polygons = captureFrame(t);
        renderAt(t);
        frame = readFrame();
        std::vector<unsigned char> covered((size_t)frame.width * frame.height, 0);
        for (const DrawnPolygon &polygon : polygons) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (int v = 0; v < polygon.vertexCount && v < 8; v++) {
                x0 = fminf(x0, polygon.window[v][0]);
                x1 = fmaxf(x1, polygon.window[v][0]);
                y0 = fminf(y0, polygon.window[v][1]);
                y1 = fmaxf(y1, polygon.window[v][1]);
            }
            for (int y = (int)fmaxf(y0 - 1, 0); y < (int)fminf(y1 + 2, frame.height); y++)
                for (int x = (int)fmaxf(x0 - 1, 0); x < (int)fminf(x1 + 2, frame.width); x++)
                    covered[(size_t)y * frame.width + x] = 1;
        }
        int stray = 0;
        for (int y = 0; y < frame.height; y++)
            for (int x = 0; x < frame.width; x++)
                if (!covered[(size_t)y * frame.width + x] &&
                    countDiffering(frame, background, 1, x, y, x + 1, y + 1))
                    stray++;
        EXPECT_EQ(stray, 0) << t;
        EXPECT_GT(countDiffering(frame, background, 8, 0, 0, frame.width, frame.height), 1000) << t;
    }
}

TEST(Pixels, TheCubeGridFillsTheMiddleAt50000)
{
    usePreparedDemo();
    // The grid grows with the music as the frames pass through it, so the whole window is played up to here.
    renderSpan(30000, 49999, 16);
    renderAt(50000);
    Frame frame = readFrame();
    saveFramePng(frame, "cubes_50000");
    EXPECT_GT(countDiffering(frame, background, 16, 160, 120, 480, 360), 320 * 240 / 3);
}

TEST(Pixels, TheTunnelFogIsThickerInTheFirstSwell)
{
    usePreparedDemo();
    Frame swell = frameAfterRun(149500);
    saveFramePng(swell, "tunnel_149500");
    Frame thin = frameAfterRun(155000);
    saveFramePng(thin, "tunnel_155000");
    // Thicker fog draws more of the picture towards the clear colour.
    double swellDistance = 0, thinDistance = 0;
    for (int c = 0; c < 3; c++) {
        swellDistance += fabs(meanChannel(swell, c, 0, 60, 640, 480) - background[c]);
        thinDistance += fabs(meanChannel(thin, c, 0, 60, 640, 480) - background[c]);
    }
    EXPECT_LT(swellDistance, thinDistance);
}

TEST(Pixels, TheFogColumnAndTheTreeShareAFrame)
{
    usePreparedDemo();
    saveFramePng(frameAfterRun(65000), "fog_column_65000");
    Frame frame = frameAfterRun(74500);
    saveFramePng(frame, "fog_and_tree_74500");
    EXPECT_GT(countDiffering(frame, background, 16, 0, 0, testWidth, testHeight), testWidth * testHeight / 4);
}

// One fixed sequence of frame times, ending in a frame whose checksum a second run must reproduce.
static unsigned long sequenceChecksum()
{
    usePreparedDemo();
    for (int t = 0; t <= 130000; t += 997)
        renderAt(t);
    Frame frame = readFrame();
    unsigned long sum = 5381;
    for (unsigned char byte : frame.rgba)
        sum = sum * 33 + byte;
    return sum;
}

TEST(Pixels, SameFrameTimesGiveTheSameFrame)
{
    if (getenv("GLIM_PRINT_CHECKSUM")) {
        printf("checksum %lu\n", sequenceChecksum());
        return;
    }
    // Each run in a fresh process, so that every window's state starts from its initial value.
    std::string command = "GLIM_PRINT_CHECKSUM=1 /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=Pixels.SameFrameTimesGiveTheSameFrame | grep '^checksum'";
    std::string runs[2];
    for (std::string &run : runs) {
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = "";
        if (fgets(line, sizeof line, pipe))
            run = line;
        pclose(pipe);
    }
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}
