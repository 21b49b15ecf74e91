// The mesh generators.
#include "meshes/generators.h"

const float tetraBaseColor[3] = {0.8f, 0.6f, 0.4f};

Mesh *createSphere(int, int, double)
{
    return nullptr;
}

Mesh *createTetrahedron(float, float, float, float)
{
    return nullptr;
}

Mesh *createKnotTube(int, int, double, double, double)
{
    return nullptr;
}

void sweepTube(Mesh *, int, int, double, double, double)
{
}
