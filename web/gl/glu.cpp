// gluLookAt and gluPerspective with the reference GLU's arithmetic: the view basis in single precision and
// the projection in double, each multiplied onto the current matrix.
#include <GL/gl.h>
#include <math.h>

static void normalise(float v[3])
{
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

static void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

extern "C" void gluLookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
                          double centreZ, double upX, double upY, double upZ)
{
    float forward[3] = {(float)(centreX - eyeX), (float)(centreY - eyeY), (float)(centreZ - eyeZ)};
    float up[3] = {(float)upX, (float)upY, (float)upZ};
    float side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    // Column-major: the rows of the rotation are side, up and the reversed forward.
    // clang-format off
    const float m[16] = {
        side[0], up[0], -forward[0], 0,
        side[1], up[1], -forward[1], 0,
        side[2], up[2], -forward[2], 0,
        0,       0,     0,           1,
    };
    // clang-format on
    glMultMatrixf(m);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

extern "C" void gluPerspective(double fovY, double aspect, double zNear, double zFar)
{
    double radians = fovY / 2 * M_PI / 180;
    double depth = zFar - zNear;
    double sine = sin(radians);
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    double cotangent = cos(radians) / sine;
    // clang-format off
    const float m[16] = {
        (float)(cotangent / aspect), 0, 0, 0,
        0, (float)cotangent, 0, 0,
        0, 0, (float)(-(zFar + zNear) / depth), -1,
        0, 0, (float)(-2 * zNear * zFar / depth), 0,
    };
    // clang-format on
    glMultMatrixf(m);
}
