// Loudness after the broadcast recommendation (K-weighting, 400 ms blocks, absolute and relative gates),
// true peak by 4x oversampling, and a look-ahead limiter for the peaks a gain would push too high.
#include "loudness.h"

#include <algorithm>
#include <deque>
#include <math.h>

const int channels = 2;
const double absoluteGateLufs = -70;
const double relativeGateLu = -10;
const double blockSeconds = 0.4;
const int blockOverlap = 4; // blocks start every 100 ms
const int oversampling = 4;
const int tapsPerPhase = 12;
const double limiterLookaheadSeconds = 0.005; // the gain falls over 5 ms before a peak, and rises as fast
const double limiterReleaseSeconds = 0.05;    // then recovers towards 1 with this time constant
const int maxGainDb = 20;                     // a near-silent span is not lifted into noise
const int fittingRounds = 3;

struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of the K-weighting filter, designed for any rate from their analogue prototypes: a high
// shelf of +4 dB above about 1.7 kHz (the head's effect) and a high-pass near 38 Hz.
static void kWeighting(int rate, Biquad &shelf, Biquad &highPass)
{
    const double shelfHz = 1681.974450955533, shelfGainDb = 3.999843853973347, shelfQ = 0.7071752369554196;
    double k = tan(M_PI * shelfHz / rate);
    double vh = pow(10, shelfGainDb / 20), vb = pow(vh, 0.4996667741545416);
    double a0 = 1 + k / shelfQ + k * k;
    shelf = {(vh + vb * k / shelfQ + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / shelfQ + k * k) / a0};
    const double passHz = 38.13547087602444, passQ = 0.5003270373238773;
    k = tan(M_PI * passHz / rate);
    a0 = 1 + k / passQ + k * k;
    highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / passQ + k * k) / a0};
}

static void runBiquad(const Biquad &f, std::vector<double> &x)
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double &v : x) {
        double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

double integratedLoudness(const std::vector<float> &stereo, int rate)
{
    Biquad shelf, highPass;
    kWeighting(rate, shelf, highPass);
    size_t frames = stereo.size() / channels;
    std::vector<double> power(frames, 0), channel(frames);
    for (int c = 0; c < channels; c++) {
        for (size_t i = 0; i < frames; i++)
            channel[i] = stereo[i * channels + c];
        runBiquad(shelf, channel);
        runBiquad(highPass, channel);
        for (size_t i = 0; i < frames; i++)
            power[i] += channel[i] * channel[i];
    }
    // Running sums give each block's mean power; the two channels weigh alike.
    std::vector<double> sums(frames + 1, 0);
    for (size_t i = 0; i < frames; i++)
        sums[i + 1] = sums[i] + power[i];
    size_t block = (size_t)(blockSeconds * rate), step = block / blockOverlap;
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= frames; start += step)
        blocks.push_back((sums[start + block] - sums[start]) / block);
    auto lufs = [](double meanPower) { return -0.691 + 10 * log10(meanPower); };
    auto gatedMean = [&](double gateLufs, double &mean) {
        double total = 0;
        long count = 0;
        for (double p : blocks)
            if (p > 0 && lufs(p) > gateLufs) {
                total += p;
                count++;
            }
        mean = count ? total / count : 0;
        return count > 0;
    };
    double mean = 0;
    if (!gatedMean(absoluteGateLufs, mean))
        return absoluteGateLufs;
    if (!gatedMean(lufs(mean) + relativeGateLu, mean))
        return absoluteGateLufs;
    return lufs(mean);
}

// The interpolating filter of the oversampler: a windowed sinc, one row of taps per phase.
static std::vector<double> oversamplingTaps()
{
    const int length = oversampling * tapsPerPhase;
    std::vector<double> taps(length);
    for (int n = 0; n < length; n++) {
        double t = (n - (length - 1) / 2.0) / oversampling;
        double sinc = t == 0 ? 1 : sin(M_PI * t) / (M_PI * t);
        double window = 0.5 - 0.5 * cos(2 * M_PI * (n + 0.5) / length);
        taps[n] = sinc * window;
    }
    return taps;
}

// The highest interpolated magnitude around every sample frame, over both channels.
static std::vector<float> peakAround(const std::vector<float> &stereo)
{
    static const std::vector<double> taps = oversamplingTaps();
    long frames = (long)(stereo.size() / channels);
    std::vector<float> peaks(frames, 0);
    for (int c = 0; c < channels; c++)
        for (long i = 0; i < frames; i++) {
            float peak = fabsf(stereo[i * channels + c]);
            for (int phase = 1; phase < oversampling; phase++) {
                double v = 0;
                for (int t = 0; t < tapsPerPhase; t++) {
                    long at = i + tapsPerPhase / 2 - t;
                    if (at >= 0 && at < frames)
                        v += taps[t * oversampling + phase] * stereo[at * channels + c];
                }
                peak = std::max(peak, (float)fabs(v));
            }
            peaks[i] = std::max(peaks[i], peak);
        }
    return peaks;
}

