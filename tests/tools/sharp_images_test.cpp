// The text and sprite images made again for larger frames: the same layout as the demo's own, finer, and
// uploaded under the demo's texture names when the capture starts at a larger size.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "assets/text.h"
#include "data_maker.h"
#include "demo_frames.h"
#include "sharp_images.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

typedef std::vector<unsigned char> Grey;

// Each magnify x magnify block of a magnified image averaged: the image at the size it was magnified from.
Grey shrink(const Grey &image, int width, int height, int magnify)
{
    Grey small((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int sum = 0;
            for (int dy = 0; dy < magnify; dy++)
                for (int dx = 0; dx < magnify; dx++)
                    sum += image[(size_t)(y * magnify + dy) * width * magnify + x * magnify + dx];
            small[(size_t)y * width + x] =
                (unsigned char)((sum + magnify * magnify / 2) / (magnify * magnify));
        }
    return small;
}

double meanDifference(const Grey &a, const Grey &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += abs(a[i] - b[i]);
    return sum / a.size();
}

} // namespace

TEST(SharpImages, MagnifiedImagesShrinkToTheDataMakersOwn)
{
    const int magnify = 3;
    Grey font = makeFontImage(magnify);
    ASSERT_EQ(font.size(), (size_t)fontImageWidth * fontImageHeight * magnify * magnify);
    EXPECT_LE(meanDifference(shrink(font, fontImageWidth, fontImageHeight, magnify), makeFontImage()), 3.0);
    for (int i = 0; i < sliderImageCount; i++) {
        Grey sprite = makeSpriteImage(i, magnify);
        ASSERT_EQ(sprite.size(), (size_t)sliderImageSize * sliderImageSize * magnify * magnify);
        EXPECT_LE(
            meanDifference(shrink(sprite, sliderImageSize, sliderImageSize, magnify), makeSpriteImage(i)),
            1.0)
            << "sprite " << i;
    }
    EXPECT_EQ(imageMagnification(480), 1);
    EXPECT_EQ(imageMagnification(2160), 5);
    EXPECT_EQ(imageMagnification(4320), 9);
}

// At 1440 x 1080 the picture is drawn 2160 rows high: the text and sprite textures are five times the
// demo's each side, and each text image shrinks back to the demo's own.
TEST(Capture, TextAndSpritesAreUploadedAtTheDrawnSize)
{
    const int magnify = 5;
    ASSERT_TRUE(startDemo(GLIM_BUILD_DIR "/data", 1440, 1080));
    struct Texture {
        int id, size;
    } textures[] = {{textImages[0].textureId, textImageSize}, {firstSliderTexture, sliderImageSize}};
    for (const Texture &t : textures) {
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, t.id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, t.size * magnify) << "texture " << t.id;
        EXPECT_EQ(height, t.size * magnify) << "texture " << t.id;
    }
    const int size = textImageSize * magnify;
    std::vector<unsigned char> rgba((size_t)size * size * 4);
    for (const TextImage &text : textImages) {
        glBindTexture(GL_TEXTURE_2D, text.textureId);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        Grey large((size_t)size * size), demos((size_t)textImageSize * textImageSize, 0);
        for (size_t i = 0; i < large.size(); i++)
            large[i] = rgba[i * 4 + 3];
        for (int i = 0; i < text.lineCount; i++)
            renderText(text.lines[i].text, demos.data(), 0, text.lines[i].y, textImageSize, textImageSize);
        long ink = 0;
        for (unsigned char v : demos)
            ink += v > 0;
        EXPECT_GT(ink, 500) << "texture " << text.textureId;
        EXPECT_LE(meanDifference(shrink(large, textImageSize, textImageSize, magnify), demos), 0.5)
            << "texture " << text.textureId;
    }
}
