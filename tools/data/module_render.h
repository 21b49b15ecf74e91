// An XM module played through libmikmod's own software mixer into memory, and PCM written as WAV.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

struct MODULE;

// Sets libmikmod up to mix into memory the way the demo mixes (16-bit stereo at mixFrequency, the demo's
// channel limit, volume and looping) and starts the module at xmPath; nullptr when the library or the
// module cannot be loaded. VC_WriteBytes then mixes; stopModuleMix ends it.
MODULE *startModuleMix(const std::string &xmPath, int mixFrequency);
void stopModuleMix(MODULE *module);
// Plays the module at xmPath the way the demo mixes it (16-bit stereo, the given mixing frequency, the
// demo's channel limit and volume) and returns exactly frameCount stereo frames (2 x frameCount samples),
// silence after the song has ended. False when the library or the module cannot be loaded.
bool renderModulePcm(const std::string &xmPath, int mixFrequency, long frameCount,
                     std::vector<int16_t> &samples);
// Writes interleaved 16-bit PCM as a RIFF WAVE file; false when the file cannot be written whole.
bool writeWavFile(const std::string &path, const std::vector<int16_t> &samples, int sampleRate, int channels);
