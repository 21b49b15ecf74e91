// The middle windows: the fog column, the cube tree, the greetings and the flashes.
#include "timeline/windows.h"

void drawFogCubesWindow()
{
}

void drawCubeTreeWindow()
{
}

void drawGreetingsWindow()
{
}

void drawFlashes()
{
}
