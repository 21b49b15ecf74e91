// Still pictures of chosen moments: the test's golden frames, the contact sheet of the scenes and the icon.
#pragma once

#include "options.h"

// Renders the demo from its first frame at the golden frame rate and writes the golden moments,
// downscaled to 160 x 120 (or whole with --full), as DIR/golden-MMMMMM.png (demo milliseconds). Returns
// the exit status.
int writeGoldenFrames(const CaptureOptions &options);
// Renders the demo from its first frame at the options' frame rate and writes one picture that tiles
// the scenes' moments. Returns the exit status.
int writeContactSheet(const CaptureOptions &options);
// Renders the demo from its first frame up to the icon's moment and writes a square cut of that frame at
// the sizes desktops look for, as DIR/NxN.png. Returns the exit status.
int writeIcons(const CaptureOptions &options);
