// The music: libmikmod prepared in the parent before the window exists, then opened, started and fed by
// the music process.
#include "desktop/music_process.h"

#include "assets/data_files.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <mikmod.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char *const modulePath = dataFilePaths[moduleFile];
const int moduleVolume = 100;       // of the library's 0 to 128, set once the module plays
const long quickUpdateNs = 1000000; // an update this fast did not wait for the device
// An empty buffer takes a few fragments without waiting (PulseAudio's 60 ms takes three of the driver's
// 23-ms fragments); only a longer run of quick updates shows a driver that mixes by itself.
const int quickUpdatesBeforePoll = 8;
const timespec pollInterval = {0, 10000000};
const unsigned sdlInitAudio = 0x10; // SDL_INIT_AUDIO, for SDL reached through the library
// A sound server that answers late holds back the music, not the picture, for longer than this.
const int musicStartWaitMs = 500;
// PulseAudio's client library reads this when a stream opens, as libmikmod's driver asks for no buffer size
// of its own: without it the stream gets 250 ms and plays only once 125 ms are queued; with it 80 ms in all,
// the sink's share counted, and it plays from the driver's second fragment on (40 ms), while the rest keeps
// the music fed with every core busy.
const char *const pulseLatencyMs = "80";

// The library's PulseAudio driver, first in its own order, with its probe answered without asking the
// server: the probe opens and closes a stream of its own before the driver opens the real one, a round trip
// that held back the first sound by 7 to 10 ms on PipeWire's PulseAudio service. It answers yes once; if the
// server then refuses the stream, the library's own search runs, its probe included. The driver's close
// would fail an assertion on a stream it never got, so it is closed only once opened.
static MDRIVER pulseWithoutProbe;
// The music process opens its output after the fork, and connecting to a sound server takes 5 to 20 ms on
// an idle machine, over 80 on a busy one: the demo's clock starts with its first frame, so the picture
// waits for the sound. The music process holds the writing end and closes it once its sound has started;
// the demo sees the pipe's end, which a music process that dies gives it too.
static int musicStartPipe[2] = {-1, -1};
// The music process is forked before the window, while the demo has one thread: a fork copies only the
// forking thread, and a lock another thread held at that moment (the sanitizers' allocator takes one in
// every thread that starts) stays held in the child, so that the first thread it starts, a driver's, could
// wait for ever and the music process with it. It then waits on this channel for the word to go on, given
// where the demo is ready for its first frame; a demo that ends before that ends it with its closed end.
static int musicGoPipe[2] = {-1, -1};
static const char goWord = 'g';
static bool pulseOffered = false;
static bool pulseOpened = false;

static BOOL offerPulseOnce()
{
    bool first = !pulseOffered;
    pulseOffered = true;
    return first;
}

static int openPulse()
{
    int failed = drv_pulseaudio.Init();
    pulseOpened = !failed;
    return failed;
}

static void closePulse()
{
    if (pulseOpened)
        drv_pulseaudio.Exit();
    pulseOpened = false;
}

void startMusic()
{
    setenv("MM_FRAGSIZE", "16", 0);
    setenv("PULSE_LATENCY_MSEC", pulseLatencyMs, 0);
    pulseWithoutProbe = drv_pulseaudio;
    pulseWithoutProbe.IsPresent = offerPulseOnce;
    pulseWithoutProbe.Init = openPulse;
    pulseWithoutProbe.Exit = closePulse;
    MikMod_RegisterDriver(&pulseWithoutProbe);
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
    if (failed) {
        md_device = 0; // the search again, from the first driver that is there
        failed = MikMod_Init("");
    }
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &intr, nullptr);
    return !failed;
}

// Only a regular file is handed to the loader: a FIFO or a device would block it for ever. Opening without
// blocking lets the check be made on the file that is then read. The loader reads it a byte at a time; with
// the driver's thread running each read would take the stream's lock (8 ms for the song instead of 3), so
// this process, the stream's only user, takes none.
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
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    MODULE *module = Player_LoadFP(file, musicMaxChannels, 0);
    fclose(file);
    return module;
}

