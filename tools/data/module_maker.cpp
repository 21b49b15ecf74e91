// The music module, made from the composition, and its rendering to a WAV file for listening.
#include "data_maker.h"

#include "module_render.h"
#include "song.h"

const double songSeconds = 196.0; // 36 patterns of 5451 ms, with the tail of the last chord

std::vector<unsigned char> makeMusicModule()
{
    return writeXm(composeFarAway());
}

bool renderModuleToWav(const std::string &xmPath, const std::string &wavPath, int mixFrequency)
{
    std::vector<int16_t> samples;
    if (!renderModulePcm(xmPath, mixFrequency, (long)(songSeconds * mixFrequency), samples))
        return false;
    return writeWavFile(wavPath, samples, mixFrequency, 2);
}
