// The demo clock: wall time slowed to 98.5 percent, and the music position estimated from it.
#pragma once

extern bool clockStarted;   // the first reading has been taken
extern long clockStartSec;  // the first reading, whole seconds
extern long clockStartUsec; // and its microseconds
extern int demoTimeMs;      // demo milliseconds since the first frame
extern int demoPattern;     // demoTimeMs / 5370
extern int demoRow;         // (demoTimeMs mod 5370) / 83, from 0 to 64

// Reads the wall clock and recomputes the three outputs; called once at the start of every frame.
void updateClock();
// The same update from a given wall-clock reading, so that the arithmetic can be driven without sleeping.
void updateClockAt(long sec, long usec);
// Sets the outputs for a demo time directly, deriving pattern and row as the clock does.
void setDemoTime(int ms);
