// Bitmap-font text: letters cut from the font image and added into grey images.
#include "assets/text.h"

#include "assets/data_files.h"

const char fontAlphabet[] = "abcdefghijklmnopqrstuvxyz";

// First font column of each letter and the first column after it, in the order of fontAlphabet.
const int glyphColumns[25][2] = {
    {6, 22},    // a
    {25, 39},   // b
    {41, 55},   // c
    {57, 72},   // d
    {74, 88},   // e
    {89, 102},  // f
    {104, 120}, // g
    {122, 138}, // h
    {141, 152}, // i
    {153, 165}, // j
    {166, 183}, // k
    {186, 197}, // l
    {200, 222}, // m
    {224, 241}, // n
    {243, 259}, // o
    {259, 276}, // p
    {278, 293}, // q
    {298, 309}, // r
    {311, 325}, // s
    {329, 338}, // t
    {341, 356}, // u
    {360, 374}, // v
    {375, 392}, // x
    {394, 410}, // y
    {413, 427}, // z
};

// The glyph of a character, or -1 for one the font lacks (capitals, digits, "w", punctuation, high bytes).
static int glyphIndex(unsigned char character)
{
    for (int j = 0; j < glyphCount; j++)
        if ((unsigned char)fontAlphabet[j] == character)
            return j;
    return -1;
}

void renderText(const char *text, unsigned char *target, int x, int y, int width, int height)
{
    int pen = x;
    for (const char *character = text; *character; character++) {
        int j = glyphIndex((unsigned char)*character);
        // A character without a glyph leaves a gap like a space, so the rest of the line keeps its place.
        if (*character == ' ' || j < 0) {
            pen = pen + spaceAdvance;
            continue;
        }
        int first = glyphColumns[j][0];
        int end = glyphColumns[j][1];
        for (int r = 0; r < glyphRows; r++) {
            for (int c = first; c < end; c++) {
                int tx = pen + (c - first);
                int ty = y + r;
                // Column 0 and row 0 of the target are never written.
                if (tx > 0 && tx < width && ty > 0 && ty < height) {
                    int s = target[ty * width + tx] + fontPixels[r * fontImageWidth + c];
                    target[ty * width + tx] = s > 255 ? 255 : (unsigned char)s;
                }
            }
        }
        // Letters overlap: the last columns of one add onto the first columns of the next.
        pen = pen + (end - first) - glyphOverlap;
    }
}
