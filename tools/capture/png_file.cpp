// PNG output through libpng: no time stamp or other varying chunk, so equal pixels give equal bytes.
#include "png_file.h"

#include <png.h>
#include <stdio.h>

// Encodes rows of RGB bytes through libpng into a partial file, which takes the final name only
// after both the writing and the closing have succeeded. The probe and the writer get the partial
// name from this one helper, so the probe tries the same name that a later write opens. Opening it
// truncates whatever an earlier run left there.
static std::string partialName(const std::string &path)
{
    return path + ".partial";
}

static bool writeRows(FILE *file, const std::vector<unsigned char> &rgb, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports a failed write by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, &rgb[(size_t)y * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePngFile(const std::string &path, const std::vector<unsigned char> &rgb, int width, int height)
{
    std::string partial = partialName(path);
    FILE *file = fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    bool written = writeRows(file, rgb, width, height);
    // fclose stands first so that the file is closed even after failed rows; it also flushes, and
    // may be the first to report a full disk.
    written = fclose(file) == 0 && written;
    if (!written || rename(partial.c_str(), path.c_str()) != 0) {
        remove(partial.c_str());
        return false;
    }
    return true;
}

bool canWriteFile(const std::string &path)
{
    std::string partial = partialName(path);
    FILE *file = fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    fclose(file);
    remove(partial.c_str());
    return true;
}
