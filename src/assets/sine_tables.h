// The sine and cosine tables the mesh swirl reads: 1024 steps over 2 x 3.1415 radians.
#pragma once

const int sineTableSize = 1024;
extern float sinTable[sineTableSize];
extern float cosTable[sineTableSize];

// Fills both tables; 3.1415 stands for pi, so the entries span a little less than a full turn.
void buildSineTables();
