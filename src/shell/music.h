// The music: libmikmod set up and the module started in the parent, then fed by the child process.
#pragma once

// Sets up the library and starts "data/far_away.xm"; leaves the demo silent when either fails.
void startMusic();
// True when a module is playing through a driver that produces sound.
bool musicAudible();
// The child's loop: feeds the mixer for ever; ends only by a signal.
[[noreturn]] void runMusicLoop();
