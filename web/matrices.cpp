// The fixed pipeline's matrix stacks: every operation multiplies the current matrix in single precision,
// the product's terms summed in order, so that the vertices come out as the desktop's GL transforms them.
#include "matrices.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

const int modelViewDepth = 32; // GL's minimum
const int projectionDepth = 2;

// clang-format off
static const float identity[16] = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1,
};
// clang-format on

static float modelViewStack[modelViewDepth][16];
static float projectionStack[projectionDepth][16];
static int modelViewTop = 0;
static int projectionTop = 0;
static GLenum matrixMode = GL_MODELVIEW;
static bool combinedStale = true;
static float combined[16];
static bool stacksReady = false;

static float *currentMatrix()
{
    if (!stacksReady) {
        memcpy(modelViewStack[0], identity, sizeof identity);
        memcpy(projectionStack[0], identity, sizeof identity);
        stacksReady = true;
    }
    combinedStale = true;
    return matrixMode == GL_PROJECTION ? projectionStack[projectionTop] : modelViewStack[modelViewTop];
}

// product = a b, column-major, each term a row of a against a column of b, summed left to right.
static void multiply(const float *a, const float *b, float *product)
{
    float result[16];
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            result[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                       a[8 + row] * b[column * 4 + 2] + a[12 + row] * b[column * 4 + 3];
    memcpy(product, result, sizeof result);
}

const float *modelView()
{
    return stacksReady ? modelViewStack[modelViewTop] : identity;
}

const float *modelViewProjection()
{
    if (combinedStale) {
        if (!stacksReady)
            currentMatrix();
        multiply(projectionStack[projectionTop], modelViewStack[modelViewTop], combined);
        combinedStale = false;
    }
    return combined;
}

extern "C" {

void glMatrixMode(GLenum mode)
{
    matrixMode = mode;
}

void glLoadIdentity()
{
    memcpy(currentMatrix(), identity, sizeof identity);
}

void glPushMatrix()
{
    float *top = currentMatrix();
    if (matrixMode == GL_PROJECTION ? projectionTop + 1 < projectionDepth
                                    : modelViewTop + 1 < modelViewDepth) {
        int &depth = matrixMode == GL_PROJECTION ? projectionTop : modelViewTop;
        depth++;
        memcpy(currentMatrix(), top, sizeof identity);
    }
}

void glPopMatrix()
{
    currentMatrix();
    int &depth = matrixMode == GL_PROJECTION ? projectionTop : modelViewTop;
    if (depth > 0)
        depth--;
}

void glMultMatrixf(const float *m)
{
    float *top = currentMatrix();
    multiply(top, m, top);
}

void glTranslatef(float x, float y, float z)
{
    // clang-format off
    const float m[16] = {
        1, 0, 0, 0,
        0, 1, 0, 0,
        0, 0, 1, 0,
        x, y, z, 1,
    };
    // clang-format on
    glMultMatrixf(m);
}

// GL keeps its matrices in single precision: the arguments are narrowed first.
void glTranslated(double x, double y, double z)
{
    glTranslatef((float)x, (float)y, (float)z);
}

void glScalef(float x, float y, float z)
{
    // clang-format off
    const float m[16] = {
        x, 0, 0, 0,
        0, y, 0, 0,
        0, 0, z, 0,
        0, 0, 0, 1,
    };
    // clang-format on
    glMultMatrixf(m);
}

// The rotation of GL's equations about the normalised axis, the sine and cosine taken in double on the
// radians and narrowed. About a coordinate axis the matrix is written directly, its other terms exactly 0
// and 1; an axis too short to normalise leaves the matrix as it is.
void glRotatef(float angle, float x, float y, float z)
{
    float s = (float)sin(angle * M_PI / 180.0);
    float c = (float)cos(angle * M_PI / 180.0);
    float m[16];
    memcpy(m, identity, sizeof identity);
    if (x == 0 && y == 0 && z != 0) {
        m[0] = c;
        m[5] = c;
        m[1] = z < 0 ? -s : s;
        m[4] = -m[1];
    } else if (x == 0 && z == 0 && y != 0) {
        m[0] = c;
        m[10] = c;
        m[8] = y < 0 ? -s : s;
        m[2] = -m[8];
    } else if (y == 0 && z == 0 && x != 0) {
        m[5] = c;
        m[10] = c;
        m[6] = x < 0 ? -s : s;
        m[9] = -m[6];
    } else {
        float length = sqrtf(x * x + y * y + z * z);
        if (length <= 1.0e-4f)
            return;
        x /= length;
        y /= length;
        z /= length;
        float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        float xs = x * s, ys = y * s, zs = z * s, k = 1.0f - c;
        // clang-format off
        const float general[16] = {
            k * xx + c,  k * xy + zs, k * zx - ys, 0,
            k * xy - zs, k * yy + c,  k * yz + xs, 0,
            k * zx + ys, k * yz - xs, k * zz + c,  0,
            0,           0,           0,           1,
        };
        // clang-format on
        memcpy(m, general, sizeof general);
    }
    glMultMatrixf(m);
}
}
