// The mesh scene through the offscreen context: the state it leaves, the tube it writhes, the frame it draws.
#include "assets/prepare.h"
#include "assets/sine_tables.h"
#include "frames.h"
#include "gl_context.h"
#include "meshes/deform.h"
#include "meshes/generators.h"
#include "meshes/mesh.h"
#include "meshes/mesh_scene.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

const int untexturedId = 18; // a texture name that never receives an image

// The meshes the scene reads, made as start-up makes them.
static void makeSceneMeshes()
{
    buildSineTables();
    knotMesh = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    tetraMesh = createTetrahedron(1.0f, 0, 0, 0);
}

// The state the timeline hands to the scene: depth test on, the imageless texture bound, a clear frame.
static void prepareFrame()
{
    glBindTexture(GL_TEXTURE_2D, untexturedId);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.125f, 0.05f, 0.0025f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST(SceneMesh, LeavesTheModelviewAtIdentityAndTheStackAsFound)
{
    useOffscreenContext();
    makeSceneMeshes();
    prepareFrame();
    demoPhase = 125000 / 1500.0;
    const struct {
        float cameraOffset;
        double tubeScale;
    } cases[] = {{-5, 1}, {-10, 1}, {-10, 0.0005}, {0, 1}, {-200, 1}};
    for (const auto &c : cases) {
        // Whatever the modelview holds before, the scene starts from and returns to the identity.
        glPushMatrix();
        glTranslatef(3, 4, 5);
        GLint depthBefore = 0, depthAfter = 0, bound = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        sceneMesh(c.cameraOffset, c.tubeScale);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(depthAfter, depthBefore) << c.cameraOffset;
        EXPECT_TRUE(modelviewIsIdentity()) << c.cameraOffset;
        EXPECT_EQ(bound, untexturedId);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.cameraOffset;
        glPopMatrix();
    }
    // The current colour left behind is the tube's last face.
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    float last = knotMesh->faceColors[3 * 1999];
    EXPECT_FLOAT_EQ(color[0], last > 1 ? 1 : last);
}

TEST(SceneMesh, RebuildsAndSwirlsTheTubeFromThePhaseAndScale)
{
    useOffscreenContext();
    makeSceneMeshes();
    prepareFrame();
    struct {
        int ms;
        double tubeScale;
    } cases[] = {{118500, 1 - (120000 - 118500) * 0.0005}, {125000, 1.0}, {139000, 1.0}};
    for (const auto &c : cases) {
        demoPhase = c.ms / 1500.0;
        double p = demoPhase;
        Mesh *expected = createKnotTube(20, 100, 6.3, 5.0, 2.5);
        reshapeKnotTube(20, 100, 10 * sin(p) + 12, 4 * cos(p) + 5, (2 * sin(2 * p) + 3) * c.tubeScale,
                        expected);
        swirlMesh(expected, (float)p);
        // Twice in a row: the tube is rebuilt every call, so nothing accumulates.
        sceneMesh(-5, c.tubeScale);
        sceneMesh(-5, c.tubeScale);
        EXPECT_EQ(memcmp(knotMesh->vertices, expected->vertices, sizeof(float) * 3 * 2000), 0) << c.ms;
        EXPECT_EQ(memcmp(knotMesh->faceColors, expected->faceColors, sizeof(float) * 3 * 2000), 0) << c.ms;
        EXPECT_EQ(memcmp(knotMesh->faceIndices, expected->faceIndices, sizeof(int) * 4 * 2000), 0) << c.ms;
    }
}

// Pixels whose colour has the tetrahedra's brown proportions (0.8 : 0.6 : 0.4 times a shade).
static int countBrown(const Frame &frame, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            const unsigned char *p = frame.at(x, y);
            if (p[0] > 120 && fabs(p[1] / (double)p[0] - 0.75) < 0.03 &&
                fabs(p[2] / (double)p[0] - 0.5) < 0.03)
                count++;
        }
    }
    return count;
}

// Pixels of an even grey; the background's channels differ, so it never counts.
static int countGrey(const Frame &frame, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            const unsigned char *p = frame.at(x, y);
            if (p[0] > 0 && p[0] == p[1] && p[1] == p[2])
                count++;
        }
    }
    return count;
}

TEST(SceneMesh, FrameShowsTheGreyTubeInTheMiddleAndBrownTetrahedra)
{
    useOffscreenContext();
    makeSceneMeshes();
    prepareFrame();
    demoPhase = 125000 / 1500.0;
    sceneMesh(-5, 1);
    Frame frame = readFrame();
    saveFramePng(frame, "mesh_scene_125000");

    // The middle of the picture is filled by the untextured grey tube.
    int middleGrey = countGrey(frame, 220, 140, 420, 340);
    EXPECT_GT(middleGrey, 200 * 200 / 3);
    // The tetrahedra show their four brown shades, untextured, around it.
    int brown = countBrown(frame, 0, 0, frame.width, frame.height);
    EXPECT_GT(brown, 2000);
    // And nothing else: every pixel is the background, a grey of the tube or a brown of a tetrahedron.
    const unsigned char clear[3] = {32, 13, 1};
    int background =
        frame.width * frame.height - countDiffering(frame, clear, 1, 0, 0, frame.width, frame.height);
    int grey = countGrey(frame, 0, 0, frame.width, frame.height);
    EXPECT_GT(background, 0);
    EXPECT_GT(background + grey + brown, frame.width * frame.height * 97 / 100);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
