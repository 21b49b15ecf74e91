// The cube primitives: three shaded solid cubes, a wire-frame cube and its blended pair.
#pragma once

extern float cubeColour[4];      // shades of drawColourCube
extern float solidCubeColour[4]; // shades of drawSolidCube (alpha unused)

void drawColourCube(float halfSize);
void drawGreyCube(float halfSize);
void drawSolidCube(float halfSize);
void drawWireCube(float halfSize, float greyLevel);
void drawBlendedWireCube(float halfSize, float greyLevel);
