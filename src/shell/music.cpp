// The music: libmikmod set up in the parent before the window exists, then fed by the child.
#include "shell/music.h"

#include <mikmod.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static MODULE *musicModule = nullptr;
static bool driverReady = false;

const int moduleVolume = 100; // of the library's 0 to 128, set once the module plays

void startMusic()
{
    setenv("MM_FRAGSIZE", "16", 0);
    // Probing the output drivers installs handlers for SIGTERM and SIGINT in this process; keep the
    // default actions so that a signal still ends the demo and, after the fork, the music process.
    struct sigaction term, intr;
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &intr);
    MikMod_RegisterAllDrivers();
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = 22050;
    int failed = MikMod_Init("");
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &intr, nullptr);
    // Loading a module after a failed initialisation crashes inside the library: stay silent instead.
    if (failed)
        return;
    driverReady = true;
    musicModule = Player_Load("data/far_away.xm", 12, 0);
    if (!musicModule)
        return;
    Player_Start(musicModule);
    Player_SetVolume(moduleVolume);
}

bool musicAudible()
{
    return driverReady && musicModule && md_driver != &drv_nos;
}

[[noreturn]] void runMusicLoop()
{
    if (musicAudible()) {
        // A real output driver blocks in its write once its buffer is full, which paces this loop.
        for (;;)
            MikMod_Update();
    }
    // Without sound there is nothing to feed; idle without taking a core from the picture.
    for (;;)
        pause();
}
