// The demo's text and sprite images made again at a magnification, as the data maker makes them at 1,
// the text laid out as the demo lays it out, every column and row magnified.
#include "sharp_images.h"

#include "assets/data_files.h"
#include "assets/prepare.h"
#include "assets/text.h"
#include "assets/textures.h"
#include "data_maker.h"

#include <string.h>
#include <vector>

const int demoHeight = 480;

int imageMagnification(int drawnHeight)
{
    return drawnHeight <= demoHeight ? 1 : (drawnHeight + demoHeight - 1) / demoHeight;
}

// Adds the line into the image as the demo's text does at 1: the pen, the letters' columns and overlap
// and the rows that stay unwritten all magnified.
static void addLine(const TextLine &line, const std::vector<unsigned char> &font, int magnify,
                    std::vector<unsigned char> &image)
{
    const int size = textImageSize * magnify, fontWidth = fontImageWidth * magnify;
    int pen = 0;
    for (const char *character = line.text; *character; character++) {
        const char *glyph = *character == ' ' ? nullptr : strchr(fontAlphabet, *character);
        if (!glyph) {
            pen += spaceAdvance * magnify;
            continue;
        }
        int j = (int)(glyph - fontAlphabet);
        int first = glyphColumns[j][0] * magnify, end = glyphColumns[j][1] * magnify;
        for (int r = 0; r < glyphRows * magnify; r++)
            for (int c = first; c < end; c++) {
                int tx = pen + (c - first), ty = line.y * magnify + r;
                if (tx >= magnify && tx < size && ty >= magnify && ty < size) {
                    int sum = image[(size_t)ty * size + tx] + font[(size_t)r * fontWidth + c];
                    image[(size_t)ty * size + tx] = sum > 255 ? 255 : (unsigned char)sum;
                }
            }
        pen += end - first - glyphOverlap * magnify;
    }
}

void uploadSharpImages(int magnify)
{
    std::vector<unsigned char> font = makeFontImage(magnify);
    const int size = textImageSize * magnify;
    for (const TextImage &text : textImages) {
        std::vector<unsigned char> image((size_t)size * size, 0);
        for (int i = 0; i < text.lineCount; i++)
            addLine(text.lines[i], font, magnify, image);
        buildGreyTexture(image.data(), size, size, text.textureId);
    }
    for (int i = 0; i < sliderImageCount; i++)
        buildGreyTexture(makeSpriteImage(i, magnify).data(), sliderImageSize * magnify,
                         sliderImageSize * magnify, firstSliderTexture + i);
}
