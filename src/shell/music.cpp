// The music: libmikmod prepared in the parent before the window exists, then opened, started and fed by
// the music process.
#include "shell/music.h"

#include <fcntl.h>
#include <mikmod.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char *const modulePath = "data/far_away.xm";
const int moduleVolume = 100; // of the library's 0 to 128, set once the module plays
const long quickUpdateNs =
    1000000; // an update this fast wrote nothing to a device: the driver mixes by itself
const timespec pollInterval = {0, 10000000};
// PulseAudio's client library reads this when a stream opens, as libmikmod's driver asks for no buffer size
// of its own: without it the stream gets 250 ms and plays only once 125 ms are queued; with it 80 ms in all,
// the sink's share counted, and it plays from the driver's second fragment on (40 ms), while the rest keeps
// the music fed with every core busy.
const char *const pulseLatencyMs = "80";

void startMusic()
{
    setenv("MM_FRAGSIZE", "16", 0);
    setenv("PULSE_LATENCY_MSEC", pulseLatencyMs, 0);
    MikMod_RegisterAllDrivers();
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = musicMixFrequency;
}

void playModule(MODULE *module)
{
    module->wrap = 1;
    Player_Start(module);
    Player_SetVolume(moduleVolume);
}

// Output drivers that mix from a thread of their own (SDL, OpenAL, PulseAudio's client) keep that thread
// in the process that opened them, and a fork copies none of it; so the device is opened here, in the
// process that feeds it. Probing the drivers installs handlers for SIGTERM and SIGINT; the default actions
// are put back so that a signal still ends this process.
static bool openOutput()
{
    struct sigaction term, intr;
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &intr);
    int failed = MikMod_Init("");
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &intr, nullptr);
    return !failed;
}

// Only a regular file is handed to the loader: a FIFO or a device would block it for ever. Opening without
// blocking lets the check be made on the file that is then read.
static MODULE *loadModule()
{
    int fd = open(modulePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, 0);
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
    MODULE *module = Player_LoadFP(file, musicMaxChannels, 0);
    fclose(file);
    return module;
}

[[noreturn]] static void feedOutput()
{
    // A driver that writes to the device in the update blocks once the device's buffer is full, which
    // paces the loop; one that mixes by itself returns at once, and is then only polled.
    for (;;) {
        timespec before, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        MikMod_Update();
        clock_gettime(CLOCK_MONOTONIC, &after);
        long spentNs = (after.tv_sec - before.tv_sec) * 1000000000L + (after.tv_nsec - before.tv_nsec);
        if (spentNs < quickUpdateNs)
            nanosleep(&pollInterval, nullptr);
    }
}

[[noreturn]] void runMusicLoop()
{
    // Loading a module after a failed initialisation crashes inside the library: stay silent instead.
    if (openOutput() && md_driver != &drv_nos) {
        MODULE *musicModule = loadModule();
        if (musicModule) {
            playModule(musicModule);
            feedOutput();
        }
    }
    // Without sound there is nothing to feed; idle without taking a core from the picture.
    for (;;)
        pause();
}
