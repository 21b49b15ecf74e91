// Sample synthesis: additive tones with whole numbers of cycles in their loops (so loops never click),
// pitch-swept sines for the kick, Karplus-Strong for the pluck, and filtered noise from a seeded generator.
#include "synth.h"

#include <math.h>

const double pi = 3.14159265358979323846;
const double peakLevel = 1.0; // every sample is normalised to full scale

static uint32_t noiseState;

static void seedNoise(uint32_t seed)
{
    noiseState = seed;
}

// xorshift32: white noise from -1 to 1, the same sequence for the same seed on every run.
static double noise()
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return (double)noiseState / 2147483648.0 - 1.0;
}

static XmInstrument makeInstrument(const char *name, const std::vector<double> &wave, int loopStart,
                                   int loopLength, double toneHz)
{
    double peak = 1e-9;
    for (double v : wave)
        peak = fmax(peak, fabs(v));
    XmInstrument instrument = {};
    instrument.name = name;
    for (double v : wave)
        instrument.frames.push_back((int16_t)lround(v / peak * peakLevel * 32767.0));
    instrument.loopStart = loopStart;
    instrument.loopLength = loopLength;
    instrument.volume = 64;
    instrument.panning = 128;
    instrument.sustainPoint = -1;
    tuneInstrument(instrument, synthRate, toneHz);
    return instrument;
}

static std::vector<double> silence(double seconds)
{
    return std::vector<double>((size_t)(seconds * synthRate), 0.0);
}

// One-pole low-pass, in place; coefficient from the cut-off frequency.
static void lowPass(std::vector<double> &wave, double cutoffHz)
{
    double k = 1.0 - exp(-2.0 * pi * cutoffHz / synthRate);
    double y = 0.0;
    for (double &v : wave) {
        y += k * (v - y);
        v = y;
    }
}

static void highPass(std::vector<double> &wave, double cutoffHz)
{
    double k = 1.0 - exp(-2.0 * pi * cutoffHz / synthRate);
    double y = 0.0;
    for (double &v : wave) {
        y += k * (v - y);
        v -= y;
    }
}

// A band-limited saw-like tone: harmonics falling as 1/n^slope, up to maxHz.
static double harmonicTone(double hz, double phase, double t, double slope, double maxHz, bool oddOnly)
{
    double sum = 0.0;
    for (int n = 1; n * hz < maxHz; n++) {
        if (oddOnly && n % 2 == 0)
            continue;
        sum += sin(2.0 * pi * n * hz * t + phase * n) / pow(n, slope);
    }
    return sum;
}

XmInstrument synthKick()
{
    std::vector<double> wave = silence(0.42);
    double phase = 0.0;
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        double hz = 45.0 + 110.0 * exp(-t / 0.035); // the thump: a fast sweep down to the body
        phase += 2.0 * pi * hz / synthRate;
        double body = sin(phase) * exp(-t / 0.16);
        double click = exp(-t / 0.002) * 0.5;
        wave[i] = tanh(2.4 * (body + click)); // driven hard, so that the body holds its level longer
    }
    return makeInstrument("kick", wave, 0, 0, 261.6256);
}

XmInstrument synthSnare()
{
    seedNoise(0x5ade0001u);
    std::vector<double> rattle = silence(0.3);
    for (double &v : rattle)
        v = noise();
    highPass(rattle, 900.0);
    lowPass(rattle, 7000.0);
    std::vector<double> wave = silence(0.3);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        double drum =
            sin(2.0 * pi * 185.0 * t) * exp(-t / 0.03) + 0.6 * sin(2.0 * pi * 330.0 * t) * exp(-t / 0.02);
        wave[i] = 0.7 * drum + 1.4 * rattle[i] * exp(-t / 0.07);
    }
    return makeInstrument("snare", wave, 0, 0, 261.6256);
}

static std::vector<double> metalNoise(uint32_t seed, double seconds, double decay)
{
    seedNoise(seed);
    std::vector<double> wave = silence(seconds);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        // A few inharmonic square-ish partials under the noise give the metal its ring.
        double ring = 0.0;
        const double partials[] = {3120.0, 4350.0, 5270.0, 6840.0};
        for (double hz : partials)
            ring += sin(2.0 * pi * hz * t) > 0.0 ? 0.25 : -0.25;
        wave[i] = (noise() + 0.35 * ring) * exp(-t / decay);
    }
    highPass(wave, 5000.0);
    return wave;
}

XmInstrument synthClosedHat()
{
    return makeInstrument("closed hat", metalNoise(0x4a700001u, 0.09, 0.018), 0, 0, 261.6256);
}

XmInstrument synthOpenHat()
{
    return makeInstrument("open hat", metalNoise(0x4a700002u, 0.4, 0.11), 0, 0, 261.6256);
}

