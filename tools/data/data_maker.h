// The data maker: the project's own font image, sprite images and music module.
#pragma once

#include <string>
#include <vector>

// The 429 x 30 grey font image: the 25 letters in the columns of the glyph table; magnified, the same
// letters drawn finer in an image magnify times as wide and as tall.
std::vector<unsigned char> makeFontImage(int magnify = 1);
// Sprite image index 0 to 4, 64 x 64 grey (times magnify each side, the same figure drawn finer).
std::vector<unsigned char> makeSpriteImage(int index, int magnify = 1);
// The whole "far_away.xm" module, byte for byte the same on every run.
std::vector<unsigned char> makeMusicModule();
// Plays an XM file through libmikmod's software mixer into a 16-bit stereo WAV file; false on failure.
bool renderModuleToWav(const std::string &xmPath, const std::string &wavPath, int mixFrequency);
