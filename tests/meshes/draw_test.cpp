// Flat drawing through the real OpenGL, watched in feedback mode: which faces arrive, in which colours.
#include "gl_context.h"
#include "meshes/generators.h"
#include "meshes/mesh.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <vector>

struct FedVertex {
    float x, y, z;
    float r, g, b, a;
};

struct FedPolygon {
    std::vector<FedVertex> corners;
};

// Draws the mesh in feedback mode, placed 60 units in front of the eye, and returns what OpenGL made of it.
static std::vector<FedPolygon> feedMesh(const Mesh *mesh, int *otherTokens)
{
    static std::vector<float> buffer(1 << 20);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glPushMatrix();
    glTranslatef(0, 0, -60);
    drawMeshFlat(mesh);
    glPopMatrix();
    int used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflowed";

    std::vector<FedPolygon> polygons;
    *otherTokens = 0;
    for (int i = 0; i < used;) {
        int token = (int)buffer[i++];
        if (token != GL_POLYGON_TOKEN) {
            (*otherTokens)++;
            break;
        }
        int n = (int)buffer[i++];
        FedPolygon polygon;
        for (int c = 0; c < n; c++, i += 7)
            polygon.corners.push_back({buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3], buffer[i + 4],
                                       buffer[i + 5], buffer[i + 6]});
        polygons.push_back(polygon);
    }
    return polygons;
}

// Where a vertex lands in the window under the same placement as feedMesh.
static void project(const float *v, double *wx, double *wy)
{
    double modelview[16], projection[16], wz;
    GLint viewport[4];
    glPushMatrix();
    glTranslatef(0, 0, -60);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(v[0], v[1], v[2], modelview, projection, viewport, wx, wy, &wz);
}

TEST(DrawMeshFlat, TetrahedronSendsFourTrianglesInTheirFaceColours)
{
    useOffscreenContext();
    Mesh *tetra = createTetrahedron(5.0f, 0, 0, 0);
    int otherTokens = 0;
    std::vector<FedPolygon> polygons = feedMesh(tetra, &otherTokens);
    EXPECT_EQ(otherTokens, 0);
    ASSERT_EQ(polygons.size(), 4u);
    for (int f = 0; f < 4; f++) {
        ASSERT_EQ(polygons[f].corners.size(), 3u) << f;
        for (int c = 0; c < 3; c++) {
            const FedVertex &fed = polygons[f].corners[c];
            EXPECT_NEAR(fed.r, tetra->faceColors[3 * f + 0], 1e-6) << f << " " << c;
            EXPECT_NEAR(fed.g, tetra->faceColors[3 * f + 1], 1e-6) << f << " " << c;
            EXPECT_NEAR(fed.b, tetra->faceColors[3 * f + 2], 1e-6) << f << " " << c;
            EXPECT_FLOAT_EQ(fed.a, 1.0f);
            // The corners come in the stored order of the face.
            double wx, wy;
            project(&tetra->vertices[3 * tetra->faceIndices[3 * f + c]], &wx, &wy);
            EXPECT_NEAR(fed.x, wx, 0.01) << f << " " << c;
            EXPECT_NEAR(fed.y, wy, 0.01) << f << " " << c;
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(DrawMeshFlat, KnotTubeDrawsExactlyItsFaceCount)
{
    useOffscreenContext();
    for (int faceCount : {2000, 37, 0}) {
        Mesh *tube = createKnotTube(20, 100, 6.3, 5.0, 2.5);
        tube->faceCount = faceCount;
        // The room past faceCount must never be read: poison it with indices far out of range.
        for (int k = faceCount * 4; k < 4 * 2000; k++)
            tube->faceIndices[k] = 1 << 28;
        int otherTokens = 0;
        std::vector<FedPolygon> polygons = feedMesh(tube, &otherTokens);
        EXPECT_EQ(otherTokens, 0);
        // OpenGL may hand a quad back as one polygon of four corners or as two triangles.
        int corners = 0;
        for (const FedPolygon &polygon : polygons)
            corners += (int)polygon.corners.size();
        bool quads = polygons.size() == (size_t)faceCount && corners == 4 * faceCount;
        bool triangles = polygons.size() == (size_t)(2 * faceCount) && corners == 6 * faceCount;
        EXPECT_TRUE(quads || triangles) << faceCount << ": " << polygons.size() << " polygons";
        // Every polygon is in the colour of its face, in face order.
        size_t perFace = faceCount ? polygons.size() / faceCount : 1;
        for (size_t p = 0; p < polygons.size(); p++) {
            float grey = tube->faceColors[3 * (p / perFace)];
            for (const FedVertex &fed : polygons[p].corners)
                EXPECT_NEAR(fed.r, grey > 1 ? 1 : grey, 1e-6) << faceCount << " polygon " << p;
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << faceCount;
    }
}

TEST(DrawMeshFlat, FaceSizeOtherThanThreeOrFourDrawsNothing)
{
    useOffscreenContext();
    // A pentagon mesh with sound data: it would draw if any primitive were opened for it.
    Mesh *pentagon = newMesh(5, 1, 5);
    for (int k = 0; k < 5; k++) {
        pentagon->vertices[3 * k + 0] = (float)(k % 2);
        pentagon->vertices[3 * k + 1] = (float)(k / 2);
        pentagon->vertices[3 * k + 2] = 0;
        pentagon->faceIndices[k] = k;
    }
    for (int c = 0; c < 3; c++)
        pentagon->faceColors[c] = 0.5f;
    glColor3f(0.25f, 0.5f, 0.75f);
    int otherTokens = 0;
    std::vector<FedPolygon> polygons = feedMesh(pentagon, &otherTokens);
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(otherTokens, 0);
    // No primitive is left open (a query inside one would raise an error) and no colour was sent.
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
}
