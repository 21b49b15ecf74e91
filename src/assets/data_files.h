// The six raw image files read at start-up into fixed buffers.
#pragma once

const int fontImageWidth = 429;
const int fontImageHeight = 30;
const int sliderImageSize = 64; // the sprite images are square
const int sliderImageCount = 5;

extern unsigned char fontPixels[fontImageWidth * fontImageHeight];
extern unsigned char sliderPixels[sliderImageCount][sliderImageSize * sliderImageSize];

// Reads the file at path into buffer, at most capacity bytes; the rest of the buffer is left as it was.
// A file that cannot be opened, or is not a regular file, prints "Data file %s not found\n" and ends the
// program with status 1.
void loadDataFile(const char *path, unsigned char *buffer, long capacity);
// Reads the font image, then the five sprite images in order, each into its buffer; stops the program at
// the first that cannot be opened.
void loadImageFiles();
