// The mesh generators: sphere, tetrahedron, and the knot tube swept along a space curve.
#pragma once

struct Mesh;

extern const float tetraBaseColor[3];

Mesh *createSphere(int slices, int stacks, double radius);
Mesh *createTetrahedron(float size, float x, float y, float z);
Mesh *createKnotTube(int sides, int rings, double pathRadius, double coilRadius, double tubeRadius);
// Rewrites the vertices and face colours of a tube with room for sides x rings of each.
void sweepTube(Mesh *mesh, int sides, int rings, double pathRadius, double coilRadius, double tubeRadius);
