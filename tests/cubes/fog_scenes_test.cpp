// The two fog scenes: the drifting column and the tunnel of rings, their motion, state and fog.
#include "assets/prepare.h"
#include "assets/textures.h"
#include "cubes/fog_cubes.h"
#include "cubes/fog_tunnel.h"
#include "frames.h"
#include "gl_context.h"
#include "scene_support.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <math.h>
#include <set>

// Draws the two fog scenes offscreen and checks their motion through the shared position tables
// and their look through pixels read back. Each scene call advances its table, and the column also
// measures elapsed time from fogCubesLastMs, so a test that compares pictures resets these before
// each one. The picture tests render the same moment twice with a single input changed and compare
// the results.
TEST(FogColumn, FirstFrameMovesByTheWholeDemoTimeThenByElapsedTime)
{
    fillSceneTables();
    prepareSceneFrame();
    // A level moves one unit per second. The first step counts from a fogCubesLastMs of 0 and so
    // adds 52; the repeated 52016 has no elapsed time and adds nothing; the next 1000 ms add
    // exactly 1.
    struct Step {
        int t;
        float moved; // since the start-up values
    } steps[] = {{52000, 52.0f}, {52016, 52.016f}, {52016, 52.016f}, {53016, 53.016f}, {60000, 60.0f}};
    for (const Step &s : steps) {
        setSceneTime(s.t);
        sceneFogCubes();
        EXPECT_EQ(fogCubesLastMs, s.t);
        for (int i = 0; i < 100; i++)
            ASSERT_NEAR(fogSceneTable[i], i + s.moved, 2e-4f) << "level " << i << " at " << s.t;
    }
}

TEST(FogColumn, LeavesTheStateItPromisesAtAnyStackDepth)
{
    fillSceneTables();
    prepareSceneFrame();
    glBlendFunc(GL_ONE, GL_ONE);
    for (int t : {52001, 60000, 74999}) {
        setSceneTime(t);
        sceneFogCubes();
        expectStateContract("sceneFogCubes");
        expectBlendFunction(GL_ONE, GL_ONE, "sceneFogCubes");
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(texture, 18);
    }
    // With one more matrix on the stack the scene has to come back to depth 2, so it must balance
    // its own pushes and not unwind to a fixed depth.
    glPushMatrix();
    sceneFogCubes();
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 2);
    glPopMatrix();
}

// Squared distance of a pixel from the background colour.
static int distanceFromBackground(const unsigned char *p)
{
    const unsigned char background[3] = {32, 13, 1};
    int sum = 0;
    for (int c = 0; c < 3; c++)
        sum += (p[c] - background[c]) * (p[c] - background[c]);
    return sum;
}

// The fog colour is the background colour; drawing the same frame once more with a white fog tells
// each pixel's share of fog (0 for the clear or unfogged geometry, near 1 for geometry far away).
// The glows add up over the levels whatever the fog, so they are left black here to see the cubes alone.
TEST(FogColumn, FarLevelsFadeIntoTheBackground)
{
    std::vector<unsigned char> glow(glowImageSize * glowImageSize, 0);
    // Makes the GL context current, which the texture upload on the next line needs.
    prepareSceneFrame();
    buildGreyTexture(glow.data(), glowImageSize, glowImageSize, glowTexture);
    const float background[4] = {backgroundColor[0], backgroundColor[1], backgroundColor[2],
                                 backgroundColor[3]};
    const float whiteFog[4] = {1.0f, 1.0f, 1.0f, backgroundColor[3]};
    for (int t : {52016, 60000, 70000}) {
        Frame frames[2];
        for (int pass = 0; pass < 2; pass++) {
            // Both passes replay the same motion from the start: the draw at 52000 takes up the
            // first jump of 52 units, and the draw at t adds the rest, 8 units for 60000. Without
            // the reset the second pass would show the levels elsewhere.
            fillSceneTables();
            fogCubesLastMs = 0;
            prepareSceneFrame();
            setSceneTime(52000);
            sceneFogCubes();
            // Clears away the first draw, so that only the frame at t is measured.
            prepareSceneFrame();
            setSceneTime(t);
            // The swap comes after the clear, so empty pixels stay dark in both passes and only
            // the fog turns white. Swapped earlier, the empty background would count as fully
            // fogged. The colour is shared, so it is put back right after the draw.
            std::copy(pass == 0 ? background : whiteFog, (pass == 0 ? background : whiteFog) + 4,
                      backgroundColor);
            sceneFogCubes();
            std::copy(background, background + 4, backgroundColor);
            frames[pass] = readFrame();
        }
        saveFramePng(frames[0], "fog_column_unlit_" + std::to_string(t));
        int fogged = 0, clear = 0;
        double foggedAway = 0.0, clearAway = 0.0;
        for (int y = 0; y < testHeight; y++)
            for (int x = 0; x < testWidth; x++) {
                // Green: the channel with the most room between the background (13) and white.
                double share = (frames[1].at(x, y)[1] - frames[0].at(x, y)[1]) / (255.0 - 13.0);
                double away = sqrt((double)distanceFromBackground(frames[0].at(x, y)));
                // An empty pixel is equal in both passes and has a share of 0, so the distance
                // test below keeps it out of the clear count. Shares from 0.3 to 0.8 count for
                // neither group.
                if (share > 0.8) {
                    fogged++;
                    foggedAway += away;
                } else if (share < 0.3 && away > 10.0) {
                    clear++;
                    clearAway += away;
                }
            }
        // These minimums also keep the averages below from dividing by zero.
        ASSERT_GT(fogged, 500) << t;
        ASSERT_GT(clear, testWidth * testHeight / 10) << t;
        EXPECT_LT(foggedAway / fogged, 30.0) << t << ": far geometry close to the background colour";
        EXPECT_GT(clearAway / clear, 100.0) << t << ": near geometry in its own colours";
    }
}

