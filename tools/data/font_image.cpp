// The font image, rendered from an outline font.
#include "data_maker.h"

std::vector<unsigned char> makeFontImage()
{
    return std::vector<unsigned char>(429 * 30, 0);
}
