// The page renderer's C++ half on the host: the records it makes for each primitive, drawn with the vertex
// shaders' arithmetic, against Mesa's own drawing of that primitive; its runs, its palette, the streams it
// keeps from frame to frame, its fog coordinate and its errors against Mesa's.
#include "batch.h"
#include "context.h"
#include "host_webgl.h"
#include "matrices.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <math.h>
#include <string.h>

const int side = 96; // the test pictures' width and height

static MesaGl mesa;

class Renderer : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openMesa(side, side, &mesa)) << "no Mesa context through EGL";
    }
    void SetUp() override
    {
        resetRenderer();
        endFrameBatches();
        clearHostLog();
        glViewport(0, 0, side, side);
    }
};

// A primitive block and the pixels it may draw otherwise than Mesa: Mesa draws the pixel a strip's or a
// loop's segments share at each join from one of them, and at most two of a join's pixels differ; the
// demo itself draws separate lines only. Where the near plane cuts a wide line, a pixel or two of the cut
// end's last column fall on the other side in Mesa's arithmetic.
struct Shape {
    const char *name;
    GLenum mode;
    float lineWidth;
    std::vector<std::array<float, 3>> points;
    int joinPixels = 0;
    bool perspective = false; // drawn through a frustum and a turn, the eye among the points
};

// The frustum (near 1, far 10) and the modelview of the shapes seen in perspective, column-major.
// clang-format off
static const float frustum[16] = {
    1.2f, 0, 0, 0,
    0, 1.2f, 0, 0,
    0, 0, -11.0f / 9, -1,
    0, 0, -20.0f / 9, 0,
};
static const float turn[16] = {
    0.96f, 0.08f, -0.27f, 0,
    -0.05f, 0.99f, 0.12f, 0,
    0.28f, -0.1f, 0.95f, 0,
    0.05f, -0.03f, -0.4f, 1,
};
// clang-format on

// Lines from points in view to points around and behind the eye: the near plane cuts most of them.
static std::vector<std::array<float, 3>> throughTheEye()
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 10; i++) {
        float angle = 0.21f + i * 0.6283f;
        points.push_back({0.3f * cosf(angle), 0.3f * sinf(angle) - 0.05f, -3.0f});
        points.push_back({1.1f * cosf(angle + 0.4f), 0.9f * sinf(angle + 0.4f), 0.5f + 0.07f * i});
    }
    return points;
}

// The projection and modelview for a shape, on Mesa or on the renderer alike; identity when flat.
static void placeShape(const Shape &shape, void (*matrixMode)(unsigned), void (*loadIdentity)(),
                       void (*multMatrix)(const float *))
{
    matrixMode(GL_PROJECTION);
    loadIdentity();
    if (shape.perspective)
        multMatrix(frustum);
    matrixMode(GL_MODELVIEW);
    loadIdentity();
    if (shape.perspective)
        multMatrix(turn);
}

// Points in normalised device coordinates, off the pixel grid, lines of every slope.
static std::vector<std::array<float, 3>> star()
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 12; i++) {
        float angle = 0.37f + i * 0.5236f;
        points.push_back({0.013f, -0.021f, 0});
        points.push_back({0.9f * cosf(angle) + 0.003f * i, 0.83f * sinf(angle), 0});
    }
    return points;
}

// Two convex quads, one above the other.
static std::vector<std::array<float, 3>> twoQuads()
{
    return {{-0.9f, -0.8f, 0}, {0.7f, -0.85f, 0}, {0.8f, 0.1f, 0}, {-0.6f, 0.2f, 0},
            {-0.5f, 0.3f, 0},  {0.6f, 0.35f, 0},  {0.3f, 0.9f, 0}, {-0.7f, 0.8f, 0}};
}

