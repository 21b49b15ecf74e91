// The knot tube's per-frame deformation: a fresh sweep, then a swirl through the sine tables.
#include "meshes/deform.h"

#include "assets/sine_tables.h"
#include "meshes/generators.h"
#include "meshes/mesh.h"

#include <math.h>

// The low ten bits: a non-negative table index, so a negative sum wraps to the top of the table.
static int tableIndex(int i)
{
    return i & (sineTableSize - 1);
}

void reshapeKnotTube(int sides, int rings, double pathRadius, double coilRadius, double tubeRadius,
                     Mesh *mesh)
{
    sweepTube(mesh, sides, rings, pathRadius, coilRadius, tubeRadius);
}

void swirlMesh(Mesh *mesh, float phase)
{
    // The three base angles advance at 60, 100 and 70 table steps per unit of phase.
    int baseA = tableIndex((int)(60.0f * phase));
    int baseB = tableIndex((int)(100.0f * phase));
    int baseC = tableIndex((int)(70.0f * phase));
    float travel = 1000.0f * phase;

    for (int k = 0; k < mesh->vertexCount; k++) {
        float *vertex = &mesh->vertices[3 * k];
        float x = vertex[0];
        float y = vertex[1];
        float z = vertex[2];
        float d = sqrtf(x * x + y * y + z * z);

        // Shells at different distances turn by different amounts, and the pattern travels with the phase.
        int n = tableIndex((int)(50.5 * d + travel));
        int m = (int)(100.0f * sinTable[n]);
        int iA = tableIndex(baseA + m);
        int iB = tableIndex(baseB + m);
        int iC = tableIndex(baseC + m);
        float sA = sinTable[iA], cA = cosTable[iA];
        float sB = sinTable[iB], cB = cosTable[iB];
        float sC = sinTable[iC], cC = cosTable[iC];

        float x1 = cA * x - sA * z; // about y
        float z1 = cA * z + sA * x;
        float x2 = cB * x1 + sB * y; // about z
        float y1 = cB * y - sB * x1;
        float y2 = cC * y1 + sC * z1; // about x
        float z2 = cC * z1 - sC * y1;
        vertex[0] = x2;
        vertex[1] = y2;
        vertex[2] = z2;
    }
}
