// Values the finale windows work out each frame, kept where they can be read back.
#pragma once

extern float meshFade; // scale of the mesh scene's tube, rising from 0 over the mesh window's first 2000 ms
extern float tunnelDensity; // fog density of the tunnel, 0.3 with three swells
