// The music: libmikmod prepared in the demo, then opened, started and fed by the music process.
#pragma once

// Sets the library's environment, drivers, loader and mixing rate; opens no device yet.
void startMusic();
// The music process: opens the output, starts "data/far_away.xm" and feeds the mixer for ever, or idles
// in silence when there is no device or no module; ends only by a signal.
[[noreturn]] void runMusicLoop();
