// RGB pictures written as PNG files, whole or not at all.
#pragma once

#include <string>
#include <vector>

// Writes width x height RGB pixels (top row first) to path through a partial file renamed into place,
// so that a failure never leaves a short file under the final name. The bytes depend only on the pixels.
bool writePngFile(const std::string &path, const std::vector<unsigned char> &rgb, int width, int height);
// Whether a file of that name can be made in its directory (probed with a partial file, then removed).
bool canWriteFile(const std::string &path);
// Removes the partial files being written at this moment; safe to call from a signal handler.
void removePartialPngs();