// The points with count more at the end, spread over the whole square.
static std::vector<std::array<float, 3>> withStray(std::vector<std::array<float, 3>> points, int count)
{
    const std::array<float, 3> strays[3] = {{-0.95f, -0.95f, 0}, {0.95f, -0.9f, 0}, {0.9f, 0.95f, 0}};
    for (int i = 0; i < count; i++)
        points.push_back(strays[i]);
    return points;
}

// Points around a circle; with dent, every other one drawn in, for the shapes that may be concave.
static std::vector<std::array<float, 3>> ring(int count, bool dent = false)
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; i++) {
        float angle = 0.11f + i * 6.2832f / count;
        float radius = dent && i % 2 ? 0.55f : 0.87f;
        points.push_back({radius * cosf(angle), radius * sinf(angle) + 0.017f, 0});
    }
    return points;
}

// Each vertex a colour of its own, so that the pictures differ wherever a primitive is split otherwise;
// a quad's four vertices share one (a quad strip's all theirs): how a lone quad is split is not how the
// desktop's frames split the demo's (the frames check shows that, at the knot tube), so only the quads'
// coverage is compared.
static void colourOf(GLenum mode, int vertex, float rgb[3])
{
    if (mode == GL_QUADS || mode == GL_QUAD_STRIP)
        vertex = mode == GL_QUADS ? vertex / 4 : 0;
    rgb[0] = fmodf(0.3f + vertex * 0.37f, 1.0f);
    rgb[1] = fmodf(0.9f + vertex * 0.61f, 1.0f);
    rgb[2] = fmodf(0.5f + vertex * 0.23f, 1.0f);
}

static std::vector<uint8_t> drawnByMesa(const Shape &shape)
{
    mesa.clear(GL_COLOR_BUFFER_BIT);
    placeShape(shape, mesa.matrixMode, mesa.loadIdentity, mesa.multMatrixf);
    mesa.lineWidth(shape.lineWidth);
    mesa.begin(shape.mode);
    for (size_t i = 0; i < shape.points.size(); i++) {
        float rgb[3];
        colourOf(shape.mode, (int)i, rgb);
        mesa.color4f(rgb[0], rgb[1], rgb[2], 1);
        mesa.vertex3f(shape.points[i][0], shape.points[i][1], shape.points[i][2]);
    }
    mesa.end();
    placeShape(Shape{}, mesa.matrixMode, mesa.loadIdentity, mesa.multMatrixf);
    return mesaPixels(mesa, side, side);
}

static std::vector<uint8_t> drawnByRenderer(const Shape &shape)
{
    placeShape(
        shape, [](unsigned mode) { glMatrixMode(mode); }, glLoadIdentity, glMultMatrixf);
    glLineWidth(shape.lineWidth);
    glBegin(shape.mode);
    for (size_t i = 0; i < shape.points.size(); i++) {
        float rgb[3];
        colourOf(shape.mode, (int)i, rgb);
        glColor3fv(rgb);
        glVertex3fv(shape.points[i].data());
    }
    glEnd();
    flushBatches();
    mesa.clear(GL_COLOR_BUFFER_BIT);
    mesa.lineWidth(1);
    drawFlushesWithMesa(mesa);
    return mesaPixels(mesa, side, side);
}

