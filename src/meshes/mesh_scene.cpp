// The mesh scene.
#include "meshes/mesh_scene.h"

void sceneMesh(float, double)
{
}
