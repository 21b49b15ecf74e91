// Billboards and the sprite call through the real GL: the state they leave and what they add to the frame.
#include "assets/billboard.h"
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "frames.h"
#include "gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// The tests that draw this id fill it themselves first, so none depends on the image another one
// left.
const int greyTexture = 19; // a catalogue id, given a test image of one grey

void buildFlatGrey(unsigned char grey)
{
    std::vector<unsigned char> image(64 * 64, grey);
    buildGreyTexture(image.data(), 64, 64, greyTexture);
}

void clearToBlack()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The GL state a draw call can leave changed for whatever is drawn next.
struct LeftState {
    GLint texture;
    GLint blendSrc, blendDst;
    bool blend, depthTest;
    float colour[4];
    float texCoord[4];
};

LeftState readState()
{
    LeftState state = {};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    glGetIntegerv(GL_BLEND_SRC, &state.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &state.blendDst);
    state.blend = glIsEnabled(GL_BLEND);
    state.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_CURRENT_COLOR, state.colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, state.texCoord);
    return state;
}

// The texture and blend function set here match no expected result, so a call that fails to set
// them is caught. The colour and texture coordinates are the very values the sprite cases expect
// back, which shows that bindSpriteTexture leaves them alone.
void setStartState(bool depthTest)
{
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glTexCoord4f(0.5f, 0.25f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 20);
}

TEST(Billboard, StateLeftBehind)
{
    useOffscreenContext();
    buildFlatGrey(255);
    struct Case {
        const char *call;
        bool depthBefore;
        // With 0 the depth test is expected on afterwards even if it was off before; with 1 it
        // stays as it was found. A negative value selects bindSpriteTexture, which takes no alpha.
        int keepDepthTest; // -1: bindSpriteTexture
        float alpha;
        GLint texture, blendSrc, blendDst;
        bool depthAfter;
        float colour[4];
        float texCoord[2];
    };
    const Case cases[] = {
        {"billboard", false, 0, 0.5f, greyTexture, GL_SRC_ALPHA, GL_ONE, true, {1, 1, 1, 0.5f}, {0, 0}},
        {"billboard alpha 0", false, 0, 0.0f, greyTexture, GL_SRC_ALPHA, GL_ONE, true, {1, 1, 1, 0}, {0, 0}},
        {"billboard kept, off",
         false,
         1,
         0.25f,
         greyTexture,
         GL_SRC_ALPHA,
         GL_ONE,
         false,
         {1, 1, 1, 0.25f},
         {0, 0}},
        {"billboard kept, on",
         true,
         1,
         0.75f,
         greyTexture,
         GL_SRC_ALPHA,
         GL_ONE,
         true,
         {1, 1, 1, 0.75f},
         {0, 0}},
        {"sprite, off",
         false,
         -1,
         0,
         noImageTexture,
         GL_ONE,
         GL_ONE,
         true,
         {0.1f, 0.2f, 0.3f, 0.4f},
         {0.5f, 0.25f}},
        {"sprite, on",
         true,
         -1,
         0,
         noImageTexture,
         GL_ONE,
         GL_ONE,
         true,
         {0.1f, 0.2f, 0.3f, 0.4f},
         {0.5f, 0.25f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        setStartState(c.depthBefore);
        if (c.keepDepthTest < 0)
            bindSpriteTexture(noImageTexture, 0.3f, -0.2f, -4.0f);
        else
            drawBillboard(greyTexture, 0.3f, -0.2f, -4.0f, c.alpha, c.keepDepthTest);
        LeftState state = readState();
        EXPECT_EQ(state.texture, c.texture);
        EXPECT_EQ(state.blendSrc, c.blendSrc);
        EXPECT_EQ(state.blendDst, c.blendDst);
        // Blending itself must be off after either call, although the blend function stays set.
        EXPECT_FALSE(state.blend);
        EXPECT_EQ(state.depthTest, c.depthAfter);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(state.colour[i], c.colour[i]) << i;
        EXPECT_FLOAT_EQ(state.texCoord[0], c.texCoord[0]);
        EXPECT_FLOAT_EQ(state.texCoord[1], c.texCoord[1]);
        expectStateContract(c.call, c.depthAfter);
    }
}

// The grey counts twice, once as the colour and once in the source alpha that scales it. Grey 128
// at alpha 1 gives 128/255 * 128/255 * 255, about 64; grey 255 at alpha 0.5 gives 127.5, rounded
// to 128. Alphas outside 0 to 1 act as the nearest bound, so -0.5 adds nothing and 2 adds no more
// than 1 does.
TEST(Billboard, AddsGreySquaredTimesAlpha)
{
    useOffscreenContext();
    struct Case {
        unsigned char grey;
        float alpha;
        int added; // per channel, out of 255
    };
    const Case cases[] = {
        {255, 1.0f, 255}, {128, 1.0f, 64}, {255, 0.5f, 128},
        {255, 0.0f, 0},   {255, -0.5f, 0}, {255, 2.0f, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.grey << " at " << c.alpha);
        buildFlatGrey(c.grey);
        // Draws add to the picture, so without a clear each case would also measure the ones
        // before it.
        clearToBlack();
        drawBillboard(greyTexture, 0, 0, -5, c.alpha, 0);
        Frame frame = readFrame();
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(frame.at(320, 240)[channel], c.added, 2) << channel;
        // The square spans about half the view at this depth; the edges of the frame stay black.
        EXPECT_EQ(frame.at(5, 5)[0], 0);
        EXPECT_EQ(frame.at(634, 474)[1], 0);
    }
}

// Each draw adds about 64, so two at the same place give 128; a draw that replaced the picture
// would leave 64. The tolerance is one wider than for a single draw because two roundings add up.
TEST(Billboard, AddsOntoThePictureAndOverlapsSum)
{
    useOffscreenContext();
    buildFlatGrey(128);
    clearToBlack();
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 0);
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 0);
    Frame frame = readFrame();
    EXPECT_NEAR(frame.at(320, 240)[0], 128, 3);
}

