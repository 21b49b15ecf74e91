// The cube grid scene.
#include "cubes/cube_scene.h"

int cubeGridSize = 1;
float cubeOrbitOffset = 0.0f;
float cubeLookHeight = 10.0f;

void sceneCubes(int, int)
{
}
