// Frames read back from PNG files through libpng's simplified reader, converted to 8-bit RGB.
#include "png_frames.h"

#include <png.h>
#include <string.h>

bool readPngRgb(const std::string &path, std::vector<unsigned char> &rgb, int &width, int &height)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    width = (int)image.width;
    height = (int)image.height;
    rgb.resize(PNG_IMAGE_SIZE(image));
    bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}
