// The raw image files: headerless 8-bit grey rasters read whole into fixed buffers at start-up.
#include "assets/data_files.h"

#include <stdio.h>
#include <stdlib.h>

unsigned char fontPixels[fontImageWidth * fontImageHeight];
unsigned char sliderPixels[sliderImageCount][sliderImageSize * sliderImageSize];

void loadDataFile(const char *path, unsigned char *buffer, long capacity)
{
    FILE *file = fopen(path, "rb");
    if (!file) {
        printf("Data file %s not found\n", path);
        exit(1);
    }
    // Only the first capacity bytes of a file have a meaning; a longer file must not run past the buffer.
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size > capacity || size < 0)
        size = capacity;
    fread(buffer, 1, size, file);
    fclose(file);
}

void loadImageFiles()
{
    static const char *const sliderPaths[sliderImageCount] = {
        "data/slider1.raw", "data/slider2.raw", "data/slider3.raw", "data/slider4.raw", "data/slider5.raw",
    };
    loadDataFile("data/font.raw", fontPixels, sizeof fontPixels);
    for (int i = 0; i < sliderImageCount; i++)
        loadDataFile(sliderPaths[i], sliderPixels[i], sizeof sliderPixels[i]);
}
