// The cube primitives, caught through GL feedback and drawn: face order and shades, each face covering its
// square, and the wire cube's edges.
#include "cubes/cube.h"
#include "frames.h"
#include "gl_context.h"
#include "scene_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <set>
#include <tuple>

// Draws cubes in GL feedback mode and reduces the captured float vertices to corner signs, edges
// and face planes, so that shapes can be compared exactly as sets. captureFeedback hands back
// primitives in model coordinates; cornerOf, planeOf and edgesOf then read them against the
// half-size s and record a test failure for a vertex that is off the cube. The last test draws
// normally instead and queries the GL state left behind.
typedef std::tuple<int, int, int> Corner; // signs of x, y, z
typedef std::pair<Corner, Corner> Edge;   // corners in sorted order

static Corner cornerOf(const FeedbackVertex &v, float s)
{
    // With s = 1.5, the vertex (1.5, -1.5, 1.5) becomes (1, -1, 1). A coordinate of the wrong size
    // is recorded as a failure but still yields a sign, so the caller carries on.
    auto sign = [&](float c) {
        EXPECT_NEAR(fabsf(c), s, 1e-3f);
        return c < 0 ? -1 : 1;
    };
    return Corner(sign(v.x), sign(v.y), sign(v.z));
}

// The axis (0 x, 1 y, 2 z) and side of the face a polygon lies on.
static std::pair<int, int> planeOf(const FeedbackPrimitive &p, float s)
{
    for (int axis = 0; axis < 3; axis++) {
        // 0 means no vertex seen yet, 1 or -1 that the vertices so far share that side, and 2 that
        // they differ or one is off both planes; 2 is never left again. On the face z = -s, x and
        // y end at 2 and z at -1, giving {2, -1}.
        int side = 0;
        for (const FeedbackVertex &v : p.vertices) {
            float c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
            int here = fabsf(c - s) < 1e-3f ? 1 : fabsf(c + s) < 1e-3f ? -1 : 0;
            side = (side == 0 || side == here) ? here : 2;
            if (here == 0)
                side = 2;
        }
        if (side == 1 || side == -1)
            return {axis, side};
    }
    ADD_FAILURE() << "polygon on no face";
    return {-1, 0};
}

static std::set<Edge> edgesOf(const std::vector<FeedbackPrimitive> &lines, float s)
{
    std::set<Edge> edges;
    for (const FeedbackPrimitive &line : lines) {
        EXPECT_TRUE(line.line);
        Corner a = cornerOf(line.vertices[0], s), b = cornerOf(line.vertices[1], s);
        // Sorting the two ends makes a segment drawn in either direction, or drawn twice, the same
        // set element.
        edges.insert(a < b ? Edge(a, b) : Edge(b, a));
    }
    return edges;
}

static std::set<Edge> allTwelveEdges()
{
    std::set<Edge> edges;
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1}) {
                Corner c(x, y, z);
                // A neighbour differs in exactly one sign. The 8 corners give 24 pairs, and
                // sorting the ends folds them into 12 edges.
                for (Corner d : {Corner(-x, y, z), Corner(x, -y, z), Corner(x, y, -z)})
                    edges.insert(c < d ? Edge(c, d) : Edge(d, c));
            }
    return edges;
}

TEST(SolidCubes, FacesComeInOrderWithOneShadePerPairOfOppositeFaces)
{
    struct Case {
        const char *name;
        void (*draw)(float);
        float shades[3][4]; // z faces, x faces, y faces
    } cases[] = {
        {"colour",
         drawColourCube,
         {{0.28f, 0.35f, 0.42f, 0.05f}, {0.36f, 0.45f, 0.54f, 0.05f}, {0.4f, 0.5f, 0.6f, 0.05f}}},
        {"grey",
         drawGreyCube,
         {{0.7f, 0.7f, 0.7f, 0.5f}, {0.9f, 0.9f, 0.9f, 0.5f}, {1.0f, 1.0f, 1.0f, 0.5f}}},
        {"solid",
         drawSolidCube,
         {{0.5f, 0.5f, 0.5f, 1.0f}, {0.45f, 0.45f, 0.45f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}}},
    };
    const int axisShade[3] = {1, 2, 0}; // x faces take the second shade, y the third, z the first
    const std::pair<int, int> faceOrder[6] = {{2, -1}, {2, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 1}};
    for (const Case &c : cases) {
        const float s = 1.5f;
        // The box of 4 is larger than the cube, so nothing is clipped; clipping would create
        // vertices that are not corners.
        auto polygons = captureFeedback(4.0f, [&] { c.draw(s); });
        ASSERT_FALSE(polygons.empty()) << c.name;
        std::vector<std::pair<int, int>> faces;
        std::set<Corner> corners;
        for (const FeedbackPrimitive &p : polygons) {
            ASSERT_FALSE(p.line) << c.name;
            std::pair<int, int> plane = planeOf(p, s);
            // GL may split a face into several polygons, so a run on the same plane counts once.
            // Coming back to an earlier face adds an entry and breaks the comparison.
            if (faces.empty() || faces.back() != plane)
                faces.push_back(plane);
            for (const FeedbackVertex &v : p.vertices) {
                corners.insert(cornerOf(v, s));
                for (int ch = 0; ch < 4; ch++)
                    EXPECT_NEAR(v.colour[ch], c.shades[axisShade[plane.first]][ch], 1e-5f) << c.name;
            }
        }
        std::vector<std::pair<int, int>> expected(faceOrder, faceOrder + 6);
        EXPECT_EQ(faces, expected) << c.name;
        EXPECT_EQ(corners.size(), 8u) << c.name;
    }
}

