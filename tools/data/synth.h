// The module's instruments, synthesized: drums, bass, pad, lead, voice, pluck, stab, crash and wind.
#pragma once

#include "xm_writer.h"

const int synthRate = 22050; // every sample is made at this rate

// Each returns an instrument with its sample, loop and tuning filled in, at volume 64, centred, with no
// envelope; the song gives it its envelope and level.
XmInstrument synthKick();
XmInstrument synthSnare();
XmInstrument synthClosedHat();
XmInstrument synthOpenHat();
XmInstrument synthCrash();
XmInstrument synthBass();
XmInstrument synthPad();
XmInstrument synthLead();
XmInstrument synthVoice();
XmInstrument synthPluck();
XmInstrument synthStab();
XmInstrument synthWind();
