// Start-up preparation: every table, mesh and texture, built once before the first frame.
#include "assets/prepare.h"

#include "assets/sine_tables.h"

float billboardDepth[billboardCount];
float billboardPhase[billboardCount];
float *fogSceneTable = nullptr;
float *tunnelSceneTable = nullptr;
Mesh *knotMesh = nullptr;
Mesh *knotMeshSpare = nullptr;
Mesh *tetraMesh = nullptr;
Mesh *sphereMeshA = nullptr;
Mesh *sphereMeshB = nullptr;

void prepareAssets()
{
    buildSineTables();
}