// Each face, seen head-on with everything else clipped away, covers its whole square: a face whose corners
// come in the wrong order is drawn as a bow-tie and leaves two of its four triangles empty.
TEST(SolidCubes, EveryFaceCoversItsWholeSquare)
{
    struct View {
        const char *face;
        float angle, axis[3]; // the turn that brings the face's normal to the viewer (+z)
        double normal[3];
    } views[] = {
        {"z = +s", 0.0f, {0, 1, 0}, {0, 0, 1}},   {"z = -s", 180.0f, {0, 1, 0}, {0, 0, -1}},
        {"x = +s", -90.0f, {0, 1, 0}, {1, 0, 0}}, {"x = -s", 90.0f, {0, 1, 0}, {-1, 0, 0}},
        {"y = +s", 90.0f, {1, 0, 0}, {0, 1, 0}},  {"y = -s", -90.0f, {1, 0, 0}, {0, -1, 0}},
    };
    struct Cube {
        const char *name;
        void (*draw)(float);
    } cubes[] = {{"colour", drawColourCube}, {"grey", drawGreyCube}, {"solid", drawSolidCube}};
    const float s = 1.0f;
    const int pixelsPerUnit = testWidth / 4; // the view spans 4 units across, 3 down
    const int square = (int)(2 * s * pixelsPerUnit) * (int)(2 * s * pixelsPerUnit);
    const unsigned char black[3] = {0, 0, 0};
    useOffscreenContext();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -1.5, 1.5, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    for (const Cube &cube : cubes)
        for (const View &v : views) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glLoadIdentity();
            glRotatef(v.angle, v.axis[0], v.axis[1], v.axis[2]);
            // Keeps the slab just inside the face: the side faces are left edge-on and cover nothing.
            const double plane[4] = {v.normal[0], v.normal[1], v.normal[2], -0.99 * s};
            glClipPlane(GL_CLIP_PLANE0, plane);
            glEnable(GL_CLIP_PLANE0);
            cube.draw(s);
            glDisable(GL_CLIP_PLANE0);
            Frame frame = readFrame();
            int covered = countDiffering(frame, black, 0, 0, 0, testWidth, testHeight);
            EXPECT_NEAR(covered, square, square / 50) << cube.name << " cube, face " << v.face;
        }
}

TEST(SolidCubes, SolidCubeIsOpaqueWhateverItsColourSaysAndNegativeSizeIsTheSameCube)
{
    // An alpha of 0 here would reach the vertices if the draw passed it through. The corners are
    // still matched against +1, because cornerOf compares absolute values.
    solidCubeColour[3] = 0.0f;
    auto polygons = captureFeedback(4.0f, [] { drawSolidCube(-1.0f); });
    ASSERT_FALSE(polygons.empty());
    std::set<Corner> corners;
    for (const FeedbackPrimitive &p : polygons)
        for (const FeedbackVertex &v : p.vertices) {
            EXPECT_EQ(v.colour[3], 1.0f);
            corners.insert(cornerOf(v, 1.0f));
        }
    EXPECT_EQ(corners.size(), 8u);
}

TEST(WireCubes, OnePassLacksTwoEdgesAndTheBlendedPairDrawsAllTwelve)
{
    const float s = 2.0f;
    auto single = captureFeedback(4.0f, [&] { drawWireCube(s, 0.25f); });
    ASSERT_EQ(single.size(), 15u); // 30 line vertices
    std::set<Edge> singleEdges = edgesOf(single, s);
    // Both edges are written with the smaller corner first, as edgesOf stores them; otherwise the
    // lookups would miss. The 15 segments thus cover 10 distinct edges, some of them more than
    // once.
    std::set<Edge> missing = {Edge(Corner(-1, -1, 1), Corner(1, -1, 1)),
                              Edge(Corner(1, 1, -1), Corner(1, 1, 1))};
    std::set<Edge> expected;
    for (const Edge &e : allTwelveEdges())
        if (!missing.count(e))
            expected.insert(e);
    EXPECT_EQ(singleEdges, expected);
    for (const FeedbackPrimitive &line : single)
        for (const FeedbackVertex &v : line.vertices) {
            EXPECT_FLOAT_EQ(v.colour[0], 0.25f);
            EXPECT_FLOAT_EQ(v.colour[3], 1.0f);
        }

    auto pair = captureFeedback(4.0f, [&] { drawBlendedWireCube(s, 0.0f); });
    ASSERT_EQ(pair.size(), 30u); // 30 line vertices per pass
    EXPECT_EQ(edgesOf(pair, s), allTwelveEdges());
    // The second pass alone, after the 15 segments of the first; it has to supply both missing
    // edges itself.
    std::vector<FeedbackPrimitive> turned(pair.begin() + 15, pair.end());
    std::set<Edge> turnedEdges = edgesOf(turned, s);
    for (const Edge &e : missing)
        EXPECT_TRUE(turnedEdges.count(e));
}

TEST(WireCubes, BlendedPairLeavesBlendingOffAndItsBlendFunctionAndTheMatrixAlone)
{
    useOffscreenContext();
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    glEnable(GL_DEPTH_TEST);
    drawBlendedWireCube(1.0f, 0.0f);
    GLint src = 0, dst = 0, hint = 0, depth = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(hint, GL_NICEST);
    EXPECT_EQ(depth, 1);
    // GL stores matrices by column, so elements 12 to 14 hold the translation set above.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
