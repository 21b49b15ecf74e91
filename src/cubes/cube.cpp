// The cube primitives.
#include "cubes/cube.h"

float cubeColour[4] = {0.4f, 0.5f, 0.6f, 0.05f};
float solidCubeColour[4] = {0.5f, 0.5f, 0.5f, 0.5f};

void drawColourCube(float)
{
}

void drawGreyCube(float)
{
}

void drawSolidCube(float)
{
}

void drawWireCube(float, float)
{
}

void drawBlendedWireCube(float, float)
{
}
