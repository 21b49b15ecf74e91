// The mesh scene: the writhing knot tube with a hundred tetrahedra wheeling about it, seen by a circling eye.
#include "meshes/mesh_scene.h"

#include "assets/prepare.h"
#include "meshes/deform.h"
#include "meshes/mesh.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

static const int tubeSides = 20; // the counts knotMesh was created with
static const int tubeRings = 100;
static const int tetraCopies = 100;
static const double copySpacing = 0.6283185307179586; // a tenth of a turn between neighbouring copies

void sceneMesh(float cameraOffset, double tubeScale)
{
    double p = demoPhase;
    glLoadIdentity();

    double pathRadius = 10 * sin(p) + 12;
    double coilRadius = 4 * cos(p) + 5;
    double tubeRadius = (2 * sin(2 * p) + 3) * tubeScale;
    reshapeKnotTube(tubeSides, tubeRings, pathRadius, coilRadius, tubeRadius, knotMesh);
    swirlMesh(knotMesh, (float)p);

    glPushMatrix();
    // The eye circles the z axis at height 20, once every 6 pi units of phase.
    float d = cameraOffset + 40.0f;
    gluLookAt(d * sin(p * 0.3333333333333333), d * cos(p * 0.3333333333333333), 20, 0, 0, 0, 0, 1, 0);

    // Each copy spins about its own (1, 1, 1) axis and its place swings about the one through the origin.
    for (int i = 0; i < tetraCopies; i++) {
        float a = (float)((i - 10 * p) * 18);
        glPushMatrix();
        glRotatef(a, 1, 1, 1);
        glPushMatrix();
        glTranslatef((float)(12 * sin(i * copySpacing)), (float)(12 * cos(i * copySpacing)),
                     (float)(12 * sin(i * copySpacing)));
        glRotatef(a, 1, 1, 1);
        drawMeshFlat(tetraMesh);
        glPopMatrix();
        glPopMatrix();
    }

    drawMeshFlat(knotMesh);
    glPopMatrix();
}
