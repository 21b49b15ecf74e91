// Bitmap-font text: letters cut from the font image and added into grey images.
#include "assets/text.h"

const char fontAlphabet[] = "abcdefghijklmnopqrstuvxyz";
const int glyphColumns[25][2] = {};

void renderText(const char *, unsigned char *, int, int, int, int)
{
}
