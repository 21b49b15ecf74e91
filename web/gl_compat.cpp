// What the browser's GL emulation gets wrong for this demo, put right for the web build only: a colour set
// inside glBegin must come with every vertex; its gluLookAt has no effect and its gluPerspective replaces
// the matrix instead of multiplying it (these follow the reference GLU's arithmetic, the view basis in single
// precision and the projection in double, on the emulation's matrix calls); and WebGL rejects the line and
// fog hints as errors.
#include <GL/gl.h>
#include <math.h>

extern "C" {
void glimEmulatedBegin(GLenum mode);
void glimEmulatedEnd();
void glimEmulatedColor4f(float r, float g, float b, float a);
void glimEmulatedVertex3f(float x, float y, float z);
}

// The emulation stores a colour given inside glBegin with the next vertex only, and needs every vertex of
// the block to carry one: a colour set once for a face of four vertices draws garbage. So a colour given
// inside a block is kept and goes with each of the block's following vertices. Outside a block it is the
// current colour, as in GL.
static bool insideBlock = false;
static bool blockHasColour = false;
static float blockColour[4];

// The emulation stores a vertex colour as bytes, truncating; half a level up makes that a rounding, as
// the desktop's rasteriser rounds a colour into the frame buffer.
static float byteCentre(float channel)
{
    return (roundf(fminf(fmaxf(channel, 0.0f), 1.0f) * 255.0f) + 0.5f) / 255.0f;
}

extern "C" void glBegin(GLenum mode)
{
    insideBlock = true;
    blockHasColour = false;
    glimEmulatedBegin(mode);
}

extern "C" void glEnd()
{
    insideBlock = false;
    glimEmulatedEnd();
}

extern "C" void glColor4f(float r, float g, float b, float a)
{
    if (!insideBlock) {
        glimEmulatedColor4f(r, g, b, a);
        return;
    }
    blockHasColour = true;
    blockColour[0] = byteCentre(r);
    blockColour[1] = byteCentre(g);
    blockColour[2] = byteCentre(b);
    blockColour[3] = byteCentre(a);
}

extern "C" void glColor3f(float r, float g, float b)
{
    glColor4f(r, g, b, 1.0f);
}

extern "C" void glColor3fv(const float *rgb)
{
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

extern "C" void glColor4fv(const float *rgba)
{
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

extern "C" void glVertex3f(float x, float y, float z)
{
    if (blockHasColour)
        glimEmulatedColor4f(blockColour[0], blockColour[1], blockColour[2], blockColour[3]);
    glimEmulatedVertex3f(x, y, z);
}

extern "C" void glVertex3fv(const float *xyz)
{
    glVertex3f(xyz[0], xyz[1], xyz[2]);
}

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

// WebGL knows only the mipmap hint, and the demo makes no mipmaps; the hints it gives change nothing on the
// desktop's rasteriser either.
extern "C" void glHint(GLenum, GLenum) {}
