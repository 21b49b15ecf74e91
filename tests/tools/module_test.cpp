// The made module checked with three players nobody here wrote: libmikmod (loading, its own software
// mixer for timing and levels), libopenmpt and libxmp; and the WAV writer.
#include "data_maker.h"
#include "files.h"
#include "module_render.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <math.h>
#include <mikmod.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xmp.h>

const int moduleChannels = 12; // the demo plays at most 12
const int orderLength = 36;
const int restartPosition = 34;         // the end titles loop
const double wallMsPerPattern = 5451.8; // 5370 ms of demo time at 98.5 percent of wall time
const int mixRate = 22050;              // the demo's mixing frequency

static std::string tempPath(const std::string &name)
{
    return testing::TempDir() + "/glim_music_" + std::to_string(getpid()) + "_" + name;
}

// The module in a temporary file, for the players that read files.
static std::string writeModuleFile()
{
    std::vector<unsigned char> bytes = makeMusicModule();
    std::string path = tempPath("far_away.xm");
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    return path;
}

static long fileSize(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

static MODULE *startMikmod(const std::string &path)
{
    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = mixRate;
    EXPECT_EQ(MikMod_Init(""), 0) << MikMod_strerror(MikMod_errno);
    return Player_Load(path.c_str(), 12, 0);
}

TEST(MusicModule, MadeTheSameOnEveryRun)
{
    std::vector<unsigned char> first = makeMusicModule();
    std::vector<unsigned char> second = makeMusicModule();
    ASSERT_GT(first.size(), 336u);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 17), "Extended Module: ");
    EXPECT_EQ(first[58] | first[59] << 8, 0x0104);
}

// The module as libxmp reads it, hashed (64-bit FNV-1a): the order list, every pattern's cells (note,
// instrument, volume and both effects on every row of every channel), the initial speed and tempo.
static uint64_t songFingerprint(const std::vector<unsigned char> &bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&](int value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (uint64_t)((unsigned)value >> shift & 0xff);
            hash *= 0x100000001b3ull;
        }
    };
    xmp_context context = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    const xmp_module &module = *info.mod;
    add(module.spd);
    add(module.bpm);
    add(module.len);
    add(module.rst);
    for (int position = 0; position < module.len; position++)
        add(module.xxo[position]);
    for (int p = 0; p < module.pat; p++) {
        const xmp_pattern &pattern = *module.xxp[p];
        add(pattern.rows);
        for (int channel = 0; channel < module.chn; channel++)
            for (int row = 0; row < pattern.rows; row++) {
                const xmp_event &e = module.xxt[pattern.index[channel]]->event[row];
                for (int field :
                     {(int)e.note, (int)e.ins, (int)e.vol, (int)e.fxt, (int)e.fxp, (int)e.f2t, (int)e.f2p})
                    add(field);
            }
    }
    xmp_release_module(context);
    xmp_free_context(context);
    return hash;
}

// Pins what is heard: any change of a note, an instrument, a level, an effect or the tempo changes the
// fingerprint. A wanted change of the song updates the value here, knowingly.
TEST(MusicModule, NotesAndTempoMatchTheirFingerprint)
{
    const uint64_t expected = 0x9a16f13c02d295e1ull;
    uint64_t fingerprint = songFingerprint(makeMusicModule());
    EXPECT_EQ(fingerprint, expected) << std::hex << "the song's fingerprint is now 0x" << fingerprint;
}

