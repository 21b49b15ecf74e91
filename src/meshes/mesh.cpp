// The mesh record and its flat-coloured drawing.
#include "meshes/mesh.h"

Mesh *newMesh(int, int, int)
{
    return nullptr;
}

void drawMeshFlat(const Mesh *)
{
}