// Each primitive's records drawn by Mesa as the vertex shaders transform and widen them, against Mesa's own
// drawing of the primitive: the same pixels in the same colours (within the level that the colours' half
// floats round by), lines of any width, flat and through a perspective with the eye among the points.
TEST_F(Renderer, EveryPrimitiveDrawsAsMesaDrawsIt)
{
    const Shape shapes[] = {
        {"lines", GL_LINES, 1, star()},
        {"lines 2", GL_LINES, 2, star()},
        {"lines 2.25", GL_LINES, 2.25f, star()},
        {"lines 3", GL_LINES, 3, star()},
        {"lines 4.5", GL_LINES, 4.5f, star()},
        {"lines 1.5", GL_LINES, 1.5f, star()},
        {"lines 2.5", GL_LINES, 2.5f, star()},
        {"lines 3.5", GL_LINES, 3.5f, star()},
        {"lines 0.4", GL_LINES, 0.4f, star()},
        {"lines 4.6", GL_LINES, 4.6f, star()},
        {"lines 300", GL_LINES, 300, star()},
        {"lines through the near plane", GL_LINES, 1, throughTheEye(), 2, true},
        {"lines 3 through the near plane", GL_LINES, 3, throughTheEye(), 4, true},
        {"points in perspective", GL_POINTS, 1, throughTheEye(), 0, true},
        {"quads in perspective", GL_QUADS, 1, throughTheEye(), 0, true},
        {"line strip", GL_LINE_STRIP, 1, ring(9), 2 * 7},
        {"line loop", GL_LINE_LOOP, 2.25f, ring(9), 2 * 9},
        {"points", GL_POINTS, 1, ring(9)},
        {"triangles", GL_TRIANGLES, 1, ring(9, true)},
        {"triangle strip", GL_TRIANGLE_STRIP, 1, ring(10, true)},
        {"triangle fan", GL_TRIANGLE_FAN, 1, ring(10, true)},
        {"quads", GL_QUADS, 1, twoQuads()},
        {"quad strip",
         GL_QUAD_STRIP,
         1,
         {{-0.9f, -0.8f, 0},
          {0.7f, -0.85f, 0},
          {-0.6f, 0.2f, 0},
          {0.8f, 0.1f, 0},
          {-0.7f, 0.8f, 0},
          {0.3f, 0.9f, 0}}},
        {"polygon", GL_POLYGON, 1, ring(10)},
        // An incomplete last primitive draws nothing, however far it got.
        {"lines with a lone last vertex", GL_LINES, 1, withStray(star(), 1)},
        {"quads with three last corners", GL_QUADS, 1, withStray(twoQuads(), 3)},
        {"quads with one last corner", GL_QUADS, 1, withStray(twoQuads(), 1)},
    };
    for (const Shape &shape : shapes) {
        std::vector<uint8_t> expected = drawnByMesa(shape);
        clearHostLog();
        std::vector<uint8_t> got = drawnByRenderer(shape);
        int differing = 0, covered = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            bool near = true;
            for (int c = 0; c < 3; c++)
                near = near && abs(got[i + c] - expected[i + c]) <= 1;
            differing += !near;
            covered += expected[i + 3] != 0;
        }
        EXPECT_LE(differing, shape.joinPixels) << shape.name << ": of " << covered << " pixels Mesa covers";
    }
}

// The same calls through the renderer and through Mesa, each followed by the errors glGetError answers.
struct ErrorCase {
    const char *name;
    void (*calls)(const MesaGl &gl);
};

static std::vector<unsigned> errorsAfter(const MesaGl &gl, const ErrorCase &errorCase)
{
    while (gl.getError() != GL_NO_ERROR) {
    }
    errorCase.calls(gl);
    std::vector<unsigned> errors;
    for (unsigned error = gl.getError(); error != GL_NO_ERROR && errors.size() < 4; error = gl.getError())
        errors.push_back(error);
    return errors;
}

static void pushes(const MesaGl &gl, unsigned mode, int count)
{
    gl.matrixMode(mode);
    for (int i = 0; i < count; i++)
        gl.pushMatrix();
    for (int i = 0; i < count; i++)
        gl.popMatrix();
    gl.matrixMode(GL_MODELVIEW);
}