// The song is in A minor: every note of a pitched instrument is one of the natural minor scale's seven
// pitch classes, and each of the seven is played. The drums, the crash and the wind are left out.
TEST(MusicModule, EveryPitchedNoteIsInAMinor)
{
    const char *const pitched[] = {"bass", "pad", "lead", "voice", "pluck", "stab"};
    const int aMinor[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G, as semitones above C
    const char *const className[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::vector<unsigned char> bytes = makeMusicModule();
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    const xmp_module &module = *info.mod;
    std::vector<bool> isPitched((size_t)module.ins + 1, false);
    int pitchedFound = 0;
    for (int i = 0; i < module.ins; i++)
        for (const char *name : pitched)
            if (std::string(module.xxi[i].name) == name)
                isPitched[(size_t)i + 1] = true, pitchedFound++;
    EXPECT_EQ(pitchedFound, 6);
    long count[12] = {};
    for (int p = 0; p < module.pat; p++) {
        const xmp_pattern &pattern = *module.xxp[p];
        for (int channel = 0; channel < module.chn; channel++)
            for (int row = 0; row < pattern.rows; row++) {
                const xmp_event &e = module.xxt[pattern.index[channel]]->event[row];
                if (e.note > 0 && e.note <= XMP_MAX_KEYS && e.ins > 0 && e.ins <= module.ins &&
                    isPitched[e.ins])
                    count[(e.note - 1) % 12]++;
            }
    }
    xmp_release_module(context);
    xmp_free_context(context);
    std::string heard;
    for (int c = 0; c < 12; c++)
        heard += std::string(" ") + className[c] + ":" + std::to_string(count[c]);
    for (int c = 0; c < 12; c++) {
        bool inKey = std::find(std::begin(aMinor), std::end(aMinor), c) != std::end(aMinor);
        if (inKey)
            EXPECT_GT(count[c], 0) << className[c] << " is never played;" << heard;
        else
            EXPECT_EQ(count[c], 0) << className[c] << " is out of the key;" << heard;
    }
}

TEST(MusicModule, MikmodLoadsItWithTheDemosArguments)
{
    std::string path = writeModuleFile();
    MODULE *module = startMikmod(path);
    ASSERT_NE(module, nullptr) << MikMod_strerror(MikMod_errno);
    EXPECT_EQ(module->numchn, moduleChannels);
    EXPECT_EQ(module->numpos, orderLength);
    EXPECT_GE(module->numpos, 34);
    EXPECT_EQ(module->reppos, restartPosition);
    EXPECT_EQ(module->initspeed, 6);
    EXPECT_EQ(module->inittempo, 176);
    EXPECT_TRUE(module->flags & UF_LINEAR);
    for (int p = 0; p < module->numpos; p++)
        EXPECT_EQ(module->pattrows[module->positions[p]], 64) << "order " << p;
    Player_Free(module);
    MikMod_Exit();
    remove(path.c_str());
}

// The clock expects pattern p at p x 5451.8 ms of wall time. The mixer is driven in chunks of 16 frames
// and the player's position read after each, so each start is seen within 0.7 ms of when it happens.
TEST(MusicModule, PatternsStartWhereTheDemoClockExpectsThem)
{
    std::string path = writeModuleFile();
    MODULE *module = startMikmod(path);
    ASSERT_NE(module, nullptr);
    Player_Start(module);
    Player_SetVolume(100);
    const int lastChecked = 34;
    const long chunkFrames = 16;
    std::vector<double> startMs(lastChecked + 1, -1.0);
    startMs[0] = 0.0;
    int16_t chunk[chunkFrames * 2];
    long frames = 0;
    int seen = 0;
    while (seen < lastChecked && Player_Active() && frames < 200L * mixRate) {
        VC_WriteBytes((SBYTE *)chunk, sizeof chunk);
        int position = Player_GetOrder();
        if (position > seen && position <= lastChecked) {
            EXPECT_EQ(position, seen + 1) << "a pattern was skipped";
            EXPECT_EQ(Player_GetRow(), 0);
            startMs[position] = frames * 1000.0 / mixRate;
            seen = position;
        }
        frames += chunkFrames;
    }
    for (int p = 1; p <= lastChecked; p++) {
        ASSERT_GE(startMs[p], 0.0) << "pattern " << p << " never started";
        EXPECT_NEAR(startMs[p], p * wallMsPerPattern, 40.0) << "pattern " << p;
    }
    Player_Stop();
    Player_Free(module);
    MikMod_Exit();
    remove(path.c_str());
}

// As the demo mixes it: never clipped, never silent for five seconds, and the same on a second render.
TEST(MusicModule, LevelsStayBetweenSilenceAndClipping)
{
    std::string path = writeModuleFile();
    const long frames = 185L * mixRate;
    std::vector<int16_t> samples, again;
    ASSERT_TRUE(renderModulePcm(path, mixRate, frames, samples));
    ASSERT_EQ(samples.size(), (size_t)frames * 2);
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, abs((int)s));
    EXPECT_LT(peak, 32767);
    const long stretch = 5L * mixRate * 2;
    for (long from = 0; from < (long)samples.size(); from += stretch) {
        double sum = 0.0;
        for (long i = from; i < from + stretch; i++)
            sum += (double)samples[i] * samples[i];
        double rmsDb = 10.0 * log10(sum / stretch / (32768.0 * 32768.0) + 1e-30);
        EXPECT_GT(rmsDb, -40.0) << "at " << from / 2 / mixRate << " s";
    }
    ASSERT_TRUE(renderModulePcm(path, mixRate, frames, again));
    EXPECT_TRUE(samples == again);
    remove(path.c_str());
}

TEST(MusicModule, RenderingLoopsPastTheEndAndRefusesAMissingFile)
{
    std::string path = writeModuleFile();
    const long frames = 205L * mixRate; // past the end of the song, which loops from its restart position
    std::vector<int16_t> samples;
    ASSERT_TRUE(renderModulePcm(path, mixRate, frames, samples));
    ASSERT_EQ(samples.size(), (size_t)frames * 2);
    double sum = 0;
    for (long i = 200L * mixRate * 2; i < frames * 2; i++)
        sum += (double)samples[i] * samples[i];
    double rms = sqrt(sum / (5.0 * mixRate * 2)) / 32768.0;
    EXPECT_GT(20 * log10(rms + 1e-12), -40.0) << "the song plays on after its end";
    EXPECT_FALSE(renderModulePcm(tempPath("missing.xm"), mixRate, 100, samples));
    remove(path.c_str());
}

// ---- The music on the picture's cuts and moves ------------------------------------------------------------

// libmikmod at 22050 Hz mixes a tick at 176 BPM in 313 whole frames, a row of six ticks in 1878: the
// picture's demo time is heard at this song row, counted from the song's first.
const long rowFrames = 6 * 313;
static int songRowAt(int demoMs)
{
    return (int)lround(demoMs / 0.985 / (rowFrames * 1000.0 / mixRate));
}

// The picture's cuts, in demo milliseconds: the credits, the cube grid, the fog column, the cube tree, the
// greetings, the mesh scene, the fly-through and tunnel, and the tunnel's end.
const int pictureCutsMs[8] = {20000, 30000, 52000, 74000, 98000, 118000, 138000, 181000};
const int songRows = orderLength * 64;
const int rowsPerBar = 16;
const int fftSize = 2048;        // one row of 1878 frames, windowed and padded
const int bandCount = 8;         // octaves from 40 Hz to 10240 Hz
const int cutTolerance = 2;      // rows, 170 ms
const int strongestChanges = 12; // the eight cuts and no more than four of the song's own turns

// In place, radix 2; the size a power of two.
static void fft(std::vector<double> &re, std::vector<double> &im)
{
    size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        double angle = -2.0 * M_PI / (double)length;
        for (size_t i = 0; i < n; i += length)
            for (size_t k = 0; k < length / 2; k++) {
                double wr = cos(angle * (double)k), wi = sin(angle * (double)k);
                size_t a = i + k, b = i + k + length / 2;
                double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - xr, im[b] = im[a] - xi;
                re[a] += xr, im[a] += xi;
            }
    }
}