TEST(Billboard, ImageStandsUpright)
{
    useOffscreenContext();
    // Top half of the image white, bottom half black: the first rows must land at the top of the square.
    std::vector<unsigned char> image(64 * 64, 0);
    // The first 64 * 32 bytes are the first 32 of the 64 rows.
    for (int i = 0; i < 64 * 32; i++)
        image[i] = 255;
    buildGreyTexture(image.data(), 64, 64, greyTexture);
    clearToBlack();
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 0);
    Frame frame = readFrame(); // rows bottom first
    // Rows count from the bottom and the centre is at 240, so 300 lies in the upper half of the
    // square and 180 in the lower.
    EXPECT_EQ(frame.at(320, 300)[0], 255);
    EXPECT_EQ(frame.at(320, 180)[0], 0);
}

TEST(Billboard, KeptDepthTestHidesBehindNearerGeometry)
{
    useOffscreenContext();
    buildFlatGrey(255);
    clearToBlack();
    // The last argument of the first billboard call below is 1, which leaves the depth test as it
    // finds it, so the test has to turn it on here.
    glEnable(GL_DEPTH_TEST);
    // Leaves the untextured sprite state, with blending off, so that the square drawn next covers
    // its pixels and writes its depth.
    bindSpriteTexture(noImageTexture, 0, 0, 0);
    // A near black square over the left half of the view.
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(-3, -3, -3);
    glVertex3f(0, -3, -3);
    glVertex3f(0, 3, -3);
    glVertex3f(-3, 3, -3);
    glEnd();
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 1);
    Frame kept = readFrame();
    // Column 280 is left of the centre, where the square at -3 hides the billboard at -5; column
    // 360 is to the right, where nothing is in front.
    EXPECT_EQ(kept.at(280, 240)[0], 0);
    EXPECT_EQ(kept.at(360, 240)[0], 255);
    // Drawn without a clear, so the square's nearer depth is still in the buffer; white at column
    // 280 now means that the depth was ignored.
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 0);
    Frame ignored = readFrame();
    EXPECT_EQ(ignored.at(280, 240)[0], 255);
}

void drawColouredSquare()
{
    glColor3f(0.2f, 0.6f, 0.8f);
    glBegin(GL_QUADS);
    // The coordinate is given once and stays current for all four corners, so a single point of
    // the bound texture tints the whole square.
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(-1, -1, -5);
    glVertex3f(1, -1, -5);
    glVertex3f(1, 1, -5);
    glVertex3f(-1, 1, -5);
    glEnd();
}

TEST(Billboard, AfterTheSpriteCallColoursDrawUntextured)
{
    useOffscreenContext();
    buildFlatGrey(0); // a black texture would darken anything textured with it
    clearToBlack();
    // The billboard leaves the black texture 19 bound, and the square drawn after it is multiplied
    // down to 0.
    drawBillboard(greyTexture, 0, 0, -5, 1.0f, 0);
    drawColouredSquare();
    Frame textured = readFrame();
    EXPECT_EQ(textured.at(320, 240)[1], 0) << "the control: texture 19 bound darkens the square";

    clearToBlack();
    bindSpriteTexture(noImageTexture, 0.1f, 0.2f, -1.5f);
    drawColouredSquare();
    Frame frame = readFrame();
    // The square's own colour in bytes: 0.2, 0.6 and 0.8 times 255.
    const unsigned char colour[3] = {51, 153, 204};
    EXPECT_EQ(countDiffering(frame, colour, 1, 300, 220, 340, 260), 0);
    // Texturing is still enabled, so the plain colour comes from the texture the sprite call bound
    // and not from texturing being switched off.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// The two saved pictures are meant to be judged by eye; the only automatic check is the GL error
// at the end.
TEST(Billboard, TextTexturesToLookAt)
{
    useOffscreenContext();
    useMadeData();
    loadImageFiles();
    prepareAssets();
    struct Shown {
        int id;
        float x, y;
    };
    const Shown shown[] = {{28, -1.2f, 1.2f}, {24, 1.2f, 1.2f}, {26, -1.2f, -1.2f}, {27, 1.2f, -1.2f}};
    clearToBlack();
    for (const Shown &s : shown)
        drawBillboard(s.id, s.x, s.y, -6, 1.0f, 0);
    saveFramePng(readFrame(), "assets_text_billboards");
    clearToBlack();
    drawBillboard(29, -1.2f, 1.2f, -6, 1.0f, 0);
    drawBillboard(30, 1.2f, 1.2f, -6, 1.0f, 0);
    drawBillboard(glowTexture, -1.2f, -1.2f, -6, 1.0f, 0);
    drawBillboard(32, 1.2f, -1.2f, -6, 1.0f, 0);
    saveFramePng(readFrame(), "assets_title_glow_disc");
    // GL keeps an error flag until it is read, so this one check can also catch an error raised by
    // an earlier call in the test.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