static double toDb(double level)
{
    return level > 0 ? 20 * log10(level) : -200;
}

double truePeak(const std::vector<float> &stereo, int rate)
{
    (void)rate;
    std::vector<float> peaks = peakAround(stereo);
    return toDb(peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end()));
}

// The gain at every frame that keeps each peak at or under ceiling: the lowest needed gain within the
// look-ahead on either side, averaged over the same span (so never above what any peak in reach needs),
// then a slow recovery.
static std::vector<float> limiterGain(const std::vector<float> &stereo, int rate, double ceiling)
{
    std::vector<float> peaks = peakAround(stereo);
    long frames = (long)peaks.size(), reach = std::max(1L, (long)(limiterLookaheadSeconds * rate));
    std::vector<float> needed(frames), lowest(frames), gain(frames);
    for (long i = 0; i < frames; i++)
        needed[i] = peaks[i] > ceiling ? (float)(ceiling / peaks[i]) : 1.0f;
    // A sliding minimum: the queue holds the frames that can still be the lowest, their needs rising.
    std::deque<long> queue;
    for (long i = 0, next = 0; i < frames; i++) {
        for (; next < std::min(frames, i + reach + 1); next++) {
            while (!queue.empty() && needed[queue.back()] >= needed[next])
                queue.pop_back();
            queue.push_back(next);
        }
        while (queue.front() < i - reach)
            queue.pop_front();
        lowest[i] = needed[queue.front()];
    }
    std::vector<double> sums(frames + 1, 0);
    for (long i = 0; i < frames; i++)
        sums[i + 1] = sums[i] + lowest[i];
    double recovery = 1 - exp(-1 / (limiterReleaseSeconds * rate));
    for (long i = 0; i < frames; i++) {
        long from = std::max(0L, i - reach), to = std::min(frames, i + reach + 1);
        float smooth = (float)((sums[to] - sums[from]) / (to - from));
        float released = i ? gain[i - 1] + (float)((1 - gain[i - 1]) * recovery) : 1.0f;
        gain[i] = std::min(smooth, released);
    }
    return gain;
}

static std::vector<int16_t> shaped(const std::vector<float> &stereo, int rate, double gainDb,
                                   double ceilingDb)
{
    double gain = pow(10, gainDb / 20);
    std::vector<float> lifted(stereo.size());
    for (size_t i = 0; i < stereo.size(); i++)
        lifted[i] = (float)(stereo[i] * gain);
    std::vector<float> limit = limiterGain(lifted, rate, pow(10, ceilingDb / 20));
    std::vector<int16_t> out(stereo.size());
    for (size_t i = 0; i < stereo.size(); i++) {
        double v = lifted[i] * limit[i / channels] * 32768;
        out[i] = (int16_t)std::clamp(lrint(v), -32768L, 32767L);
    }
    return out;
}

static std::vector<float> toFloat(const std::vector<int16_t> &samples)
{
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        out[i] = samples[i] / 32768.0f;
    return out;
}

std::vector<int16_t> normaliseLoudness(const std::vector<int16_t> &stereo, int rate, double targetLufs,
                                       double ceilingDbtp)
{
    std::vector<float> source = toFloat(stereo);
    double measured = integratedLoudness(source, rate);
    if (measured <= absoluteGateLufs)
        return stereo;
    // The limiter takes a little loudness off the peaks; the gain is refitted until the result lands,
    // and the ceiling lowered by whatever the 16-bit result's true peak still passes it.
    double gainDb = std::min((double)maxGainDb, targetLufs - measured), ceilingDb = ceilingDbtp;
    std::vector<int16_t> out;
    for (int round = 0; round < fittingRounds; round++) {
        out = shaped(source, rate, gainDb, ceilingDb);
        std::vector<float> result = toFloat(out);
        double loudness = integratedLoudness(result, rate), peak = truePeak(result, rate);
        if (peak > ceilingDbtp)
            ceilingDb -= peak - ceilingDbtp;
        gainDb = std::min((double)maxGainDb, gainDb + targetLufs - loudness);
    }
    return shaped(source, rate, gainDb, ceilingDb);
}
