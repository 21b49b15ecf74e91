// The sine and cosine tables the mesh swirl reads: 1024 steps over 2 x 3.1415 radians.
#pragma once

const int sineTableSize = 1024;
extern float sinTable[sineTableSize];
extern float cosTable[sineTableSize];
