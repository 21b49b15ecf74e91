// Start-up preparation of every table, mesh and texture the frames use.
#pragma once

struct Mesh;

const int billboardCount = 10;
extern float billboardDepth[billboardCount]; // moved by the timeline's billboard field
extern float billboardPhase[billboardCount]; // sin(5 i), fixed
extern float *fogSceneTable;                 // 100 z positions of the fog column's levels
extern float *tunnelSceneTable;              // 10 z positions of the tunnel's rings

extern Mesh *knotMesh;
extern Mesh *knotMeshSpare;
extern Mesh *tetraMesh;
extern Mesh *sphereMeshA;
extern Mesh *sphereMeshB;

// The text images: lines of the bitmap font added into a grey square each, uploaded as a texture.
const int textImageSize = 256;
struct TextLine {
    const char *text;
    int y; // the letters' top row
};
struct TextImage {
    const TextLine *lines;
    int lineCount;
    int textureId;
};
const int textImageCount = 7;
extern const TextImage textImages[textImageCount];
// The sprite images' textures, one after another from this one.
const int firstSliderTexture = 19;

// Builds everything above and every texture of the catalogue; needs a current GL context.
void prepareAssets();
// Put the three tables that frames move back where start-up leaves them; the tables must have been
// prepared.
void resetBillboardDepths();
void resetFogSceneTable();
void resetTunnelSceneTable();