TEST(FogColumn, GlowsLightTheColumn)
{
    std::vector<unsigned char> glow(glowImageSize * glowImageSize);
    Frame frames[2];
    // Pass 0 uploads the zero-filled image and pass 1 the real glow; the motion is replayed
    // identically, so a difference in brightness comes from the glow alone.
    for (int lit = 0; lit < 2; lit++) {
        prepareSceneFrame();
        if (lit)
            fillGlowImage(glow.data());
        buildGreyTexture(glow.data(), glowImageSize, glowImageSize, glowTexture);
        fillSceneTables();
        fogCubesLastMs = 0;
        setSceneTime(52000);
        sceneFogCubes();
        prepareSceneFrame();
        setSceneTime(60000);
        sceneFogCubes();
        frames[lit] = readFrame();
    }
    saveFramePng(frames[1], "fog_column_60000");
    EXPECT_GT(meanChannel(frames[1], 0, 0, 0, testWidth, testHeight),
              meanChannel(frames[0], 0, 0, 0, testWidth, testHeight) + 2.0);
}

TEST(FogTunnel, RingsCycleThroughAHundredPositionsOneUnitApart)
{
    fillSceneTables();
    prepareSceneFrame();
    setSceneTime(150000);
    std::vector<float> first;
    for (int call = 0; call < 300; call++) {
        // Recorded before the draw, so entry k is the position after k calls and the first is the
        // filled value 0.
        first.push_back(tunnelSceneTable[0]);
        float sorted[10];
        std::copy(tunnelSceneTable, tunnelSceneTable + 10, sorted);
        // Rings wrap one at a time, which rotates their order in the table: the ring at 9 is back
        // at 0 after ten calls. Only the sorted positions show the even spacing.
        std::sort(sorted, sorted + 10);
        for (int i = 0; i < 10; i++) {
            ASSERT_GE(sorted[i], 0.0f) << call;
            ASSERT_LT(sorted[i], 10.0f) << call;
        }
        for (int i = 1; i < 10; i++)
            ASSERT_NEAR(sorted[i] - sorted[i - 1], 1.0f, 1e-4f) << call;
        sceneFogTunnel(0.5f);
    }
    std::set<float> positions(first.begin(), first.begin() + 100);
    EXPECT_EQ(positions.size(), 100u);
    for (int k = 0; k < 100; k++)
        EXPECT_NEAR(first[k], 0.1f * k, 1e-4f) << k;
    // Compared exactly, not within a tolerance: the cycle must return to the same floats, or
    // rounding errors would build up over many rounds.
    for (int k = 100; k < 300; k++)
        EXPECT_EQ(first[k], first[k - 100]) << k;
}

TEST(FogTunnel, LeavesTheStateItPromises)
{
    fillSceneTables();
    prepareSceneFrame();
    glBlendFunc(GL_ONE, GL_ONE);
    // Gives the scene a translated matrix on an extra level, so that an identity afterwards is the
    // scene's own doing. The pop below brings back the outer level for the state check.
    glPushMatrix();
    glTranslatef(1.0f, 2.0f, 3.0f);
    setSceneTime(150000);
    sceneFogTunnel(1.3f);
    // The scene starts from the identity and leaves it, whatever it found.
    EXPECT_TRUE(modelviewIsIdentity());
    glPopMatrix();
    expectStateContract("sceneFogTunnel");
    expectBlendFunction(GL_ONE, GL_ONE, "sceneFogTunnel");
    GLfloat density = 0.0f;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_FLOAT_EQ(density, 1.3f);
}

