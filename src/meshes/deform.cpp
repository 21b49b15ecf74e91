// The knot tube's per-frame deformation.
#include "meshes/deform.h"

void reshapeKnotTube(int, int, double, double, double, Mesh *)
{
}

void swirlMesh(Mesh *, float)
{
}
