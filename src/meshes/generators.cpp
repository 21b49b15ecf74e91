// The mesh generators: a doubly wound sphere, a tetrahedron, and the knot tube swept along a space curve.
#include "meshes/generators.h"

#include "meshes/mesh.h"

#include <math.h>

const float tetraBaseColor[3] = {0.8f, 0.6f, 0.4f};

static const double twoPi = 6.283185307179586;

Mesh *createSphere(int slices, int stacks, double radius)
{
    Mesh *mesh = newMesh(slices * (stacks + 1), 2 * stacks * (slices + 1), 3);

    // theta runs over a full turn, so the grid wraps the sphere twice, pole to pole to pole.
    for (int i = 0; i <= stacks; i++) {
        for (int j = 0; j < slices; j++) {
            int k = i * slices + j;
            double theta = (twoPi / stacks) * i;
            double phi = (twoPi / slices) * j;
            mesh->vertices[3 * k + 0] = (float)(radius * sin(theta) * sin(phi));
            mesh->vertices[3 * k + 1] = (float)(radius * cos(theta));
            mesh->vertices[3 * k + 2] = (float)(radius * sin(theta) * cos(phi));
            mesh->texCoords[2 * k + 0] = (float)((1.0 / slices) * j);
            mesh->texCoords[2 * k + 1] = (float)((1.0 / stacks) * i);
        }
    }

    // The rows run on into each other: the last column's neighbour is the next row's first vertex.
    mesh->faceCount = 0;
    int wrap = slices * stacks;
    for (int i = 0; i < stacks; i++) {
        for (int j = 0; j < slices; j++) {
            int p = i * slices + j;
            int q1 = (p + 1) % wrap;
            int q2 = (p + slices + 1) % wrap;
            int q3 = (p + slices) % wrap;
            int *face = &mesh->faceIndices[3 * mesh->faceCount];
            face[0] = p;
            face[1] = q1;
            face[2] = p + slices;
            mesh->faceCount++;
            face = &mesh->faceIndices[3 * mesh->faceCount];
            face[0] = q1;
            face[1] = q2;
            face[2] = q3;
            mesh->faceCount++;
        }
    }

    // A face is grey by a tenth of its first vertex's distance from the plane x = 0.
    for (int f = 0; f < mesh->faceCount; f++) {
        float x = mesh->vertices[3 * mesh->faceIndices[3 * f]];
        float g = fabsf(x * 0.1f);
        mesh->faceColors[3 * f + 0] = g;
        mesh->faceColors[3 * f + 1] = g;
        mesh->faceColors[3 * f + 2] = g;
    }
    return mesh;
}