// The energy of each row of the mix in each of `bands` bands spaced evenly in log frequency from lowHz to
// highHz.
static std::vector<double> rowBandEnergies(const std::vector<int16_t> &samples, int bands, double lowHz,
                                           double highHz)
{
    std::vector<double> energies((size_t)songRows * (size_t)bands, 0.0);
    std::vector<double> re(fftSize), im(fftSize);
    for (int r = 0; r < songRows; r++) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        for (long i = 0; i < rowFrames; i++) {
            size_t at = (size_t)(r * rowFrames + i) * 2;
            double window = 0.5 - 0.5 * cos(2.0 * M_PI * (double)i / (double)rowFrames);
            re[(size_t)i] = window * ((double)samples[at] + samples[at + 1]) / 65536.0;
        }
        fft(re, im);
        for (size_t bin = 1; bin < fftSize / 2; bin++) {
            double hz = (double)bin * mixRate / fftSize;
            int band = (int)floor(bands * log(hz / lowHz) / log(highHz / lowHz));
            if (band >= 0 && band < bands)
                energies[(size_t)(r * bands + band)] += re[bin] * re[bin] + im[bin] * im[bin];
        }
    }
    return energies;
}

// How far the bar after each row sounds from the bar before it: the RMS difference of the bands' levels in
// dB. Octave bands, since within a section the chord turns every bar and moves the bass and the pad by a
// few semitones, mostly inside their octaves, while a change of section brings or takes whole registers.
// Levels are floored 60 dB below the loudest, so that silence does not count as change.
static std::vector<double> barChanges(const std::vector<double> &energies)
{
    std::vector<double> bars((size_t)(songRows - rowsPerBar + 1) * bandCount, 0.0);
    for (int r = 0; r + rowsPerBar <= songRows; r++)
        for (int k = 0; k < rowsPerBar; k++)
            for (int b = 0; b < bandCount; b++)
                bars[(size_t)(r * bandCount + b)] += energies[(size_t)((r + k) * bandCount + b)];
    double loudest = *std::max_element(bars.begin(), bars.end());
    for (double &v : bars)
        v = 10.0 * log10(std::max(v, loudest * 1e-6));
    std::vector<double> change((size_t)songRows, 0.0);
    for (int r = rowsPerBar; r + rowsPerBar <= songRows; r++) {
        double sum = 0.0;
        for (int b = 0; b < bandCount; b++) {
            double d = bars[(size_t)(r * bandCount + b)] - bars[(size_t)((r - rowsPerBar) * bandCount + b)];
            sum += d * d;
        }
        change[(size_t)r] = sqrt(sum / bandCount);
    }
    return change;
}

