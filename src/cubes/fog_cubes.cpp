// The fog column scene.
#include "cubes/fog_cubes.h"

int fogCubesLastMs = 0;

void sceneFogCubes()
{
}
