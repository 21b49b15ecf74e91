// The music: libmikmod prepared in the demo, then opened, started and fed by the music process.
#pragma once

struct MODULE;

const int musicMixFrequency = 22050; // Hz
const int musicMaxChannels = 12;     // the loader's channel limit

// Starts a loaded module the way the demo plays it: at volume 100 of 128, looping from its restart
// position when the song ends, so the end titles keep their music.
void playModule(MODULE *module);
// Sets the library's environment (its fragment size, and the output latency PulseAudio grants), drivers,
// loader and mixing rate; opens no device yet.
void startMusic();
// The music process: opens the output, starts "data/far_away.xm" and feeds the mixer for ever, or idles
// in silence when there is no device or no module; ends only by a signal.
[[noreturn]] void runMusicLoop();
