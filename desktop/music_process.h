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
// Before the fork, which comes while the demo has no thread but its first: the channels on which the demo
// tells the music process to go on and the music process tells the demo that its sound has started.
void prepareMusicStart();
// The music process: waits for the demo's word (and ends if the demo ends first), opens the output, starts
// "data/far_away.xm", tells the demo, and feeds the mixer for ever; or tells the demo and idles in silence
// when there is no device or no module. Ends only by a signal.
[[noreturn]] void runMusicLoop();
// In the demo, once it is ready for its first frame: tells the music process to go on, and returns once
// its sound has started or gone silent, or it has died, or after half a second, so that the first frame
// comes with the first sound.
void awaitMusicStart();
