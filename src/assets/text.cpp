// Bitmap-font text: letters cut from the font image and added into grey images.
#include "assets/text.h"

const char fontAlphabet[] = "abcdefghijklmnopqrstuvxyz";
const int glyphColumns[25][2] = {
    // first, end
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

void renderText(const char *, unsigned char *, int, int, int, int)
{
}
