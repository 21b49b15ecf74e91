// The made module checked with three players nobody here wrote: libmikmod (loading, its own software
// mixer for timing and levels), libopenmpt and libxmp; and the WAV writer.
#include "data_maker.h"
#include "module_render.h"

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
const int restartPosition = 2;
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

static std::vector<unsigned char> readBytes(const std::string &path)
{
    std::vector<unsigned char> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(file);
    return bytes;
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
    std::vector<unsigned char> b = readBytes(path);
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
