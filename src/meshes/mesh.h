// The one mesh record: flat arrays of vertices, face indices, texture coordinates and face colours.
#pragma once

struct Mesh {
    float *vertices;   // x, y, z per vertex
    int *faceIndices;  // verticesPerFace indices per face
    float *texCoords;  // u, v per vertex
    float *faceColors; // r, g, b per face
    int vertexCount;
    int faceCount;
    int verticesPerFace; // 3 or 4
};

// Allocates a record and its arrays for the given counts; the arrays are not cleared.
Mesh *newMesh(int vertexCount, int faceCount, int verticesPerFace);
// Draws the first faceCount faces as one primitive, each face in its flat colour.
void drawMeshFlat(const Mesh *mesh);
