// The knot tube's per-frame deformation: a fresh sweep, then a swirl through the sine tables.
#pragma once

struct Mesh;

void reshapeKnotTube(int sides, int rings, double pathRadius, double coilRadius, double tubeRadius,
                     Mesh *mesh);
void swirlMesh(Mesh *mesh, float phase);