// libmikmod's mix of the song's first pass, of the module at path.
static std::vector<int16_t> songMix(const std::string &path)
{
    std::vector<int16_t> samples;
    EXPECT_TRUE(renderModulePcm(path, mixRate, songRows * rowFrames, samples));
    if (samples.empty())
        samples.assign((size_t)songRows * rowFrames * 2, 0);
    return samples;
}

// The bar-to-bar distance in octave band levels at every row of the song's first pass.
static std::vector<double> songChanges(const std::string &path)
{
    return barChanges(rowBandEnergies(songMix(path), bandCount, 40.0, 10240.0));
}

// The song rows on which an instrument, named as in the module, starts a note on any channel, as libxmp reads
// the module.
static std::vector<bool> rowsStruckBy(const std::vector<unsigned char> &bytes, const std::string &name)
{
    std::vector<bool> struck((size_t)songRows, false);
    xmp_context context = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    const xmp_module &module = *info.mod;
    int instrument = 0; // instruments count from 1 in the events
    for (int i = 0; i < module.ins; i++)
        if (name == module.xxi[i].name)
            instrument = i + 1;
    EXPECT_NE(instrument, 0) << name;
    for (int position = 0; position < module.len && position * 64 < songRows; position++) {
        const xmp_pattern &pattern = *module.xxp[module.xxo[position]];
        for (int channel = 0; channel < module.chn; channel++)
            for (int row = 0; row < pattern.rows; row++) {
                const xmp_event &event = module.xxt[pattern.index[channel]]->event[row];
                if (instrument && event.ins == instrument && event.note > 0 && event.note <= XMP_MAX_KEYS)
                    struck[(size_t)(position * 64 + row)] = true;
            }
    }
    xmp_release_module(context);
    xmp_free_context(context);
    return struck;
}