TEST_F(Renderer, AnswersErrorsAsMesaDoes)
{
    const ErrorCase cases[] = {
        {"a mode past the polygon", [](const MesaGl &gl) { gl.begin(0x000f), gl.end(); }},
        {"patches without their shader", [](const MesaGl &gl) { gl.begin(0x000e), gl.end(); }},
        {"an adjacency mode", [](const MesaGl &gl) { gl.begin(0x000d), gl.end(); }},
        {"a block in a block", [](const MesaGl &gl) { gl.begin(GL_LINES), gl.begin(GL_LINES), gl.end(); }},
        {"an end outside a block", [](const MesaGl &gl) { gl.end(); }},
        {"a modelview stack filled", [](const MesaGl &gl) { pushes(gl, GL_MODELVIEW, 31); }},
        {"a modelview stack overflowed", [](const MesaGl &gl) { pushes(gl, GL_MODELVIEW, 32); }},
        {"a projection stack filled", [](const MesaGl &gl) { pushes(gl, GL_PROJECTION, 31); }},
        {"a projection stack overflowed", [](const MesaGl &gl) { pushes(gl, GL_PROJECTION, 32); }},
        {"a stack underflowed", [](const MesaGl &gl) { gl.popMatrix(); }},
        {"a width of 0", [](const MesaGl &gl) { gl.lineWidth(0); }},
        {"a fog mode none of GL's", [](const MesaGl &gl) { gl.fogi(GL_FOG_MODE, 0); }},
        {"a line width inside a block",
         [](const MesaGl &gl) { gl.begin(GL_LINES), gl.lineWidth(2), gl.end(); }},
        {"a clear inside a block",
         [](const MesaGl &gl) { gl.begin(GL_QUADS), gl.clear(GL_COLOR_BUFFER_BIT), gl.end(); }},
        {"a matrix pushed inside a block",
         [](const MesaGl &gl) { gl.begin(GL_QUADS), gl.pushMatrix(), gl.end(); }},
        {"a viewport inside a block",
         [](const MesaGl &gl) { gl.begin(GL_LINES), gl.viewport(0, 0, 8, 8), gl.end(); }},
        {"the first of two errors kept",
         [](const MesaGl &gl) { gl.popMatrix(), gl.begin(0x000f), gl.lineWidth(-1); }},
    };
    MesaGl renderer = {};
    renderer.begin = glBegin;
    renderer.end = glEnd;
    renderer.lineWidth = glLineWidth;
    renderer.getError = glGetError;
    renderer.matrixMode = glMatrixMode;
    renderer.pushMatrix = glPushMatrix;
    renderer.popMatrix = glPopMatrix;
    renderer.fogi = glFogi;
    renderer.clear = glClear;
    renderer.viewport = glViewport;
    for (const ErrorCase &errorCase : cases) {
        std::vector<unsigned> expected = errorsAfter(mesa, errorCase);
        EXPECT_EQ(errorsAfter(renderer, errorCase), expected) << errorCase.name;
    }
}

// The runs a frame's blocks make: one per change of drawing state, textured corners of several textures
// in one run, opaque primitives blended to no effect in the opaque run, and a flush at every clear; the
// untextured, unfogged runs count their corners in the plain stream, the others in the full one.
TEST_F(Renderer, BlocksShareARunUntilTheirDrawingDiffers)
{
    const unsigned char texel[4] = {255, 255, 255, 255};
    for (GLuint texture : {18, 19}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    auto triangle = [](float alpha) {
        glColor4f(1, 1, 1, alpha);
        glBegin(GL_TRIANGLES);
        glVertex3f(0, 0, 0), glVertex3f(1, 0, 0), glVertex3f(0, 1, 0);
        glEnd();
    };
    triangle(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    triangle(1);    // blended to no effect: the opaque run
    triangle(0.5f); // a run of its own
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    triangle(1); // glowing: another
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 18);
    triangle(1);
    glBindTexture(GL_TEXTURE_2D, 19);
    triangle(1); // the same run, of mixed textures
    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT);
    triangle(1);
    flushBatches();

    ASSERT_EQ(hostFlushes.size(), 2u);
    struct Expected {
        int blendSource, blendDestination, texture, stream, first, count;
    };
    const Expected expected[] = {
        {0, 0, 0, plainCornerStream, 0, 8},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, plainCornerStream, 8, 4},
        {GL_SRC_ALPHA, GL_ONE, 0, plainCornerStream, 12, 4},
        {0, 0, mixedTextures, cornerStream, 0, 8},
    };
    const std::vector<::Run> &runs = hostFlushes[0].runs;
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); i++) {
        EXPECT_EQ(runs[i].state.blendSource, expected[i].blendSource) << "run " << i;
        EXPECT_EQ(runs[i].state.blendDestination, expected[i].blendDestination) << "run " << i;
        EXPECT_EQ(runs[i].state.texture, expected[i].texture) << "run " << i;
        EXPECT_EQ(runs[i].stream, expected[i].stream) << "run " << i;
        EXPECT_EQ(runs[i].first, expected[i].first) << "run " << i;
        EXPECT_EQ(runs[i].count, expected[i].count) << "run " << i;
    }
    EXPECT_EQ(hostFlushes[0].plainCorners.size(), 16u);
    ASSERT_EQ(hostFlushes[0].corners.size(), 8u);
    EXPECT_EQ(hostFlushes[0].corners[0].texture, 1);
    EXPECT_EQ(hostFlushes[0].corners[4].texture, 2);
    ASSERT_EQ(hostFlushes[1].runs.size(), 1u);
    EXPECT_EQ(hostClears, 1);
}

