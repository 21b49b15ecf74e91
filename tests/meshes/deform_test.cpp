// The per-frame deformation: the reshaping sweep and the table-driven swirl.
#include "assets/sine_tables.h"
#include "meshes/deform.h"
#include "meshes/generators.h"
#include "meshes/mesh.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

static float lengthOf(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A copy of everything in a knot tube's arrays that the deformation may or may not touch.
struct TubeSnapshot {
    std::vector<float> vertices, texCoords, faceColors;
    std::vector<int> faceIndices;
    int vertexCount, faceCount, verticesPerFace;
};

static TubeSnapshot snapshot(const Mesh *tube, int sides, int rings)
{
    int n = sides * rings;
    return {std::vector<float>(tube->vertices, tube->vertices + 3 * n),
            std::vector<float>(tube->texCoords, tube->texCoords + 2 * n),
            std::vector<float>(tube->faceColors, tube->faceColors + 3 * n),
            std::vector<int>(tube->faceIndices, tube->faceIndices + 4 * n),
            tube->vertexCount,
            tube->faceCount,
            tube->verticesPerFace};
}

// The knot tube leaves its texture coordinates unset; give them known values to watch.
static Mesh *markedTube()
{
    Mesh *tube = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    for (int k = 0; k < 2 * 2000; k++)
        tube->texCoords[k] = (float)k;
    return tube;
}

TEST(ReshapeKnotTube, CreationParametersReproduceTheCreatedTube)
{
    Mesh *created = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    Mesh *tube = markedTube();
    TubeSnapshot before = snapshot(tube, 20, 100);
    // Bent far away first, then back: every position and colour is rebuilt from the parameters alone.
    reshapeKnotTube(20, 100, 21.0, 1.5, 4.75, tube);
    EXPECT_NE(memcmp(tube->vertices, created->vertices, sizeof(float) * 3 * 2000), 0);
    EXPECT_EQ(tube->vertexCount, 2000);
    reshapeKnotTube(20, 100, 6.3, 5.0, 2.5, tube);
    EXPECT_EQ(memcmp(tube->vertices, created->vertices, sizeof(float) * 3 * 2000), 0);
    EXPECT_EQ(memcmp(tube->faceColors, created->faceColors, sizeof(float) * 3 * 2000), 0);

    TubeSnapshot after = snapshot(tube, 20, 100);
    EXPECT_EQ(after.faceIndices, before.faceIndices);
    EXPECT_EQ(after.texCoords, before.texCoords);
    EXPECT_EQ(after.vertexCount, 2000);
    EXPECT_EQ(after.faceCount, 2000);
}

TEST(ReshapeKnotTube, KeepsTheCreationOffsetsForOtherParameters)
{
    Mesh *tube = markedTube();
    TubeSnapshot before = snapshot(tube, 20, 100);
    reshapeKnotTube(20, 100, 10 * sin(1.0) + 12, 4 * cos(1.0) + 5, 0.0005, tube);
    TubeSnapshot after = snapshot(tube, 20, 100);
    EXPECT_EQ(after.faceIndices, before.faceIndices);
    EXPECT_EQ(after.texCoords, before.texCoords);
    EXPECT_EQ(after.faceCount, before.faceCount);
    EXPECT_EQ(after.vertexCount, 2000);
    // A nearly zero tube radius puts every ring's vertices on its curve point.
    for (int ring = 0; ring < 100; ring++)
        for (int side = 1; side < 20; side++)
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(after.vertices[3 * (ring * 20 + side) + c], after.vertices[3 * ring * 20 + c],
                            0.002);
}

TEST(SwirlMesh, PhaseZeroLeavesAVertexNearTheOriginInPlace)
{
    buildSineTables();
    Mesh *mesh = newMesh(3, 0, 3);
    const float near[3][3] = {{0.01f, 0.005f, -0.01f}, {0, 0, 0}, {-0.019f, 0.0f, 0.0f}};
    memcpy(mesh->vertices, near, sizeof(near));
    swirlMesh(mesh, 0.0f);
    EXPECT_EQ(memcmp(mesh->vertices, near, sizeof(near)), 0);
}

TEST(SwirlMesh, NegativeShiftWrapsToTheTopOfTheTable)
{
    buildSineTables();
    // Find the distance whose shift at phase 0 is -5: n = trunc(50.5 d) with trunc(100 sin[n]) = -5.
    int n = -1;
    for (int i = 0; i < sineTableSize && n < 0; i++)
        if ((int)(100.0f * sinTable[i]) == -5)
            n = i;
    ASSERT_GT(n, 0);
    float d = (float)((n + 0.5) / 50.5);
    Mesh *mesh = newMesh(1, 0, 3);
    mesh->vertices[0] = 0;
    mesh->vertices[1] = d;
    mesh->vertices[2] = 0;
    swirlMesh(mesh, 0.0f);
    // All three bases are 0, so every turn uses entry 1019 = (0 - 5) mod 1024. For (0, d, 0) the turns
    // about y, z and x give (s d, c c d, -s c d).
    float s = sinTable[1019], c = cosTable[1019];
    EXPECT_LT(s, -0.03f);
    EXPECT_FLOAT_EQ(mesh->vertices[0], s * d);
    EXPECT_FLOAT_EQ(mesh->vertices[1], c * (c * d));
    EXPECT_FLOAT_EQ(mesh->vertices[2], -(s * (c * d)));
}

TEST(SwirlMesh, TurnsKeepDistancesAndTouchNothingButPositions)
{
    buildSineTables();
    const float phases[] = {0.0f, 0.37f, 1.0f, (float)(125000 / 1500.0), (float)(139999 / 1500.0), -2.5f};
    for (float phase : phases) {
        Mesh *tube = markedTube();
        TubeSnapshot before = snapshot(tube, 20, 100);
        swirlMesh(tube, phase);
        TubeSnapshot after = snapshot(tube, 20, 100);
        int moved = 0;
        for (int k = 0; k < 2000; k++) {
            float was = lengthOf(&before.vertices[3 * k]);
            EXPECT_NEAR(lengthOf(&tube->vertices[3 * k]), was, was * 2e-6f) << phase << " vertex " << k;
            if (memcmp(&before.vertices[3 * k], &tube->vertices[3 * k], sizeof(float) * 3) != 0)
                moved++;
        }
        EXPECT_GT(moved, 1000) << phase;
        EXPECT_EQ(after.faceColors, before.faceColors) << phase;
        EXPECT_EQ(after.faceIndices, before.faceIndices) << phase;
        EXPECT_EQ(after.texCoords, before.texCoords) << phase;
        EXPECT_EQ(after.vertexCount, before.vertexCount);
        EXPECT_EQ(after.faceCount, before.faceCount);
        EXPECT_EQ(after.verticesPerFace, before.verticesPerFace);
    }
}

TEST(SwirlMesh, ReadsOnlyTheFirstVertexCountVertices)
{
    buildSineTables();
    Mesh *mesh = newMesh(4, 0, 3);
    for (int k = 0; k < 12; k++)
        mesh->vertices[k] = 3.0f + k;
    mesh->vertexCount = 2;
    swirlMesh(mesh, 0.75f);
    for (int k = 6; k < 12; k++)
        EXPECT_EQ(mesh->vertices[k], 3.0f + k);
}
