// Test support: the WebGL side of the page renderer replaced by a log on the host, and Mesa's GL reached
// through EGL by name.
#include "host_webgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <math.h>

std::vector<Flush> hostFlushes;
int hostClears = 0;

void clearHostLog()
{
    hostFlushes.clear();
    hostClears = 0;
}

extern "C" {
void glimWebglDraw(const Vertex *vertices, int vertexCount, const PlainVertex *plainVertices,
                   int plainVertexCount, const Run *runs, int runCount)
{
    hostFlushes.push_back(Flush{std::vector<Vertex>(vertices, vertices + vertexCount),
                                std::vector<PlainVertex>(plainVertices, plainVertices + plainVertexCount),
                                std::vector<Run>(runs, runs + runCount)});
}

void glimWebglClear(int, int, float, float, float, float)
{
    hostClears++;
}

void glimWebglColourMask(int, int, int, int) {}
void glimWebglViewport(int, int, int, int) {}
void glimWebglTexture(int, int, int, const void *) {}
void glimWebglReadPixels(int, int, int, int, void *) {}

int glimWebglError()
{
    return 0;
}
}

template <typename Function> static bool fetch(Function *function, const char *name)
{
    *function = (Function)eglGetProcAddress(name);
    return *function != nullptr;
}

bool openMesa(int width, int height, MesaGl *gl)
{
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    // clang-format off
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_SAMPLES, 0,
        EGL_NONE,
    };
    // clang-format on
    EGLConfig config;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1)
        return false;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context))
        return false;
    return fetch(&gl->clearColor, "glClearColor") && fetch(&gl->clear, "glClear") &&
           fetch(&gl->viewport, "glViewport") && fetch(&gl->lineWidth, "glLineWidth") &&
           fetch(&gl->begin, "glBegin") && fetch(&gl->end, "glEnd") && fetch(&gl->vertex3f, "glVertex3f") &&
           fetch(&gl->vertex4f, "glVertex4f") && fetch(&gl->color4f, "glColor4f") &&
           fetch(&gl->readPixels, "glReadPixels") && fetch(&gl->getError, "glGetError") &&
           fetch(&gl->matrixMode, "glMatrixMode") && fetch(&gl->pushMatrix, "glPushMatrix") &&
           fetch(&gl->popMatrix, "glPopMatrix") && fetch(&gl->loadIdentity, "glLoadIdentity") &&
           fetch(&gl->finish, "glFinish") && fetch(&gl->fogi, "glFogi");
}

std::vector<uint8_t> mesaPixels(const MesaGl &gl, int width, int height)
{
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// A half float of [0, 1] as the float it stands for.
static float fromHalf(uint16_t half)
{
    int exponent = (half >> 10) & 0x1f, mantissa = half & 0x3ff;
    return exponent ? ldexpf(1.0f + mantissa / 1024.0f, exponent - 15) : ldexpf(mantissa / 1024.0f, -14);
}

// Each run's quads from its own stream, in the runs' order.
void drawFlushesWithMesa(const MesaGl &gl)
{
    auto corner = [&gl](const float *clip, const uint16_t *colour) {
        gl.color4f(fromHalf(colour[0]), fromHalf(colour[1]), fromHalf(colour[2]), fromHalf(colour[3]));
        gl.vertex4f(clip[0], clip[1], clip[2], clip[3]);
    };
    gl.begin(GL_TRIANGLES);
    for (const Flush &flush : hostFlushes)
        for (const Run &run : flush.runs)
            for (int quad = run.first; quad + verticesPerQuad <= run.first + run.count;
                 quad += verticesPerQuad)
                for (int c : quadCorners) {
                    if (plainRun(run.state))
                        corner(flush.plainVertices.at(quad + c).clip,
                               flush.plainVertices.at(quad + c).colour);
                    else
                        corner(flush.vertices.at(quad + c).clip, flush.vertices.at(quad + c).colour);
                }
    gl.end();
}