// Fogged records carry their positions as given and the palette entry whose fog row gives each their
// eye-space distance, the faces' corners and a line's ends alike; unfogged untextured ones go to the
// plain streams.
TEST_F(Renderer, FoggedRecordsGiveTheirEyeDistance)
{
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -5);
    glRotatef(30, 1, 0, 0);
    glEnable(GL_FOG);
    glBegin(GL_QUADS);
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, -1}};
    for (const float *corner : corners)
        glVertex3fv(corner);
    glEnd();
    glBegin(GL_LINES);
    glVertex3fv(corners[0]), glVertex3fv(corners[2]);
    glEnd();
    glDisable(GL_FOG);
    glBegin(GL_LINES);
    glVertex3fv(corners[0]), glVertex3fv(corners[2]);
    glEnd();
    flushBatches();

    auto distance = [](const float *p) {
        float z = -5 + sinf(30 * (float)M_PI / 180) * p[1] + cosf(30 * (float)M_PI / 180) * p[2];
        return fabsf(z);
    };
    const HostFlush &flush = hostFlushes.at(0);
    ASSERT_EQ(flush.corners.size(), 4u);
    ASSERT_EQ(flush.palette.size(), (size_t)paletteFloats) << "one matrix, one entry";
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(memcmp(flush.corners[i].position, corners[i], sizeof corners[i]), 0) << "corner " << i;
        EXPECT_NEAR(fogOf(&flush.palette[flush.corners[i].matrix * paletteFloats], flush.corners[i].position),
                    distance(corners[i]), 1e-5)
            << "corner " << i;
    }
    ASSERT_EQ(flush.lines.size(), 1u);
    for (int end = 0; end < 2; end++)
        EXPECT_NEAR(fogOf(&flush.palette[flush.lines[0].matrix * paletteFloats], flush.lines[0].ends[end]),
                    distance(flush.lines[0].ends[end]), 1e-5)
            << "line end " << end;
    EXPECT_EQ(flush.plainLines.size(), 1u);
    ASSERT_EQ(flush.runs.size(), 3u);
    EXPECT_EQ(flush.runs[2].state.fogMode, 0);
    EXPECT_EQ(flush.runs[2].stream, plainLineStream);
}

