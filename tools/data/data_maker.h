// The data maker: the project's own font image, sprite images and music module.
#pragma once

#include <string>
#include <vector>

// The 429 x 30 grey font image: the 25 letters in the columns of the glyph table.
std::vector<unsigned char> makeFontImage();
// Sprite image index 0 to 4, 64 x 64 grey.
std::vector<unsigned char> makeSpriteImage(int index);
// The whole "far_away.xm" module, byte for byte the same on every run.
std::vector<unsigned char> makeMusicModule();
// Plays an XM file through libmikmod's software mixer into a 16-bit stereo WAV file; false on failure.
bool renderModuleToWav(const std::string &xmPath, const std::string &wavPath, int mixFrequency);