[[noreturn]] static void feedOutput()
{
    // A driver that writes to the device in the update blocks once the device's buffer is full, which
    // paces the loop; one that mixes by itself returns at once every time, and is then only polled. The
    // first writes into an empty buffer return at once too, and the playback starts with the second:
    // polling before it would make the music heard later by the poll.
    int quickUpdates = 0;
    for (;;) {
        timespec before, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        MikMod_Update();
        clock_gettime(CLOCK_MONOTONIC, &after);
        long spentNs = (after.tv_sec - before.tv_sec) * 1000000000L + (after.tv_nsec - before.tv_nsec);
        quickUpdates = spentNs < quickUpdateNs ? quickUpdates + 1 : 0;
        if (quickUpdates > quickUpdatesBeforePoll)
            nanosleep(&pollInterval, nullptr);
    }
}

// The library's SDL driver starts SDL's sound system to probe it and leaves it running when the search
// moves on, and the driver's close leaves it too: its device watcher then wakes ten times a second for ever.
// SDL is reached only through the library, so it is looked up, and shut only if the probe started it.
static void closeProbedSdlSound()
{
    using WasInit = unsigned (*)(unsigned);
    using QuitSubSystem = void (*)(unsigned);
    auto wasInit = reinterpret_cast<WasInit>(dlsym(RTLD_DEFAULT, "SDL_WasInit"));
    auto quitSubSystem = reinterpret_cast<QuitSubSystem>(dlsym(RTLD_DEFAULT, "SDL_QuitSubSystem"));
    if (wasInit && quitSubSystem && wasInit(sdlInitAudio))
        quitSubSystem(sdlInitAudio);
}

void prepareMusicStart()
{
    if (pipe2(musicStartPipe, O_CLOEXEC) != 0)
        musicStartPipe[0] = musicStartPipe[1] = -1;
    if (pipe2(musicGoPipe, O_CLOEXEC) != 0)
        musicGoPipe[0] = musicGoPipe[1] = -1;
}

static void closePipeEnd(int *end)
{
    if (*end >= 0)
        close(*end);
    *end = -1;
}

static void closeMusicStartEnd(int end)
{
    closePipeEnd(&musicStartPipe[end]);
}

// In the demo: lets the music process go on. The demo keeps the reading end open until it has written, so
// that without a music process (the fork failed) the word still has a reader and raises no SIGPIPE.
static void letMusicGo()
{
    if (musicGoPipe[1] >= 0) {
        while (write(musicGoPipe[1], &goWord, 1) < 0 && errno == EINTR) {
        }
    }
    closePipeEnd(&musicGoPipe[1]);
    closePipeEnd(&musicGoPipe[0]);
}

// In the music process: true once the demo has said to go on, false if it ended first.
static bool awaitGo()
{
    closePipeEnd(&musicGoPipe[1]);
    if (musicGoPipe[0] < 0)
        return true;
    char word = 0;
    ssize_t got;
    while ((got = read(musicGoPipe[0], &word, 1)) < 0 && errno == EINTR) {
    }
    closePipeEnd(&musicGoPipe[0]);
    return got == 1 && word == goWord;
}

void awaitMusicStart()
{
    letMusicGo();
    // Without a music process (the fork failed) the pipe ends here at once.
    closeMusicStartEnd(1);
    if (musicStartPipe[0] >= 0) {
        pollfd end = {musicStartPipe[0], POLLIN, 0};
        while (poll(&end, 1, musicStartWaitMs) < 0 && errno == EINTR) {
        }
    }
    closeMusicStartEnd(0);
}

[[noreturn]] void runMusicLoop()
{
    closeMusicStartEnd(0);
    if (!awaitGo())
        _exit(0);
    // Loading a module after a failed initialisation crashes inside the library: stay silent instead.
    if (openOutput()) {
        if (md_driver != &drv_nos) {
            MODULE *musicModule = loadModule();
            if (musicModule) {
                playModule(musicModule);
                closeMusicStartEnd(1);
                feedOutput();
            }
        }
        // A driver that mixes from a thread of its own would go on waking to mix silence: close it.
        MikMod_Exit();
    }
    closeProbedSdlSound();
    // The demo goes on once this process has settled into silence.
    closeMusicStartEnd(1);
    // Without sound there is nothing to feed; idle without taking a core from the picture.
    for (;;)
        pause();
}