// A line drawn again in its block, either way round, leaves the batch as the first drawing left it when
// the depth test is on, and is drawn again when it is off; a later block draws it again either way.
TEST_F(Renderer, ALineDrawnAgainUnderTheDepthTestIsLeftOut)
{
    const float ends[3][2][3] = {
        {{-0.8f, -0.3f, 0.1f}, {0.7f, 0.4f, -0.2f}},
        {{-0.8f, -0.3f, 0.1f}, {0.2f, 0.9f, 0.3f}}, // the same first end as the line above
        {{0.5f, -0.9f, 0.0f}, {-0.6f, 0.8f, 0.5f}},
    };
    auto line = [](const float(&line)[2][3], bool backwards) {
        glVertex3fv(line[backwards]), glVertex3fv(line[!backwards]);
    };
    auto linesOf = [](const HostFlush &flush) { return flush.plainLines.size(); };
    for (bool depthTest : {true, false}) {
        clearHostLog();
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glBegin(GL_LINES);
        for (const auto &each : ends)
            line(each, false);
        glEnd();
        glBegin(GL_LINES);
        line(ends[0], false), line(ends[1], false), line(ends[0], false), line(ends[0], true);
        line(ends[2], true), line(ends[1], true), line(ends[2], false);
        glEnd();
        glLineWidth(3);
        glBegin(GL_LINES);
        line(ends[0], false), line(ends[0], true);
        glEnd();
        glLineWidth(1);
        flushBatches();
        ASSERT_EQ(hostFlushes.size(), 1u);
        const HostFlush &flush = hostFlushes[0];
        ASSERT_EQ(linesOf(flush), depthTest ? 3u + 3u + 1u : 3u + 7u + 2u) << "depth test " << depthTest;
        // The second block's records against the first block's, byte for byte: under the depth test the
        // three it keeps are the first block's three; without it, its fourth and fifth lines, drawn
        // backwards, are the first block's first and third.
        const PlainLine *first = flush.plainLines.data();
        const PlainLine *second = first + 3;
        const int pairs[2][3][2] = {{{0, 0}, {1, 1}, {2, 2}}, {{3, 0}, {4, 2}, {1, 1}}};
        for (const auto &pair : pairs[!depthTest])
            EXPECT_EQ(memcmp(second + pair[0], first + pair[1], sizeof(PlainLine)), 0)
                << "line " << pair[0] << ", depth test " << depthTest;
    }
    glDisable(GL_DEPTH_TEST);
}