// Each ring is turned about the tunnel's axis by 9 degrees more than the one before, its four cubes a
// quarter turn apart: ring i's cubes lie at 9 i + 180, 9 i, 9 i + 90 and 9 i - 90 degrees around the
// axis, at the ring's depth. Each cube's place is the middle of its corners, taken back from the eye's
// coordinates to the scene's through the camera the scene sets.
TEST(FogTunnel, EachRingIsTurnedNineDegreesFromTheLast)
{
    const int ms = 150000;
    const int cubeCount = 4 * 10;
    const double cubeAngles[4] = {180.0, 0.0, 90.0, -90.0};
    fillSceneTables();
    float depths[10];
    std::copy(tunnelSceneTable, tunnelSceneTable + 10, depths);
    setSceneTime(ms);
    auto polygons = captureFeedback(30.0f, [] { sceneFogTunnel(0.5f); });
    ASSERT_EQ(polygons.size() % cubeCount, 0u);
    ASSERT_FALSE(polygons.empty());
    size_t perCube = polygons.size() / cubeCount;
    // The camera as the scene sets it: eye = R scene + t, so scene = R^T (eye - t).
    glLoadIdentity();
    gluLookAt(5.0 * sin(demoPhase), 5.0 * cos(demoPhase), 0.0, 0.0, 0.0, 5.0, 0.0, 1.0, 0.0);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glLoadIdentity();
    for (int cube = 0; cube < cubeCount; cube++) {
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (size_t p = cube * perCube; p < (cube + 1) * perCube; p++)
            for (const FeedbackVertex &v : polygons[p].vertices) {
                const float c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    low[a] = fminf(low[a], c[a]);
                    high[a] = fmaxf(high[a], c[a]);
                }
            }
        float eye[3], scene[3];
        for (int a = 0; a < 3; a++)
            eye[a] = (low[a] + high[a]) / 2 - m[12 + a];
        for (int a = 0; a < 3; a++)
            scene[a] = m[4 * a] * eye[0] + m[4 * a + 1] * eye[1] + m[4 * a + 2] * eye[2];
        int ring = cube / 4;
        double expected = 9.0 * ring + cubeAngles[cube % 4];
        double angle = atan2(scene[1], scene[0]) * 180.0 / M_PI;
        double off = fmod(angle - expected + 540.0, 360.0) - 180.0;
        EXPECT_NEAR(off, 0.0, 0.5) << "ring " << ring << ", cube " << cube % 4 << " at " << angle
                                   << " degrees";
        EXPECT_NEAR(scene[2], depths[ring], 1e-3f) << "ring " << ring << ", cube " << cube % 4;
    }
}

// The fog the tunnel sets up thins a surface's colour exponentially with its distance: a white square
// straight ahead at 2 and at 5 units, in the tunnel's fog of density 0.3, keeps exp(-0.3 d) of its white
// and takes the rest from the background colour.
TEST(FogTunnel, FogThinsColourExponentiallyWithDistance)
{
    const float density = 0.3f;
    fillSceneTables();
    prepareSceneFrame();
    setSceneTime(150000);
    sceneFogTunnel(density);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.1, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_FOG);
    for (float distance : {2.0f, 5.0f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, -1.0f, -distance);
        glVertex3f(1.0f, -1.0f, -distance);
        glVertex3f(1.0f, 1.0f, -distance);
        glVertex3f(-1.0f, 1.0f, -distance);
        glEnd();
        Frame frame = readFrame();
        double kept = exp(-density * distance);
        for (int c = 0; c < 3; c++) {
            double expected = 255.0 * (kept + (1.0 - kept) * backgroundColor[c]);
            EXPECT_NEAR(frame.at(testWidth / 2, testHeight / 2)[c], expected, 3.0)
                << "channel " << c << " at " << distance << " units";
        }
    }
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Takes the root for each pixel before averaging, so the result is a mean colour distance; a frame
// of bare background gives 0.
static double meanDistanceFromBackground(const Frame &frame)
{
    double sum = 0.0;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++)
            sum += sqrt((double)distanceFromBackground(frame.at(x, y)));
    return sum / (frame.width * frame.height);
}

TEST(FogTunnel, FogThickensWithDensity)
{
    Frame frames[2];
    const float densities[2] = {0.3f, 1.3f};
    for (int f = 0; f < 2; f++) {
        // Drawing moves the rings on, so the refill puts them at the same positions for both
        // densities.
        fillSceneTables();
        prepareSceneFrame();
        setSceneTime(150000);
        sceneFogTunnel(densities[f]);
        frames[f] = readFrame();
    }
    saveFramePng(frames[0], "fog_tunnel_thin");
    saveFramePng(frames[1], "fog_tunnel_thick");
    double thin = meanDistanceFromBackground(frames[0]);
    double thick = meanDistanceFromBackground(frames[1]);
    EXPECT_GT(thin, 20.0);
    EXPECT_LT(thick, thin * 0.6);
}
