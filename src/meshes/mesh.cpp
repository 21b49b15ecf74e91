// The mesh record and its flat-coloured drawing.
#include "meshes/mesh.h"

#include <GL/gl.h>
#include <stdlib.h>

Mesh *newMesh(int vertexCount, int faceCount, int verticesPerFace)
{
    Mesh *mesh = (Mesh *)malloc(sizeof(Mesh));
    mesh->vertexCount = vertexCount;
    mesh->faceCount = faceCount;
    mesh->verticesPerFace = verticesPerFace;
    mesh->faceIndices = (int *)malloc(sizeof(int) * faceCount * verticesPerFace);
    mesh->vertices = (float *)malloc(sizeof(float) * vertexCount * 3);
    mesh->faceColors = (float *)malloc(sizeof(float) * faceCount * 3);
    mesh->texCoords = (float *)malloc(sizeof(float) * vertexCount * 2);
    return mesh;
}

void drawMeshFlat(const Mesh *mesh)
{
    // Only triangles and quads have a primitive; any other face size draws nothing.
    if (mesh->verticesPerFace == 3)
        glBegin(GL_TRIANGLES);
    else if (mesh->verticesPerFace == 4)
        glBegin(GL_QUADS);
    else
        return;
    // Each corner carries its face's colour, so every face is flat.
    const int *corner = mesh->faceIndices;
    for (int f = 0; f < mesh->faceCount; f++) {
        const float *color = &mesh->faceColors[3 * f];
        for (int c = 0; c < mesh->verticesPerFace; c++, corner++) {
            glColor3fv(color);
            glVertex3fv(&mesh->vertices[3 * *corner]);
        }
    }
    glEnd();
}