// In libmikmod's mix every cut of the picture is heard: close to its row the music changes as much as it does
// anywhere in the song. The song's changes are the peaks of the bar-to-bar distance, each the largest within
// half a bar of it; a cut scores the largest distance within two rows of its row and ranks among the peaks.
TEST(MusicModule, EveryPictureCutIsAmongTheSongsStrongestChanges)
{
    std::string path = writeModuleFile();
    std::vector<double> change = songChanges(path);
    std::vector<std::pair<double, int>> peaks; // distance, row
    const int halfBar = rowsPerBar / 2;
    for (int r = rowsPerBar; r + rowsPerBar <= songRows; r++) {
        bool peak = true;
        for (int s = r - halfBar; s <= std::min(songRows - 1, r + halfBar) && peak; s++)
            peak = s < r ? change[(size_t)s] < change[(size_t)r] : change[(size_t)s] <= change[(size_t)r];
        if (peak)
            peaks.push_back({change[(size_t)r], r});
    }
    std::sort(peaks.rbegin(), peaks.rend());
    ASSERT_GE(peaks.size(), (size_t)strongestChanges);
    std::string strongest;
    for (int i = 0; i < strongestChanges; i++)
        strongest += " " + std::to_string(peaks[(size_t)i].second);
    std::string ranks;
    for (int ms : pictureCutsMs) {
        int cut = songRowAt(ms);
        double score = 0.0;
        for (int r = cut - cutTolerance; r <= cut + cutTolerance; r++)
            score = std::max(score, change[(size_t)r]);
        int rank = 1;
        while (rank <= (int)peaks.size() && peaks[(size_t)rank - 1].first > score)
            rank++;
        char line[64];
        snprintf(line, sizeof line, " row %d %.1f dB rank %d;", cut, score, rank);
        ranks += line;
        EXPECT_LE(rank, strongestChanges) << "the cut at " << ms << " ms, row " << cut << "; the strongest "
                                          << "changes are at rows" << strongest;
    }
    printf("The cuts among the song's %zu changes:%s\n", peaks.size(), ranks.c_str());
    remove(path.c_str());
}

// The same seen another way, finer in frequency and without the peaks: at every row the distance between
// the bar after and the bar before, each a profile of 16 bands spaced evenly in log frequency from 40 Hz to
// 10 kHz (the mean over the bar's rows of each band's energy in bels), as the Euclidean distance of the two
// profiles. A cut is marked when the largest distance within two rows of it is in the top tenth of all rows'.
TEST(MusicModule, EveryPictureCutIsInTheTopTenthOfAllRows)
{
    const int profileBands = 16;
    const double quietest = 1e-10; // some 155 dB below a full-scale tone in a row: silence has a level
    std::string path = writeModuleFile();
    std::vector<double> energies = rowBandEnergies(songMix(path), profileBands, 40.0, 10000.0);
    for (double &e : energies)
        e = log10(std::max(e, quietest));
    std::vector<double> distance((size_t)songRows, 0.0), all;
    for (int r = rowsPerBar; r + rowsPerBar <= songRows; r++) {
        double sum = 0.0;
        for (int b = 0; b < profileBands; b++) {
            double after = 0.0, before = 0.0;
            for (int k = 0; k < rowsPerBar; k++) {
                after += energies[(size_t)((r + k) * profileBands + b)] / rowsPerBar;
                before += energies[(size_t)((r - rowsPerBar + k) * profileBands + b)] / rowsPerBar;
            }
            sum += (after - before) * (after - before);
        }
        distance[(size_t)r] = sqrt(sum);
        all.push_back(distance[(size_t)r]);
    }
    std::sort(all.begin(), all.end());
    double topTenth = all[all.size() * 9 / 10];
    std::string scores;
    for (int ms : pictureCutsMs) {
        int cut = songRowAt(ms);
        double score = *std::max_element(distance.begin() + cut - cutTolerance,
                                         distance.begin() + cut + cutTolerance + 1);
        char line[48];
        snprintf(line, sizeof line, " row %d %.2f;", cut, score);
        scores += line;
        EXPECT_GE(score, topTenth) << "the cut at " << ms << " ms, row " << cut;
    }
    printf("The cuts against a top tenth from %.2f:%s\n", topTenth, scores.c_str());
    remove(path.c_str());
}

