// The raw image files: headerless 8-bit grey rasters read whole into fixed buffers at start-up.
#include "assets/data_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

unsigned char fontPixels[fontImageWidth * fontImageHeight];
unsigned char sliderPixels[sliderImageCount][sliderImageSize * sliderImageSize];

// Only a regular file counts: a directory opens but cannot be read, and a FIFO with no writer would block
// the start-up for ever. Opening without blocking lets the check be made on the file that is then read.
static FILE *openRegularFile(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    FILE *file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

void loadDataFile(const char *path, unsigned char *buffer, long capacity)
{
    FILE *file = openRegularFile(path);
    if (!file) {
        printf("Data file %s not found\n", path);
        exit(1);
    }
    // Only the first capacity bytes of a file have a meaning; a longer file must not run past the buffer.
    // A read stops at the file's end or at a failing read, which then counts as the file's end: what came
    // is kept, the rest of the buffer is left as it was, as for a shorter file.
    long filled = 0;
    while (filled < capacity) {
        size_t got = fread(buffer + filled, 1, capacity - filled, file);
        if (got == 0)
            break;
        filled += (long)got;
    }
    fclose(file);
}

void loadImageFiles()
{
    loadDataFile(dataFilePaths[fontFile], fontPixels, sizeof fontPixels);
    for (int i = 0; i < sliderImageCount; i++)
        loadDataFile(dataFilePaths[firstSliderFile + i], sliderPixels[i], sizeof sliderPixels[i]);
}
