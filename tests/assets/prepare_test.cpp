// The start-up preparation: its tables, and every texture read back from the real GL after it ran.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "assets/sine_tables.h"
#include "assets/text.h"
#include "assets/textures.h"
#include "gl_context.h"
#include "meshes/mesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

namespace
{

// Patterns in place of the data files, so that each texel tells which image it came from.
void fillSyntheticData()
{
    // Each image has its own start and step, modulo 256: pixel 1 is 3 in image 0 and 44 in image
    // 1, so swapped images do not compare equal. The font values run from 60 to 156 and are never
    // zero, so every glyph pixel leaves a mark.
    for (int i = 0; i < sliderImageCount; i++)
        for (int p = 0; p < sliderImageSize * sliderImageSize; p++)
            sliderPixels[i][p] = (unsigned char)(p * (i + 3) + i * 40);
    for (int p = 0; p < fontImageWidth * fontImageHeight; p++)
        fontPixels[p] = (unsigned char)(p % 97 + 60);
}

// Reads level 0 as tightly packed RGBA, first row first, and leaves the texture bound. The given
// size must be that of the texture, since GL writes the whole level into the buffer. If the read
// fails, the 0xEE fill remains and the comparison shows it.
std::vector<unsigned char> readTexture(int textureId, int width, int height)
{
    std::vector<unsigned char> rgba(width * height * 4, 0xEE);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Alpha gets the grey value too, so a grey of 128 becomes 128, 128, 128, 128 and black is fully
// transparent.
std::vector<unsigned char> greyAsRgba(const std::vector<unsigned char> &grey)
{
    std::vector<unsigned char> rgba;
    for (unsigned char g : grey)
        rgba.insert(rgba.end(), {g, g, g, g});
    return rgba;
}

// Each pair is a text and its top row; all lines start at column 0 and are drawn into one image.
// The result depends on the current fontPixels, so the font must be the same as when the texture
// was built.
std::vector<unsigned char> textImage(std::initializer_list<std::pair<const char *, int>> lines)
{
    std::vector<unsigned char> grey(256 * 256, 0);
    for (const auto &line : lines)
        renderText(line.first, grey.data(), 0, line.second, 256, 256);
    return greyAsRgba(grey);
}

std::vector<unsigned char> discImage(int size, int radiusX, int radiusY, uint32_t value)
{
    std::vector<uint32_t> words(size * size, 0);
    fillEllipse(size / 2, size / 2, radiusX, radiusY, words.data(), value, size, size);
    std::vector<unsigned char> rgba(size * size * 4);
    // The words are copied in memory order. Both disc values repeat one byte four times, so the
    // result does not depend on the machine's byte order.
    memcpy(rgba.data(), words.data(), rgba.size());
    return rgba;
}

TEST(Prepare, StartUpTables)
{
    // The context has to exist first, because prepareAssets makes GL calls.
    useOffscreenContext();
    prepareAssets();

    EXPECT_EQ(sinTable[0], 0.0f);
    EXPECT_EQ(cosTable[0], 1.0f);
    EXPECT_NEAR(sinTable[1], 0.0061357f, 1e-7);
    EXPECT_EQ(sinTable[256], 1.0f);
    // A full turn is 1024 steps, yet this entry is not zero: the figures fit a pi of 3.1415, which
    // is 9.27e-5 too small. That shortfall shows whole at index 512 and halved, 4.63e-5, at 256.
    // The sine at 256 still rounds to exactly 1 as a float.
    EXPECT_NEAR(cosTable[256], 4.63e-5f, 0.01e-5);
    EXPECT_NEAR(sinTable[512], 9.27e-5f, 0.01e-5);
    EXPECT_EQ(cosTable[512], -1.0f);
    EXPECT_NEAR(sinTable[1023], -0.0063210f, 1e-7);

    // The phases are the sines of 0, 5, 10 and so on up to 45 radians, given to five decimals,
    // hence the tolerance of 0.000005. The depths rise from -1 in steps of 0.2.
    const float phase[billboardCount] = {0.00000f,  -0.95892f, -0.54402f, 0.65029f, 0.91295f,
                                         -0.13235f, -0.98803f, -0.42818f, 0.74511f, 0.85090f};
    const float depth[billboardCount] = {-1.0f, -0.8f, -0.6f, -0.4f, -0.2f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    for (int i = 0; i < billboardCount; i++) {
        EXPECT_NEAR(billboardPhase[i], phase[i], 0.000005) << i;
        EXPECT_NEAR(billboardDepth[i], depth[i], 1e-6) << i;
    }
    // These three must match exactly, which is stricter than the loop above: entry 5 has to be
    // zero itself, not a small rounding remainder.
    EXPECT_EQ(billboardDepth[0], -1.0f);
    EXPECT_EQ(billboardDepth[5], 0.0f);
    EXPECT_EQ(billboardDepth[9], 0.8f);

    // The loops below read through these pointers, so a null one has to end the test here.
    ASSERT_NE(fogSceneTable, nullptr);
    ASSERT_NE(tunnelSceneTable, nullptr);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(fogSceneTable[i], (float)i);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(tunnelSceneTable[i], (float)i);

    GLint hint = 0;
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
    EXPECT_EQ(hint, GL_NICEST);
}

TEST(Prepare, EveryMeshIsItsOwn)
{
    useOffscreenContext();
    prepareAssets();
    Mesh *meshes[] = {knotMesh, knotMeshSpare, tetraMesh, sphereMeshA, sphereMeshB};
    for (int i = 0; i < 5; i++) {
        ASSERT_NE(meshes[i], nullptr) << i;
        for (int j = 0; j < i; j++)
            EXPECT_NE(meshes[i], meshes[j]) << i << " " << j;
    }
    // The spare knot and the second sphere are copies in content, not in storage.
    const std::pair<Mesh *, Mesh *> twins[] = {{knotMesh, knotMeshSpare}, {sphereMeshA, sphereMeshB}};
    for (const auto &twin : twins) {
        const Mesh &a = *twin.first, &b = *twin.second;
        // The lengths passed to memcmp come from the first mesh alone, so differing counts must
        // stop the test before the second mesh is read past its end.
        ASSERT_EQ(a.vertexCount, b.vertexCount);
        ASSERT_EQ(a.faceCount, b.faceCount);
        ASSERT_EQ(a.verticesPerFace, b.verticesPerFace);
        EXPECT_NE(a.vertices, b.vertices);
        EXPECT_EQ(memcmp(a.vertices, b.vertices, a.vertexCount * 3 * sizeof(float)), 0);
        EXPECT_EQ(memcmp(a.faceIndices, b.faceIndices, a.faceCount * a.verticesPerFace * sizeof(int)), 0);
        EXPECT_EQ(memcmp(a.faceColors, b.faceColors, a.faceCount * 3 * sizeof(float)), 0);
    }
}

// The patterns must be in place before prepareAssets builds the textures from them. The expected
// images are then made again with the same drawing functions, so this test covers ids, sizes,
// parameters and upload, while the drawing itself is checked elsewhere.
TEST(Prepare, EveryCatalogueTextureHoldsItsImage)
{
    useOffscreenContext();
    fillSyntheticData();
    prepareAssets();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    GLint bound = 0;
    // This is queried before the loop below binds other textures. The binding left behind is 32,
    // the smaller disc, although 33 exists too.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 32);

    std::vector<unsigned char> glow(glowImageSize * glowImageSize);
    fillGlowImage(glow.data());

    struct Case {
        int id, width, height;
        std::vector<unsigned char> image;
    };
    std::vector<Case> cases;
    // The slider images take the ids from 19 upwards, one each, and the texts follow from 24.
    for (int i = 0; i < sliderImageCount; i++)
        cases.push_back({19 + i, 64, 64,
                         greyAsRgba(std::vector<unsigned char>(sliderPixels[i], sliderPixels[i] + 64 * 64))});
    cases.push_back({24, 256, 256, textImage({{"coded by tobinn", 0}})});
    cases.push_back({25, 256, 256, textImage({{"music by selk", 0}})});
    cases.push_back({26, 256, 256,
                     textImage({{"hello to", 0},
                                {"bentola", 60},
                                {"cirrus hollies", 90},
                                {"dunemoths", 120},
                                {"gravo", 150},
                                {"irkanel", 180},
                                {"jopp", 210}})});
    cases.push_back({27, 256, 256,
                     textImage({{"lumen", 60},
                                {"marblet", 90},
                                {"nortrack", 120},
                                {"quilt", 150},
                                {"rusken", 180},
                                {"sundrift", 210}})});
    cases.push_back({28, 256, 256, textImage({{"glim sor buvet", 0}})});
    cases.push_back({29, 256, 256, textImage({{"one amber harbor nine", 0}})});
    cases.push_back({30, 256, 256, textImage({{"quorel", 0}})});
    cases.push_back({31, 256, 256, discImage(256, 100, 120, 0x4B4B4B4B)});
    cases.push_back({32, 128, 128, discImage(128, 60, 64, 0x32323232)});
    cases.push_back({33, 256, 256, greyAsRgba(glow)});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(glIsTexture(c.id));
        glBindTexture(GL_TEXTURE_2D, c.id);
        GLint width = 0, height = 0, format = 0, magFilter = 0, minFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        // With only level 0 present, GL's default minifying filter, which uses mipmaps, would
        // leave the texture incomplete, so the linear filter has to be set explicitly.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(format, GL_RGBA);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(minFilter, GL_LINEAR);
        // GL reports width 0 for a level that was never specified.
        GLint levelOne = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOne);
        EXPECT_EQ(levelOne, 0) << "no mipmaps";
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print from the
        // vectors, which hold up to 262144 bytes.
        EXPECT_TRUE(readTexture(c.id, c.width, c.height) == c.image);
    }

    // The second greetings list leaves its first sixty rows empty; texture 18 never got an image.
    std::vector<unsigned char> second = readTexture(27, 256, 256);
    for (int i = 0; i < 256 * 60 * 4; i++)
        ASSERT_EQ(second[i], 0) << i;
    // Texture names are fixed ids, never generated: no other name is in use.
    for (int id = 1; id < 64; id++)
        EXPECT_EQ(glIsTexture(id), id >= 19 && id <= 33) << id;
    // Binding an unused name creates a texture object, so this has to follow the glIsTexture loop,
    // which would otherwise see one more name in use.
    glBindTexture(GL_TEXTURE_2D, noImageTexture);
    // The start value of -1 makes sure that the 0 below comes from GL and not from a query that
    // wrote nothing.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Prepare, GreyTextureExpandsEachGreyIntoAllFourChannels)
{
    useOffscreenContext();
    // Four different greys also show the texel order: the 7, last in the input, must fill bytes 12
    // to 15.
    const unsigned char grey[4] = {0, 128, 255, 7};
    buildGreyTexture(grey, 2, 2, 19);
    std::vector<unsigned char> rgba = readTexture(19, 2, 2);
    const std::vector<unsigned char> expected = {0,   0,   0,   0,   128, 128, 128, 128,
                                                 255, 255, 255, 255, 7,   7,   7,   7};
    EXPECT_EQ(rgba, expected);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 19);
}

} // namespace
