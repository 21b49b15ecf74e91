// Rendering a module to PCM through libmikmod's software mixer, and the WAV writer.
#include "module_render.h"

bool renderModulePcm(const std::string &, int, long, std::vector<int16_t> &)
{
    return false;
}

bool writeWavFile(const std::string &, const std::vector<int16_t> &, int, int)
{
    return false;
}
