// The loudness of a stereo track as the video sites measure it, and the gain and peak limiting that bring
// a capture's music to their playback level.
#pragma once

#include <stdint.h>
#include <vector>

// Integrated loudness in LUFS of interleaved stereo samples (full scale 1), K-weighted and gated in
// 400 ms blocks; -70 or below when nothing passes the absolute gate.
double integratedLoudness(const std::vector<float> &stereo, int rate);
// The highest level between samples in dBTP, estimated by 4x oversampling.
double truePeak(const std::vector<float> &stereo, int rate);
// Brings the track to targetLufs with a gain, and where the gain would lift the true peak past
// ceilingDbtp, holds the peaks down with a look-ahead limiter. Returns the samples as 16-bit.
std::vector<int16_t> normaliseLoudness(const std::vector<int16_t> &stereo, int rate, double targetLufs,
                                       double ceilingDbtp);
