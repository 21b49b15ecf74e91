// The six raw image files read at start-up into fixed buffers, and where each data file sits in the list.
#pragma once

#include "assets/data_file_names.h"

const int fontImageWidth = 429;
const int fontImageHeight = 30;
const int sliderImageSize = 64; // the sprite images are square
const int sliderImageCount = 5;

// The data files by their place in data_files.list (dataFileNames, dataFilePaths): the font image, the
// slider images in order, the music module.
const int fontFile = 0;
const int firstSliderFile = 1;
const int moduleFile = firstSliderFile + sliderImageCount;
static_assert(dataFileCount == moduleFile + 1, "data_files.list names the font, the sliders, the module");

extern unsigned char fontPixels[fontImageWidth * fontImageHeight];
extern unsigned char sliderPixels[sliderImageCount][sliderImageSize * sliderImageSize];

// Reads the file at path into buffer, at most capacity bytes; the rest of the buffer is left as it was.
// A file that cannot be opened, or is not a regular file, prints "Data file %s not found\n" and ends the
// program with status 1.
void loadDataFile(const char *path, unsigned char *buffer, long capacity);
// Reads the font image, then the five sprite images in order, each into its buffer; stops the program at
// the first that cannot be opened.
void loadImageFiles();
