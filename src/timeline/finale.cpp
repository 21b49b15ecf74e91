// The finale windows: the tunnel, the end titles, the mesh scene and the fly-through.
#include "timeline/windows.h"

void drawTunnelWindow()
{
}

void drawEndTitlesWindow()
{
}

void drawMeshWindow()
{
}

void drawFlyThroughWindow()
{
}