Mesh *createTetrahedron(float size, float x, float y, float z)
{
    Mesh *mesh = newMesh(4, 4, 3);

    const float corners[4][3] = {
        {x, y - size, z - size},
        {x, y + size, z - size},
        {x + size, y, z + size},
        {x - size, y, z + size},
    };
    const float texCoords[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const int faces[4][3] = {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {2, 1, 0}};
    // One shade per face, so that the solid reads without lighting.
    const double shades[4] = {0.8, 0.9, 1.0, 0.7};

    for (int k = 0; k < 4; k++) {
        for (int c = 0; c < 3; c++)
            mesh->vertices[3 * k + c] = corners[k][c];
        mesh->texCoords[2 * k + 0] = texCoords[k][0];
        mesh->texCoords[2 * k + 1] = texCoords[k][1];
    }
    for (int f = 0; f < 4; f++) {
        for (int c = 0; c < 3; c++) {
            mesh->faceIndices[3 * f + c] = faces[f][c];
            mesh->faceColors[3 * f + c] = (float)(tetraBaseColor[c] * shades[f]);
        }
    }
    return mesh;
}

// The sweep takes sin s and cos s of a side from a table made once per sweep: s restarts at 0 on every
// ring and advances by the same additions, so each side's are the same doubles on every ring, and two
// thousand vertices a frame made them most of the sweep's time. Sides past the table take their own.
static const int tabledSides = 64;

void sweepTube(Mesh *mesh, int sides, int rings, double pathRadius, double coilRadius, double tubeRadius)
{
    double sideSin[tabledSides], sideCos[tabledSides];
    int tabled = sides < tabledSides ? sides : tabledSides;
    double angle = 0.0;
    for (int side = 0; side < tabled; side++) {
        sideSin[side] = sin(angle);
        sideCos[side] = cos(angle);
        angle = angle + twoPi / sides;
    }

    const double a = pathRadius;
    const double b = coilRadius;
    const double r = tubeRadius;
    mesh->vertexCount = 0;
    double t = 0.0;
    for (int ring = 0; ring < rings; ring++) {
        double px = a * sin(t) + b * cos(2 * t);
        double py = a * cos(t) + b * sin(2 * t);
        double pz = b * cos(3 * t);
        double dx = a * cos(t) - 2 * b * sin(2 * t);
        double dy = 2 * b * cos(2 * t) - a * sin(t);
        double dz = -3 * b * sin(3 * t);
        double h = sqrt(dx * dx + dz * dz);
        double l = sqrt(dx * dx + dy * dy + dz * dz);

        double s = 0.0;
        for (int side = 0; side < sides; side++) {
            double sinS = side < tabled ? sideSin[side] : sin(s);
            double cosS = side < tabled ? sideCos[side] : cos(s);
            int k = mesh->vertexCount;
            float *vertex = &mesh->vertices[3 * k];
            vertex[0] = (float)(px - r * (cosS * dz - sinS * dx * dy / l) / h);
            vertex[1] = (float)(py - r * sinS * h / l);
            vertex[2] = (float)(pz + r * (cosS * dx + sinS * dy * dz / l) / h);

            // Brighter towards the origin and on the side where sin s is large; not clamped.
            float d = sqrtf(vertex[0] * vertex[0] + vertex[1] * vertex[1] + vertex[2] * vertex[2]);
            float nearness = 2.0f / d;
            float g = (float)((nearness + 0.5 * sinS + 0.5) * 0.5);
            mesh->faceColors[3 * k + 0] = g;
            mesh->faceColors[3 * k + 1] = g;
            mesh->faceColors[3 * k + 2] = g;

            mesh->vertexCount++;
            s = s + twoPi / sides;
        }
        t = t + twoPi / rings;
    }
}

// The side of ring `next` that lies nearest to side 0 of ring `ring`; the lowest side wins a tie.
static int ringOffset(const Mesh *mesh, int sides, int ring, int next)
{
    const float *reference = &mesh->vertices[3 * ring * sides];
    int best = 0;
    float bestDistance = 0.0f;
    for (int j = 0; j < sides; j++) {
        const float *vertex = &mesh->vertices[3 * (next * sides + j)];
        float dx = vertex[0] - reference[0];
        float dy = vertex[1] - reference[1];
        float dz = vertex[2] - reference[2];
        float distance = dx * dx + dy * dy + dz * dz;
        if (j == 0 || distance < bestDistance) {
            best = j;
            bestDistance = distance;
        }
    }
    return best;
}

Mesh *createKnotTube(int sides, int rings, double pathRadius, double coilRadius, double tubeRadius)
{
    Mesh *mesh = newMesh(sides * rings, 4 * sides * rings, 4);
    mesh->vertexCount = 0;
    mesh->faceCount = 0;
    sweepTube(mesh, sides, rings, pathRadius, coilRadius, tubeRadius);

    // Each ring joins the rotation of the next that lines up best with it, so no quad twists where
    // the sweep's frame turns quickly; quad k still begins at vertex k, which the sweep's colours rely on.
    for (int i = 0; i < rings; i++) {
        int n = (i + 1) % rings;
        int o = ringOffset(mesh, sides, i, n);
        for (int j = 0; j < sides; j++) {
            int *quad = &mesh->faceIndices[4 * mesh->faceCount];
            quad[0] = i * sides + j;
            quad[1] = i * sides + (j + 1) % sides;
            quad[2] = n * sides + (j + o + 1) % sides;
            quad[3] = n * sides + (j + o) % sides;
            mesh->faceCount++;
        }
    }
    return mesh;
}