XmInstrument synthCrash()
{
    std::vector<double> wave = metalNoise(0xc4a50001u, 2.2, 0.55);
    highPass(wave, 3000.0);
    return makeInstrument("crash", wave, 0, 0, 261.6256);
}

// One loop of a whole second: every partial at a whole number of hertz closes its cycle at the loop end.
XmInstrument synthBass()
{
    const double hz = 55.0;
    std::vector<double> wave = silence(1.0);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        wave[i] = 1.2 * sin(2.0 * pi * hz * t) + 0.6 * harmonicTone(hz, 0.0, t, 1.6, 1800.0, false) +
                  0.15 * sin(2.0 * pi * 2.0 * hz * t + 0.4);
    }
    return makeInstrument("bass", wave, 0, (int)wave.size(), hz);
}

// Five slightly detuned soft saws around C-4 beat slowly against one another: a drifting, airy chord tone.
XmInstrument synthPad()
{
    const double detune[] = {260.0, 261.0, 262.0, 263.0, 264.0};
    const double phases[] = {0.0, 1.3, 2.9, 4.1, 5.6};
    std::vector<double> wave = silence(1.0);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        double sum = 0.0;
        for (int v = 0; v < 5; v++)
            sum += harmonicTone(detune[v], phases[v], t, 1.5, 4200.0, false);
        wave[i] = sum;
    }
    return makeInstrument("pad", wave, 0, (int)wave.size(), 262.0);
}

// A hollow square-ish voice at C-5 with a second voice a hertz away, for the melody.
XmInstrument synthLead()
{
    std::vector<double> wave = silence(1.0);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        wave[i] = harmonicTone(523.0, 0.0, t, 1.0, 4000.0, true) +
                  0.6 * harmonicTone(524.0, 2.0, t, 1.3, 3000.0, false);
    }
    return makeInstrument("lead", wave, 0, (int)wave.size(), 523.5);
}

// A soft, round voice at C-4 for the low themes: a sine with a few quiet overtones, and a second voice a
// hertz away that makes it breathe.
XmInstrument synthVoice()
{
    std::vector<double> wave = silence(1.0);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        double tone = 0.0;
        const double overtones[4] = {1.0, 0.3, 0.12, 0.05};
        for (int n = 0; n < 4; n++)
            tone += overtones[n] *
                    (sin(2.0 * pi * (n + 1) * 262.0 * t) + 0.7 * sin(2.0 * pi * (n + 1) * 263.0 * t + n));
        wave[i] = tone;
    }
    return makeInstrument("voice", wave, 0, (int)wave.size(), 262.5);
}

// A plucked string: a burst of seeded noise circulating in a delay line of one period, losing its highs.
XmInstrument synthPluck()
{
    const int period = 42; // 525 Hz, near C-5
    seedNoise(0x91c40001u);
    std::vector<double> line(period);
    for (double &v : line)
        v = noise();
    std::vector<double> wave = silence(0.9);
    for (size_t i = 0; i < wave.size(); i++) {
        size_t at = i % period;
        double next = line[(at + 1) % period];
        wave[i] = line[at];
        line[at] = 0.4985 * (line[at] + next);
    }
    lowPass(wave, 6000.0);
    for (size_t i = 0; i < 64; i++)
        wave[i] *= (double)i / 64.0; // softens the attack of the noise burst
    return makeInstrument("pluck", wave, 0, 0, (double)synthRate / (period + 0.5));
}

// A short bright chord hit (root, fifth and octave) with a falling filter, for the pulses.
XmInstrument synthStab()
{
    std::vector<double> wave = silence(0.45);
    for (size_t i = 0; i < wave.size(); i++) {
        double t = (double)i / synthRate;
        double maxHz = 600.0 + 5000.0 * exp(-t / 0.06);
        double chord = harmonicTone(262.0, 0.0, t, 1.0, maxHz, false) +
                       0.7 * harmonicTone(393.0, 1.0, t, 1.0, maxHz, false) +
                       0.5 * harmonicTone(524.0, 2.0, t, 1.0, maxHz, false);
        wave[i] = chord * exp(-t / 0.12) * fmin(1.0, t / 0.002);
    }
    return makeInstrument("stab", wave, 0, 0, 262.0);
}

// Band-passed noise, filtered around a circular buffer twice so that the loop's end joins its start.
XmInstrument synthWind()
{
    seedNoise(0x3f1d0001u);
    std::vector<double> wave = silence(1.0);
    for (double &v : wave)
        v = noise();
    size_t n = wave.size();
    double low = 0.0, band = 0.0;
    const double f = 2.0 * sin(pi * 1200.0 / synthRate); // state-variable filter around 1.2 kHz
    const double damping = 0.35;
    std::vector<double> out(n);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < n; i++) {
            double high = wave[i] - low - damping * band;
            band += f * high;
            low += f * band;
            out[i] = band;
        }
    }
    return makeInstrument("wind", out, 0, (int)n, 261.6256);
}