// Bar lines are where the pad strikes its next chord. Ranked among them all by the distance between the bar
// before and the bar after, the cube grid's entrance is among the strongest: the credits break to pad and
// hats for a bar, and the grid comes in with the drums, the bass, the theme and the arpeggio at once. A bar
// line is ranked if a whole bar follows it within the song's first pass.
TEST(MusicModule, TheCubeGridsEntranceRanksHighAmongTheBarLines)
{
    const int gridCutMs = 30000;
    const int gridTopRank = 8;
    std::string path = writeModuleFile();
    std::vector<double> change = songChanges(path);
    std::vector<bool> chords = rowsStruckBy(makeMusicModule(), "pad");
    std::vector<std::pair<double, int>> lines; // distance, row
    for (int r = rowsPerBar; r + rowsPerBar <= songRows; r++)
        if (chords[(size_t)r])
            lines.push_back({change[(size_t)r], r});
    std::sort(lines.rbegin(), lines.rend());
    ASSERT_GT(lines.size(), 100u);
    std::string ranks;
    int gridRank = 0;
    for (int ms : pictureCutsMs) {
        int cut = songRowAt(ms);
        int rank = 0;
        for (size_t i = 0; i < lines.size() && !rank; i++)
            if (abs(lines[i].second - cut) <= cutTolerance)
                rank = (int)i + 1;
        char line[64];
        snprintf(line, sizeof line, " row %d rank %d;", cut, rank);
        ranks += line;
        if (ms == gridCutMs)
            gridRank = rank;
    }
    printf("The cuts among the song's %zu bar lines (median %.1f dB):%s\n", lines.size(),
           lines[lines.size() / 2].first, ranks.c_str());
    EXPECT_GE(gridRank, 1) << "no bar line at the cube grid's cut";
    EXPECT_LE(gridRank, gridTopRank) << ranks;
    remove(path.c_str());
}

// The mesh scene's camera switches on the clock's pattern and row (rows 8, 24, 40 and 56 of its patterns 22
// to 25, wherever the offset changes while the scene is on); a crash lands on each, as libxmp reads the
// module.
TEST(MusicModule, ACrashOnEveryCameraSwitchOfTheMeshScene)
{
    const int switches[][2] = {{22, 8},  {22, 24}, {22, 40}, {22, 56}, {23, 8}, {23, 24}, {23, 40},
                               {23, 56}, {24, 8},  {24, 24}, {24, 40}, {25, 8}, {25, 24}, {25, 40}};
    const int demoMsPerPattern = 5370, demoMsPerRow = 83;
    std::vector<bool> struck = rowsStruckBy(makeMusicModule(), "crash");
    for (const auto &at : switches) {
        int row = songRowAt(at[0] * demoMsPerPattern + at[1] * demoMsPerRow);
        EXPECT_TRUE(struck[(size_t)row - 1] || struck[(size_t)row] || struck[(size_t)row + 1])
            << "pattern " << at[0] << " row " << at[1] << ", song row " << row;
    }
}

// A kick never follows another on the next row (85 ms, a flam rather than a beat), and the tunnel's downbeat
// has its own.
TEST(MusicModule, KicksNeverFlamAndTheTunnelsDownbeatHasOne)
{
    const int tunnelCutMs = 138000;
    std::vector<bool> kicks = rowsStruckBy(makeMusicModule(), "kick");
    for (int r = 1; r < songRows; r++)
        EXPECT_FALSE(kicks[(size_t)r - 1] && kicks[(size_t)r]) << "kicks on rows " << r - 1 << " and " << r;
    int downbeat = songRowAt(tunnelCutMs);
    EXPECT_TRUE(kicks[(size_t)downbeat]) << "row " << downbeat;
}

// ---- The song's end and its loudness ---------------------------------------------------------------------

static double rmsDb(const std::vector<int16_t> &samples, long fromFrame, long frames)
{
    double sum = 0.0;
    for (long i = 2 * fromFrame; i < 2 * (fromFrame + frames); i++)
        sum += (double)samples[(size_t)i] * samples[(size_t)i];
    return 10.0 * log10(sum / (2.0 * frames) / (32768.0 * 32768.0) + 1e-30);
}

