// The composition of "far_away.xm": its instruments, patterns and order list.
#pragma once

#include "xm_writer.h"

XmSong composeFarAway();
