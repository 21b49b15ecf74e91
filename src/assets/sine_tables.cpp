// The sine and cosine tables, filled once at start-up.
#include "assets/sine_tables.h"

#include <math.h>

float sinTable[sineTableSize];
float cosTable[sineTableSize];

void buildSineTables()
{
    for (int i = 0; i < sineTableSize; i++) {
        double angle = (2.0 * i) * (3.1415 / 1024);
        sinTable[i] = (float)sin(angle);
        cosTable[i] = (float)cos(angle);
    }
}