// From the end titles on, the song loops into itself: its restart position is a pattern under the end titles,
// and where libmikmod, mixing as the demo does, wraps to it the music goes on in the same mood: the second
// before the wrap and the second after it within 6 dB, and no step of more than 12 dB from one 10 ms to the
// next around it.
TEST(MusicModule, TheEndTitlesLoopIntoThemselves)
{
    const int endTitlesMs = 181000;
    const long second = mixRate, stretch = mixRate / 100;
    std::string path = writeModuleFile();
    MODULE *module = startModuleMix(path, mixRate);
    ASSERT_NE(module, nullptr);
    EXPECT_GE(module->reppos * 64, songRowAt(endTitlesMs)) << "the restart position is under the end titles";
    const long chunkFrames = 16;
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(chunkFrames * 2);
    long wrap = -1;
    int last = module->sngpos;
    for (long done = 0; done < 230L * mixRate && (wrap < 0 || done < wrap + 2 * second);
         done += chunkFrames) {
        VC_WriteBytes((SBYTE *)chunk.data(), (ULONG)(chunkFrames * 4));
        samples.insert(samples.end(), chunk.begin(), chunk.end());
        if (wrap < 0 && module->sngpos < last)
            wrap = done;
        last = module->sngpos;
    }
    stopModuleMix(module);
    ASSERT_GT(wrap, 0) << "the song never wrapped";
    EXPECT_EQ(wrap, (long)songRows * rowFrames) << "it wraps after its last row";
    double before = rmsDb(samples, wrap - second, second), after = rmsDb(samples, wrap, second);
    EXPECT_NEAR(after, before, 6.0) << "the second before the wrap and the second after it";
    for (long at = wrap - 5 * stretch; at < wrap + 5 * stretch; at += stretch)
        EXPECT_NEAR(rmsDb(samples, at + stretch, stretch), rmsDb(samples, at, stretch), 12.0)
            << "10 ms at " << (at - wrap) * 1000 / mixRate << " ms from the wrap and the next";
    printf("Around the wrap: %.1f dB the second before, %.1f dB the second after\n", before, after);
    remove(path.c_str());
}

// Ffmpeg's summary of its ebur128 filter: the integrated loudness and the true peak.
static bool measureLoudness(const std::string &wav, double &lufs, double &truePeak)
{
    std::string command =
        "ffmpeg -hide_banner -nostats -nostdin -i '" + wav + "' -af ebur128=peak=true -f null - 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    size_t summary = output.find("Summary:");
    if (summary == std::string::npos)
        return false;
    size_t integrated = output.find("I:", summary), peak = output.find("Peak:", summary);
    return integrated != std::string::npos && peak != std::string::npos &&
           sscanf(output.c_str() + integrated, "I: %lf", &lufs) == 1 &&
           sscanf(output.c_str() + peak, "Peak: %lf", &truePeak) == 1;
}

// As loud as music is mastered for playback, with headroom kept: libmikmod's mix at 44100 Hz, as the data
// tool renders it for listening, measures -16 LUFS within 1 LU (ITU-R BS.1770, by ffmpeg's ebur128 filter)
// with its true peak at -1 dBTP or below; and the two other players, which mix the same module louder or
// softer, do not clip it either.
TEST(MusicModule, LoudAsMasteredMusicAndClippedByNoPlayer)
{
    const int rate = 44100;
    std::string module = writeModuleFile();
    std::string wav = tempPath("loudness.wav");
    ASSERT_TRUE(renderModuleToWav(module, wav, rate));
    double lufs = 0.0, truePeak = 0.0;
    ASSERT_TRUE(measureLoudness(wav, lufs, truePeak)) << "ffmpeg's ebur128 filter gave no summary";
    printf("libmikmod at %d Hz: %.1f LUFS, true peak %.1f dBTP\n", rate, lufs, truePeak);
    EXPECT_NEAR(lufs, -16.0, 1.0);
    EXPECT_LE(truePeak, -1.0);
    remove(wav.c_str());
    remove(module.c_str());

    std::vector<unsigned char> bytes = makeMusicModule();
    openmpt_module *mpt = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mpt, nullptr);
    std::vector<float> frames(2 * 1024);
    float mptPeak = 0.0f;
    size_t got;
    while ((got = openmpt_module_read_interleaved_float_stereo(mpt, rate, 1024, frames.data())) > 0)
        for (size_t i = 0; i < 2 * got; i++)
            mptPeak = std::max(mptPeak, fabsf(frames[i]));
    openmpt_module_destroy(mpt);

    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    ASSERT_EQ(xmp_start_player(context, rate, 0), 0);
    int xmpPeak = 0;
    xmp_frame_info frame;
    while (xmp_play_frame(context) == 0) {
        xmp_get_frame_info(context, &frame);
        if (frame.loop_count > 0)
            break;
        const int16_t *pcm = (const int16_t *)frame.buffer;
        for (int i = 0; i < frame.buffer_size / 2; i++)
            xmpPeak = std::max(xmpPeak, abs((int)pcm[i]));
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    printf("Sample peaks: libopenmpt %.1f dBFS, libxmp %.1f dBFS\n", 20.0 * log10(mptPeak + 1e-9),
           20.0 * log10(xmpPeak / 32768.0 + 1e-9));
    EXPECT_LT(mptPeak, 1.0f);
    EXPECT_LT(xmpPeak, 32767);
}

