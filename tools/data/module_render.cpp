// Rendering a module to PCM through libmikmod's software mixer, and the WAV writer.
#include "module_render.h"

#include "desktop/music_process.h"

#include <mikmod.h>
#include <stdio.h>

const long chunkFrames = 512;

MODULE *startModuleMix(const std::string &xmPath, int mixFrequency)
{
    // Only the silent driver: the mixer runs into our buffer and nothing reaches a sound device. The
    // library ignores a driver or loader that is registered again, so repeated renders are safe.
    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = (UWORD)mixFrequency;
    // The mode the library starts with and the demo keeps: no interpolation, surround on.
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX | DMODE_SURROUND;
    if (MikMod_Init(""))
        return nullptr;
    MODULE *module = Player_Load(xmPath.c_str(), musicMaxChannels, 0);
    if (!module) {
        MikMod_Exit();
        return nullptr;
    }
    playModule(module);
    return module;
}

void stopModuleMix(MODULE *module)
{
    Player_Stop();
    Player_Free(module);
    MikMod_Exit();
}

bool renderModulePcm(const std::string &xmPath, int mixFrequency, long frameCount,
                     std::vector<int16_t> &samples)
{
    samples.assign((size_t)frameCount * 2, 0);
    MODULE *module = startModuleMix(xmPath, mixFrequency);
    if (!module)
        return false;
    long done = 0;
    // The song loops as in the demo; should the player stop all the same, the rest stays silent.
    while (done < frameCount && Player_Active()) {
        long frames = frameCount - done < chunkFrames ? frameCount - done : chunkFrames;
        VC_WriteBytes((SBYTE *)&samples[(size_t)done * 2], (ULONG)(frames * 4));
        done += frames;
    }
    stopModuleMix(module);
    return true;
}

static void putLittle(FILE *file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        fputc((int)((value >> (8 * i)) & 0xff), file);
}

bool writeWavFile(const std::string &path, const std::vector<int16_t> &samples, int sampleRate, int channels)
{
    std::string partial = path + ".partial";
    FILE *file = fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    fwrite("RIFF", 1, 4, file);
    putLittle(file, 36 + dataBytes, 4);
    fwrite("WAVEfmt ", 1, 8, file);
    putLittle(file, 16, 4); // the format chunk's size
    putLittle(file, 1, 2);  // integer PCM
    putLittle(file, (uint32_t)channels, 2);
    putLittle(file, (uint32_t)sampleRate, 4);
    putLittle(file, (uint32_t)(sampleRate * channels * 2), 4);
    putLittle(file, (uint32_t)(channels * 2), 2);
    putLittle(file, 16, 2);
    fwrite("data", 1, 4, file);
    putLittle(file, dataBytes, 4);
    // The samples in little-endian order whatever the machine's.
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); i++) {
        bytes[2 * i] = (unsigned char)((uint16_t)samples[i] & 0xff);
        bytes[2 * i + 1] = (unsigned char)((uint16_t)samples[i] >> 8);
    }
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && !ferror(file);
    written = fclose(file) == 0 && written;
    // Renamed into place only when whole, so a failed write never leaves a short file under the final name.
    if (!written || rename(partial.c_str(), path.c_str()) != 0) {
        remove(partial.c_str());
        return false;
    }
    return true;
}
