// The fog tunnel scene.
#include "cubes/fog_tunnel.h"

void sceneFogTunnel(float)
{
}
