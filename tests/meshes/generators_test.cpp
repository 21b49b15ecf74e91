// The generators' meshes: counts, named vertices and colours, and the tube's untwisted stitching.
#include "meshes/generators.h"
#include "meshes/mesh.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

// Reads three consecutive floats from each pointer, so callers pass the address of a vertex's x in
// the packed array, 3 floats per vertex.
static float distanceBetween(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// The distance from the origin, in single precision. The expected grey depends on it, since a tube
// vertex gets lighter the nearer it lies to the origin.
static float lengthOf(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The largest distance between any two corners of any drawn quad.
static float largestQuadSpan(const Mesh *mesh)
{
    float largest = 0;
    // Only the first faceCount quads are measured; a mesh without faces gives 0.
    for (int f = 0; f < mesh->faceCount; f++) {
        const int *quad = &mesh->faceIndices[4 * f];
        // The six pairs take in both diagonals as well as the four edges, so a twist shows
        // whichever corners it pulls apart.
        for (int a = 0; a < 4; a++)
            for (int b = a + 1; b < 4; b++)
                largest = fmaxf(largest,
                                distanceBetween(&mesh->vertices[3 * quad[a]], &mesh->vertices[3 * quad[b]]));
    }
    return largest;
}

TEST(KnotTube, CountsFirstVertexAndItsGrey)
{
    Mesh *tube = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    EXPECT_EQ(tube->vertexCount, 2000);
    EXPECT_EQ(tube->faceCount, 2000);
    EXPECT_EQ(tube->verticesPerFace, 4);
    // At the start of the sweep both angles are 0: the curve point is (b, a, b) = (5, 6.3, 5), and
    // the whole radius goes into z, so z = 5 + 2.5 = 7.5.
    EXPECT_FLOAT_EQ(tube->vertices[0], 5.0f);
    EXPECT_FLOAT_EQ(tube->vertices[1], 6.3f);
    EXPECT_FLOAT_EQ(tube->vertices[2], 7.5f);
    // The shading's sine term is 0 at the first side and drops out. The length is about 10.997, so
    // the grey is (0.1819 + 0.5) * 0.5 = 0.3409.
    float grey = (float)((2.0f / lengthOf(tube->vertices) + 0.5) * 0.5);
    EXPECT_NEAR(tube->faceColors[0], 0.3409, 1e-4);
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(tube->faceColors[c], grey);
}

TEST(KnotTube, NearestVertexAndBrightestGrey)
{
    Mesh *tube = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    float nearest = 1e9f, brightest = 0;
    for (int k = 0; k < tube->vertexCount; k++) {
        nearest = fminf(nearest, lengthOf(&tube->vertices[3 * k]));
        brightest = fmaxf(brightest, tube->faceColors[3 * k]);
        // Exact equality is meant: the three channels carry one and the same value.
        EXPECT_EQ(tube->faceColors[3 * k], tube->faceColors[3 * k + 1]) << k;
        EXPECT_EQ(tube->faceColors[3 * k], tube->faceColors[3 * k + 2]) << k;
    }
    // This distance bounds the brightest grey: 2 / 1.2 halved gives 0.83, and the rest of the
    // formula adds between 0 and 0.5 depending on the side.
    EXPECT_NEAR(nearest, 1.2, 0.01);
    // The grey is not clamped: near the origin it goes above 1.
    EXPECT_NEAR(brightest, 1.257, 0.005);
}

TEST(KnotTube, QuadsBeginAtTheirOwnVertexAndTheLastRingJoinsTheFirst)
{
    const int sides = 20, rings = 100;
    Mesh *tube = createKnotTube(sides, rings, 6.3, 5.0, 2.5);
    for (int f = 0; f < tube->faceCount; f++) {
        const int *quad = &tube->faceIndices[4 * f];
        // Faces are stored ring by ring, one per vertex, so face f starts at vertex f. Ring 99 has
        // (99 + 1) % 100 = 0 as its next ring.
        int ring = f / sides, next = (ring + 1) % rings;
        EXPECT_EQ(quad[0], f);
        // The side wraps within its own ring: face 39 is the last of ring 1, and its second corner
        // is 20 + 40 % 20 = 20, not 40.
        EXPECT_EQ(quad[1], ring * sides + (f + 1) % sides);
        // The far corners are held only to the right ring here, because the stitching may turn one
        // ring against the next. Whether the turn is a good one is left to the twist test.
        for (int c = 2; c < 4; c++) {
            EXPECT_GE(quad[c], next * sides) << f;
            EXPECT_LT(quad[c], next * sides + sides) << f;
        }
    }
    // Ring 99 closes the tube on ring 0.
    for (int j = 0; j < sides; j++) {
        const int *quad = &tube->faceIndices[4 * (99 * sides + j)];
        EXPECT_LT(quad[2], sides);
        EXPECT_LT(quad[3], sides);
    }
}

TEST(KnotTube, StitchingNeverTwistsAQuad)
{
    const int sides = 20, rings = 100;
    Mesh *tube = createKnotTube(sides, rings, 6.3, 5.0, 2.5);
    // Neighbouring rings lie about 1.7 apart and neighbouring sides about 0.8, so an untwisted quad
    // stays within 2; a quad joined one side off spans more than 2.3.
    const float bound = 2.0f;
    // The span covers the closing quads between ring 99 and ring 0 too, where a wrong offset would
    // show just the same.
    EXPECT_LT(largestQuadSpan(tube), bound);

    // The offsets are not all zero: some rings must turn to line up with the next one.
    int turnedRings = 0;
    // Looks at the last corner of each ring's first quad. With no turn it would be the first
    // vertex of the next ring, which for ring 99 is vertex 0.
    for (int i = 0; i < rings; i++)
        if (tube->faceIndices[4 * i * sides + 3] != (i + 1) % rings * sides)
            turnedRings++;
    EXPECT_GT(turnedRings, 0);

    // The same tube joined one side off breaks the bound.
    Mesh *twisted = createKnotTube(sides, rings, 6.3, 5.0, 2.5);
    // Moves both far corners on by one side but keeps them in their ring: 39 has ring start 20 and
    // becomes 20 + (19 + 1) % 20 = 20.
    for (int f = 0; f < twisted->faceCount; f++) {
        int *quad = &twisted->faceIndices[4 * f];
        for (int c = 2; c < 4; c++) {
            int ringStart = quad[c] / sides * sides;
            quad[c] = ringStart + (quad[c] - ringStart + 1) % sides;
        }
    }
    // Shows that the bound can tell the two apart; without this, a bound set too wide would let a
    // twisted tube pass above.
    EXPECT_GT(largestQuadSpan(twisted), bound);
}

TEST(Sphere, CountsPolesAndBlackPoleFaces)
{
    const int slices = 16, stacks = 16;
    Mesh *sphere = createSphere(slices, stacks, 5.0);
    // There are stacks + 1 rows of 16 vertices, 17 * 16 = 272, and two triangles for each of the
    // 16 * 16 grid cells, 512.
    EXPECT_EQ(sphere->vertexCount, 272);
    EXPECT_EQ(sphere->faceCount, 512);
    EXPECT_EQ(sphere->verticesPerFace, 3);

    // The rows run once round a full circle, from the top through the bottom at row 8 and back to
    // the top at row 16, so the last row lies on the first.
    struct Pole {
        int row;
        float y;
    } poles[] = {{0, 5.0f}, {8, -5.0f}, {16, 5.0f}};
    for (const Pole &pole : poles) {
        for (int j = 0; j < slices; j++) {
            const float *v = &sphere->vertices[3 * (pole.row * slices + j)];
            EXPECT_NEAR(v[0], 0, 1e-5) << pole.row << " " << j;
            EXPECT_NEAR(v[1], pole.y, 1e-5) << pole.row << " " << j;
            EXPECT_NEAR(v[2], 0, 1e-5) << pole.row << " " << j;
        }
    }

    int poleFaces = 0;
    for (int f = 0; f < sphere->faceCount; f++) {
        const int *face = &sphere->faceIndices[3 * f];
        for (int c = 0; c < 3; c++) {
            EXPECT_GE(face[c], 0) << f;
            EXPECT_LT(face[c], sphere->vertexCount) << f;
        }
        // The face's first corner decides its colour, so that corner's row alone tells whether the
        // face must be black: |x| is 0 at a pole.
        int row = face[0] / slices;
        if (row == 0 || row == 8 || row == 16) {
            poleFaces++;
            for (int c = 0; c < 3; c++)
                EXPECT_LT(sphere->faceColors[3 * f + c], 1e-6f) << f;
        }
    }
    // Keeps the colour check from passing merely because no face began at a pole.
    EXPECT_GT(poleFaces, 0);
    // Faces at the equator are grey by a tenth of their first vertex's |x|.
    const int *equatorFace = &sphere->faceIndices[3 * 2 * (4 * slices + 4)];
    EXPECT_FLOAT_EQ(sphere->faceColors[3 * 2 * (4 * slices + 4)],
                    fabsf(sphere->vertices[3 * equatorFace[0]] * 0.1f));
    // Row 4, column 4 is face 2 * 68 = 136. Its first vertex lies on the x axis at the radius, and
    // 5 * 0.1 = 0.5.
    EXPECT_NEAR(sphere->faceColors[3 * 2 * (4 * slices + 4)], 0.5, 1e-5);
}

TEST(Sphere, LastRowOfFacesReachesRowStacksAndWrapsToRowZero)
{
    const int slices = 16, stacks = 16;
    Mesh *sphere = createSphere(slices, stacks, 5.0);
    // The last face pair: p = 255, so q1 = 0, q2 = 16 and q3 = 15, while p + slices = 271.
    const int *first = &sphere->faceIndices[3 * 510];
    const int *second = &sphere->faceIndices[3 * 511];
    // The first triangle goes from row 15 to 271, the last of the 272 vertices; the second lies
    // wholly on the wrapped rows 0 and 1.
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 271);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(second[1], 16);
    EXPECT_EQ(second[2], 15);
    // Texture coordinates run over the grid in sixteenths.
    EXPECT_FLOAT_EQ(sphere->texCoords[2 * 271 + 0], 15.0f / 16);
    // Row 16 of 16 gives exactly 1, while the columns stop at 15 / 16.
    EXPECT_FLOAT_EQ(sphere->texCoords[2 * 271 + 1], 1.0f);
}

TEST(Tetrahedron, CornersFacesAndFourShades)
{
    // Corners are the unit shape times size plus the position: in the second case (1, 0, 1)
    // becomes (2 + 1, 0 + 2, 2 + 3) = (3, 2, 5).
    struct Case {
        float size, x, y, z;
        float corners[4][3];
    } cases[] = {
        {1.0f, 0, 0, 0, {{0, -1, -1}, {0, 1, -1}, {1, 0, 1}, {-1, 0, 1}}},
        {2.0f, 1, 2, 3, {{1, 0, 1}, {1, 4, 1}, {3, 2, 5}, {-1, 2, 5}}},
    };
    // The order within a face counts as well as the set of corners, since it fixes the winding.
    const int faces[4][3] = {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {2, 1, 0}};
    // The shades are 0.8, 0.9, 1 and 0.7 times the base colour.
    const float shades[4][3] = {
        {0.64f, 0.48f, 0.32f},
        {0.72f, 0.54f, 0.36f},
        {0.8f, 0.6f, 0.4f},
        {0.56f, 0.42f, 0.28f},
    };
    const float texCoords[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const Case &c : cases) {
        Mesh *tetra = createTetrahedron(c.size, c.x, c.y, c.z);
        EXPECT_EQ(tetra->vertexCount, 4);
        EXPECT_EQ(tetra->faceCount, 4);
        EXPECT_EQ(tetra->verticesPerFace, 3);
        for (int k = 0; k < 4; k++) {
            // The corners are small whole numbers, which floats hold exactly, so no tolerance is
            // needed; the shades below get one for rounding.
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(tetra->vertices[3 * k + a], c.corners[k][a]) << c.size << " vertex " << k;
            EXPECT_EQ(tetra->texCoords[2 * k], texCoords[k][0]);
            EXPECT_EQ(tetra->texCoords[2 * k + 1], texCoords[k][1]);
        }
        for (int f = 0; f < 4; f++) {
            for (int a = 0; a < 3; a++) {
                EXPECT_EQ(tetra->faceIndices[3 * f + a], faces[f][a]) << "face " << f;
                EXPECT_NEAR(tetra->faceColors[3 * f + a], shades[f][a], 1e-6) << "face " << f;
            }
        }
        // The third face carries the base colour itself.
        EXPECT_EQ(tetra->faceColors[6], tetraBaseColor[0]);
    }
}

TEST(NewMesh, StoresTheCountsAndSizesTheArrays)
{
    // Under the sanitizer build, writing the last entry of each array shows its room.
    Mesh *mesh = newMesh(7, 5, 4);
    EXPECT_EQ(mesh->vertexCount, 7);
    EXPECT_EQ(mesh->faceCount, 5);
    EXPECT_EQ(mesh->verticesPerFace, 4);
    // Positions and texture coordinates have room per vertex, indices and colours per face: 20
    // indices, 21 position floats, 15 colour floats and 14 texture floats.
    mesh->faceIndices[5 * 4 - 1] = 1;
    mesh->vertices[7 * 3 - 1] = 1;
    mesh->faceColors[5 * 3 - 1] = 1;
    mesh->texCoords[7 * 2 - 1] = 1;
}

// The sweep as it reads with a sine and a cosine per vertex, for comparison with the sweep's side table.
static void sweepWithSinesPerVertex(float *vertices, float *grey, int sides, int rings, double a, double b,
                                    double r)
{
    const double twoPi = 6.283185307179586;
    int k = 0;
    // The angles are summed step by step, not computed as ring * step, because the results are
    // compared bit for bit and the two ways round differently.
    double t = 0.0;
    for (int ring = 0; ring < rings; ring++) {
        double px = a * sin(t) + b * cos(2 * t);
        double py = a * cos(t) + b * sin(2 * t);
        double pz = b * cos(3 * t);
        // The derivative of the curve point by t, which gives the tube's direction here.
        double dx = a * cos(t) - 2 * b * sin(2 * t);
        double dy = 2 * b * cos(2 * t) - a * sin(t);
        double dz = -3 * b * sin(3 * t);
        // With h, the tangent's length in the x-z plane, and l, its full length, the two offset
        // directions below become unit vectors square to the tangent, so each vertex lies r from
        // the curve point.
        double h = sqrt(dx * dx + dz * dz);
        double l = sqrt(dx * dx + dy * dy + dz * dz);
        // The side angle starts again at 0 on each ring, so its sines and cosines repeat from ring
        // to ring and can be kept in a table.
        double s = 0.0;
        for (int side = 0; side < sides; side++, k++) {
            float *vertex = &vertices[3 * k];
            vertex[0] = (float)(px - r * (cos(s) * dz - sin(s) * dx * dy / l) / h);
            vertex[1] = (float)(py - r * sin(s) * h / l);
            vertex[2] = (float)(pz + r * (cos(s) * dx + sin(s) * dy * dz / l) / h);
            // Measured from the vertex already rounded to float, in single precision; using the
            // doubles could change the last bits of the grey.
            float d = sqrtf(vertex[0] * vertex[0] + vertex[1] * vertex[1] + vertex[2] * vertex[2]);
            grey[k] = (float)((2.0f / d + 0.5 * sin(s) + 0.5) * 0.5);
            s = s + twoPi / sides;
        }
        t = t + twoPi / rings;
    }
}

TEST(KnotTube, SweepGivesTheSameBitsAsASinePerVertex)
{
    // Sides within the table and past it, with radii of the mesh scene's swings.
    const struct {
        int sides, rings;
        double a, b, r;
    } cases[] = {
        {20, 100, 6.3, 5.0, 2.5}, {20, 100, 21.7, 1.3, 4.9}, {3, 7, 2.0, 9.0, 1.0},
        {64, 10, 12.0, 5.0, 3.0}, {80, 10, 12.0, 5.0, 3.0},
    };
    for (const auto &c : cases) {
        Mesh *mesh = newMesh(c.sides * c.rings, c.sides * c.rings, 4);
        sweepTube(mesh, c.sides, c.rings, c.a, c.b, c.r);
        std::vector<float> vertices(3 * c.sides * c.rings), grey(c.sides * c.rings);
        sweepWithSinesPerVertex(vertices.data(), grey.data(), c.sides, c.rings, c.a, c.b, c.r);
        // Stops the test on a wrong count, as the loop below indexes grey by vertexCount.
        ASSERT_EQ(mesh->vertexCount, c.sides * c.rings);
        EXPECT_EQ(memcmp(mesh->vertices, vertices.data(), vertices.size() * sizeof(float)), 0) << c.sides;
        // Differences are counted so that a mismatch gives one failure per case, not one per
        // channel of each vertex.
        int greyDiffering = 0;
        for (int k = 0; k < mesh->vertexCount; k++)
            for (int ch = 0; ch < 3; ch++)
                greyDiffering += memcmp(&mesh->faceColors[3 * k + ch], &grey[k], sizeof(float)) != 0;
        EXPECT_EQ(greyDiffering, 0) << c.sides;
    }
}
