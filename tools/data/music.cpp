// The music module.
#include "data_maker.h"

std::vector<unsigned char> makeMusicModule()
{
    return {};
}

bool renderModuleToWav(const std::string &, const std::string &, int)
{
    return false;
}
