// Frames read back from PNG files as 8-bit RGB, for the analyser and the checks of captured frames.
#pragma once

#include <string>
#include <vector>

// Reads the PNG at path as RGB, top row first, whatever its own format; false when it is not a PNG.
bool readPngRgb(const std::string &path, std::vector<unsigned char> &rgb, int &width, int &height);
