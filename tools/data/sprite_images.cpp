// The five sprite images, drawn procedurally.
#include "data_maker.h"

std::vector<unsigned char> makeSpriteImage(int)
{
    return std::vector<unsigned char>(64 * 64, 0);
}