static void collectLog(const char *message, void *user)
{
    static_cast<std::string *>(user)->append(message).append("\n");
}

static double openmptDuration(const std::vector<unsigned char> &bytes)
{
    std::string log;
    int error = 0;
    openmpt_module *module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), collectLog, &log,
                                                                nullptr, nullptr, &error, nullptr, nullptr);
    EXPECT_NE(module, nullptr) << "error " << error << ": " << log;
    if (!module)
        return 0.0;
    EXPECT_EQ(log, "");
    const char *warnings = openmpt_module_get_metadata(module, "warnings");
    EXPECT_STREQ(warnings, "");
    openmpt_free_string(warnings);
    const char *type = openmpt_module_get_metadata(module, "type");
    EXPECT_STREQ(type, "xm");
    openmpt_free_string(type);
    EXPECT_EQ(openmpt_module_get_num_channels(module), moduleChannels);
    EXPECT_EQ(openmpt_module_get_num_orders(module), orderLength);
    double seconds = openmpt_module_get_duration_seconds(module);
    openmpt_module_destroy(module);
    return seconds;
}

TEST(MusicModule, OpenmptAndXmpAgreeOnALongEnoughSong)
{
    std::vector<unsigned char> bytes = makeMusicModule();
    double openmptSeconds = openmptDuration(bytes);
    EXPECT_GE(openmptSeconds, 185.0);

    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    EXPECT_EQ(info.mod->chn, moduleChannels);
    EXPECT_EQ(info.mod->len, orderLength);
    EXPECT_EQ(info.mod->rst, restartPosition);
    ASSERT_EQ(xmp_start_player(context, 44100, 0), 0);
    xmp_frame_info frame;
    xmp_get_frame_info(context, &frame);
    double xmpSeconds = frame.total_time / 1000.0;
    EXPECT_NEAR(xmpSeconds, openmptSeconds, openmptSeconds * 0.01);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
}

static uint32_t little(const std::vector<unsigned char> &b, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | b[at + i];
    return value;
}

TEST(MusicWav, HeaderLengthAndSamples)
{
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    std::string path = tempPath("samples.wav");
    ASSERT_TRUE(writeWavFile(path, samples, 22050, 2));
    std::vector<unsigned char> b = readFileBytes(path);
    ASSERT_EQ(b.size(), 44u + 2 * samples.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(little(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(little(b, 16, 4), 16u);
    EXPECT_EQ(little(b, 20, 2), 1u); // integer PCM
    EXPECT_EQ(little(b, 22, 2), 2u);
    EXPECT_EQ(little(b, 24, 4), 22050u);
    EXPECT_EQ(little(b, 28, 4), 22050u * 4);
    EXPECT_EQ(little(b, 32, 2), 4u);
    EXPECT_EQ(little(b, 34, 2), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(little(b, 40, 4), 2 * samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        EXPECT_EQ((int16_t)little(b, 44 + 2 * i, 2), samples[i]);
    EXPECT_EQ(fileSize(path + ".partial"), -1);
    remove(path.c_str());

    std::string unwritable = tempPath("no_such_dir") + "/samples.wav";
    EXPECT_FALSE(writeWavFile(unwritable, samples, 22050, 2));
    EXPECT_EQ(fileSize(unwritable), -1);
}

TEST(MusicWav, WholeSongRenderedForListening)
{
    std::string module = writeModuleFile();
    std::string wav = tempPath("far_away.wav");
    ASSERT_TRUE(renderModuleToWav(module, wav, mixRate));
    long bytes = fileSize(wav);
    EXPECT_GE(bytes, 44 + 185L * mixRate * 4);
    EXPECT_EQ((bytes - 44) % 4, 0);
    EXPECT_FALSE(renderModuleToWav(tempPath("missing.xm"), wav + "2", mixRate));
    EXPECT_EQ(fileSize(wav + "2"), -1);
    remove(wav.c_str());
    remove(module.c_str());
}