// After a reset the record draws as GL's initial state draws, whatever was left switched on, pushed or
// pending: the same pixels as Mesa's untouched matrices, colour and line width give, in plain runs.
TEST_F(Renderer, AResetDrawsAsGlsInitialState)
{
    auto draw = [](const MesaGl &gl) {
        gl.begin(GL_QUADS);
        gl.vertex3f(-0.5f, -0.5f, 0), gl.vertex3f(0.5f, -0.4f, 0), gl.vertex3f(0.5f, 0.5f, 0);
        gl.vertex3f(-0.5f, 0.5f, 0);
        gl.end();
        gl.begin(GL_LINES);
        gl.vertex3f(-0.9f, 0.1f, 0), gl.vertex3f(0.9f, 0.3f, 0);
        gl.end();
    };
    glEnable(GL_BLEND), glEnable(GL_FOG), glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    glLineWidth(5);
    glTranslatef(0.1f, 0.2f, 0);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glScalef(2, 3, 4);
    glBegin(GL_TRIANGLES);
    resetRenderer();
    glViewport(0, 0, side, side); // the initial viewport is the window's, given again as SetUp gives it
    MesaGl renderer = {};
    renderer.begin = glBegin;
    renderer.end = glEnd;
    renderer.vertex3f = glVertex3f;
    draw(renderer);
    flushBatches();

    mesa.clear(GL_COLOR_BUFFER_BIT);
    drawFlushesWithMesa(mesa);
    std::vector<uint8_t> got = mesaPixels(mesa, side, side);
    mesa.clear(GL_COLOR_BUFFER_BIT);
    mesa.lineWidth(1);
    mesa.color4f(1, 1, 1, 1);
    draw(mesa);
    EXPECT_TRUE(got == mesaPixels(mesa, side, side));
    ASSERT_EQ(hostFlushes.size(), 1u);
    ASSERT_EQ(hostFlushes[0].runs.size(), 2u) << "the faces and the line";
    const DrawState plain = {};
    for (const ::Run &run : hostFlushes[0].runs)
        EXPECT_EQ(memcmp(&run.state, &plain, sizeof plain), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Blocks drawn with one modelview share its palette entry, a pop returns to the entry of the matrix it
// returns to, and a change of either matrix makes a new one; each entry takes a point where the
// projection and the modelview, applied one after the other in double precision, take it.
TEST_F(Renderer, EachMatrixDrawnWithIsOnePaletteEntry)
{
    auto triangle = []() {
        glBegin(GL_TRIANGLES);
        glVertex3f(0.1f, 0.2f, -3), glVertex3f(0.6f, 0.2f, -3), glVertex3f(0.1f, 0.7f, -4);
        glEnd();
    };
    glMatrixMode(GL_PROJECTION);
    glMultMatrixf(frustum);
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(turn);
    triangle();
    triangle(); // the same entry
    glPushMatrix();
    glRotatef(25, 0.3f, 1, 0.2f);
    triangle(); // a new one
    glPopMatrix();
    triangle(); // the first again
    glMatrixMode(GL_PROJECTION);
    glScalef(1, 1.5f, 1);
    glMatrixMode(GL_MODELVIEW);
    triangle(); // a new projection: a new one
    flushBatches();

    const HostFlush &flush = hostFlushes.at(0);
    ASSERT_EQ(flush.palette.size(), 3u * paletteFloats);
    const int entries[5] = {0, 0, 1, 0, 2};
    for (int t = 0; t < 5; t++)
        EXPECT_EQ(flush.plainCorners.at(4 * t).matrix, entries[t]) << "triangle " << t;

    auto product = [](const float *a, const double *p, double *out) {
        for (int row = 0; row < 4; row++)
            out[row] = a[row] * p[0] + a[4 + row] * p[1] + a[8 + row] * p[2] + a[12 + row] * p[3];
    };
    const double point[4] = {0.1, 0.2, -3, 1};
    double eye[4], expected[4];
    product(turn, point, eye);
    product(frustum, eye, expected);
    float clip[4];
    const float position[3] = {0.1f, 0.2f, -3};
    clipOf(&flush.palette[0], position, clip);
    for (int row = 0; row < 4; row++)
        EXPECT_NEAR(clip[row], expected[row], 1e-5) << "row " << row;
    EXPECT_NEAR(fogOf(&flush.palette[0], position), fabs(eye[2]), 1e-5);
}

// Faces and lines that take turns under the depth test without blending gather in a run of each, the
// lines after the faces; blended or without the depth test they keep their order, a run each.
TEST_F(Renderer, FacesAndLinesTakingTurnsShareARunOfEachWhenOrderChangesNothing)
{
    auto turns = []() {
        for (int i = 0; i < 3; i++) {
            float x = -0.8f + 0.5f * i;
            glBegin(GL_QUADS);
            glVertex3f(x, -0.2f, 0), glVertex3f(x + 0.3f, -0.2f, 0), glVertex3f(x + 0.3f, 0.2f, 0);
            glVertex3f(x, 0.2f, 0);
            glEnd();
            glBegin(GL_LINES);
            glVertex3f(x, -0.3f, 0.1f), glVertex3f(x + 0.3f, 0.3f, 0.1f);
            glEnd();
        }
        flushBatches();
    };
    struct Case {
        const char *name;
        bool depthTest, blend;
        float alpha;
        size_t runs;
    };
    const Case cases[] = {
        {"depth-tested", true, false, 1, 2},
        {"blended to no effect", true, true, 1, 2},
        {"blended", true, true, 0.5f, 6},
        {"without the depth test", false, false, 1, 6},
    };
    for (const Case &each : cases) {
        clearHostLog();
        each.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        each.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, each.alpha);
        turns();
        const std::vector<::Run> &runs = hostFlushes.at(0).runs;
        ASSERT_EQ(runs.size(), each.runs) << each.name;
        for (size_t i = 0; i < runs.size(); i++)
            EXPECT_EQ(runs[i].stream, i % 2 ? plainLineStream : plainCornerStream)
                << each.name << ", run " << i;
        if (each.runs == 2) {
            EXPECT_EQ(runs[0].count, 12) << each.name;
            EXPECT_EQ(runs[1].count, 3) << each.name;
        }
    }
    glDisable(GL_DEPTH_TEST), glDisable(GL_BLEND);
}

// A frame's flush whose streams equal those of the same flush of the frame before says so, stream by
// stream, and keeps its slot; a change in one stream marks that one alone, and a second flush in the frame
// has a slot of its own.
TEST_F(Renderer, StreamsUnchangedSinceTheLastFrameAreMarked)
{
    auto frame = [](float lineEnd) {
        glBegin(GL_QUADS);
        glVertex3f(-0.5f, -0.5f, 0), glVertex3f(0.5f, -0.5f, 0), glVertex3f(0.5f, 0.5f, 0);
        glVertex3f(-0.5f, 0.5f, 0);
        glEnd();
        glBegin(GL_LINES);
        glVertex3f(-0.9f, 0.1f, 0), glVertex3f(lineEnd, 0.3f, 0);
        glEnd();
        glClear(GL_DEPTH_BUFFER_BIT);
        glBegin(GL_LINES);
        glVertex3f(-0.9f, -0.1f, 0), glVertex3f(0.9f, -0.3f, 0);
        glEnd();
        endFrameBatches();
    };
    const int faces = 1 << plainCornerStream, lines = 1 << plainLineStream;
    frame(0.9f);
    frame(0.9f);
    frame(0.8f);
    ASSERT_EQ(hostFlushes.size(), 6u);
    struct Expected {
        int slot, unchanged;
    };
    const Expected expected[6] = {
        {0, 0},             // the first frame: nothing kept yet
        {1, 0},             // its flush after the clear
        {0, faces | lines}, // the second frame, the same
        {1, lines},         // its flush after the clear has lines alone
        {0, faces},         // the third: the first line moved
        {1, lines},         // the line after the clear did not
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(hostFlushes[i].slot, expected[i].slot) << "flush " << i;
        // The empty streams compare equal too, or not, as the tests before left the kept slots: only the
        // ones with records matter to the upload.
        int withRecords = (hostFlushes[i].plainCorners.empty() ? 0 : faces) |
                          (hostFlushes[i].plainLines.empty() ? 0 : lines);
        EXPECT_EQ(hostFlushes[i].unchanged & withRecords, expected[i].unchanged & withRecords)
            << "flush " << i;
    }
}

// A block whose matrix the full palette cannot take draws what the batch holds first, and starts the next
// flush's palette: its records name their entry there.
TEST_F(Renderer, AFullPaletteIsDrawnBeforeTheNextMatrix)
{
    for (int i = 0; i <= largestPalette; i++) {
        glLoadIdentity();
        glTranslatef(i * 1e-5f, 0, 0);
        glBegin(GL_TRIANGLES);
        glVertex3f(0, 0, 0), glVertex3f(1, 0, 0), glVertex3f(0, 1, 0);
        glEnd();
    }
    flushBatches();
    ASSERT_EQ(hostFlushes.size(), 2u);
    EXPECT_EQ(hostFlushes[0].palette.size(), (size_t)largestPalette * paletteFloats);
    EXPECT_EQ(hostFlushes[0].plainCorners.back().matrix, largestPalette - 1);
    ASSERT_EQ(hostFlushes[1].palette.size(), (size_t)paletteFloats);
    ASSERT_EQ(hostFlushes[1].plainCorners.size(), 4u);
    EXPECT_EQ(hostFlushes[1].plainCorners[0].matrix, 0);
    EXPECT_FLOAT_EQ(hostFlushes[1].palette[12], largestPalette * 1e-5f) << "the last block's translation";
}
