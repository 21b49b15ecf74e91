// Lines of lower-case text cut out of the bitmap font and added into grey images.
#pragma once

extern const char fontAlphabet[];     // "abcdefghijklmnopqrstuvxyz": the glyph order, no "w"
extern const int glyphColumns[25][2]; // first and end font column of each letter
const int glyphCount = 25;
const int glyphRows = 30;
const int glyphOverlap = 4; // consecutive letters share this many columns
const int spaceAdvance = 8;

// Adds text into the width x height grey image target with the pen starting at column x and the
// letters' top row at row y. Column 0 and row 0 are never written; letters add, saturating at 255.
// A character without a glyph draws nothing and moves the pen like a space.
void renderText(const char *text, unsigned char *target, int x, int y, int width, int height);
