// The fixed pipeline's matrix stacks: every operation multiplies the current matrix in single precision,
// the product's terms summed in order, and the projection times the modelview is formed as the desktop's
// GL forms it, once for each matrix the vertices are drawn with: the vertex shader applies it.
#include "matrices.h"
#include "batch.h"
#include "context.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

// clang-format off
static const float identity[16] = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1,
};
// clang-format on

static MatrixStack &currentStack()
{
    return renderer.matrixMode == GL_PROJECTION ? renderer.projection : renderer.modelView;
}

// The top of the current stack, about to be changed: its palette entry goes, and every entry of the
// modelview stack when the projection changes.
static float *currentMatrix()
{
    renderer.combinedStale = true;
    MatrixStack &stack = currentStack();
    if (&stack == &renderer.modelView)
        stack.entryFlushes[stack.top] = 0;
    else
        memset(renderer.modelView.entryFlushes, 0, sizeof renderer.modelView.entryFlushes);
    return stack.matrices[stack.top];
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

static const float *modelView()
{
    return renderer.modelView.matrices[renderer.modelView.top];
}

// The projection times the modelview matrix, recomputed only after either has changed.
static const float *modelViewProjection()
{
    if (renderer.combinedStale) {
        multiply(renderer.projection.matrices[renderer.projection.top], modelView(), renderer.combined);
        renderer.combinedStale = false;
    }
    return renderer.combined;
}

int currentPaletteEntry()
{
    MatrixStack &stack = renderer.modelView;
    int top = stack.top;
    if (stack.entryFlushes[top] != paletteFlush()) {
        int entry = addPaletteEntry(modelViewProjection(), modelView());
        if (entry < 0)
            return -1;
        stack.entries[top] = entry;
        stack.entryFlushes[top] = paletteFlush();
    }
    return stack.entries[top];
}

extern "C" {

// Of GL's three stacks the demo uses two; the texture matrix is not kept.
void glMatrixMode(GLenum mode)
{
    if (!outsideBlock())
        return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    renderer.matrixMode = mode;
}

void glLoadIdentity()
{
    if (!outsideBlock())
        return;
    memcpy(currentMatrix(), identity, sizeof identity);
}

// A push onto a full stack or a pop of its last matrix changes nothing and says so, as GL does.
void glPushMatrix()
{
    if (!outsideBlock())
        return;
    MatrixStack &stack = currentStack();
    if (stack.top + 1 == matrixStackDepth) {
        recordError(GL_STACK_OVERFLOW);
        return;
    }
    memcpy(stack.matrices[stack.top + 1], stack.matrices[stack.top], sizeof identity);
    stack.entries[stack.top + 1] = stack.entries[stack.top];
    stack.entryFlushes[stack.top + 1] = stack.entryFlushes[stack.top];
    stack.top++;
}

void glPopMatrix()
{
    if (!outsideBlock())
        return;
    MatrixStack &stack = currentStack();
    if (stack.top == 0) {
        recordError(GL_STACK_UNDERFLOW);
        return;
    }
    stack.top--;
    renderer.combinedStale = true;
    if (&stack == &renderer.projection)
        memset(renderer.modelView.entryFlushes, 0, sizeof renderer.modelView.entryFlushes);
}

void glMultMatrixf(const float *m)
{
    if (!outsideBlock())
        return;
    float *top = currentMatrix();
    multiply(top, m, top);
}

void glTranslatef(float x, float y, float z)
{
    if (!outsideBlock())
        return;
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
    if (!outsideBlock())
        return;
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
    if (!outsideBlock())
        return;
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
