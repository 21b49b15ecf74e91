// Test support: the WebGL side of the page renderer replaced by a log on the host, and Mesa's GL reached
// through EGL by name.
#include "host_webgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <math.h>
#include <string.h>

std::vector<HostFlush> hostFlushes;
int hostClears = 0;

void clearHostLog()
{
    hostFlushes.clear();
    hostClears = 0;
}

template <typename Record> static std::vector<Record> recordsOf(const Flush *flush, Stream stream)
{
    const Record *records = (const Record *)flush->records[stream];
    return std::vector<Record>(records, records + flush->counts[stream]);
}

extern "C" {
void glimWebglDraw(const Flush *flush)
{
    HostFlush kept;
    kept.slot = flush->slot;
    kept.unchanged = flush->unchanged;
    kept.plainCorners = recordsOf<PlainCorner>(flush, plainCornerStream);
    kept.corners = recordsOf<Corner>(flush, cornerStream);
    kept.plainLines = recordsOf<PlainLine>(flush, plainLineStream);
    kept.lines = recordsOf<Line>(flush, lineStream);
    kept.palette.assign(flush->palette, flush->palette + (size_t)flush->paletteEntries * paletteFloats);
    kept.runs.assign(flush->runs, flush->runs + flush->runCount);
    kept.viewportWidth = flush->viewportWidth;
    kept.viewportHeight = flush->viewportHeight;
    hostFlushes.push_back(kept);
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
           fetch(&gl->multMatrixf, "glMultMatrixf") && fetch(&gl->finish, "glFinish") &&
           fetch(&gl->fogi, "glFogi");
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

void clipOf(const float *m, const float *p, float clip[4])
{
    for (int row = 0; row < 4; row++)
        clip[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
}

float fogOf(const float *entry, const float *p)
{
    const float *row = entry + 16;
    return fabsf(row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3]);
}

// A vertex as the rasteriser is given it.
struct Drawn {
    float clip[4];
    float colour[4];
};

// The corners of a line's or point's quad, or false where it lies wholly behind the near plane.
static bool lineQuad(const float *entry, const float (&ends)[2][3], const uint16_t (&colours)[2][4],
                     int width, int viewportWidth, int viewportHeight, Drawn (&quad)[cornersPerQuad])
{
    float a[4], b[4];
    clipOf(entry, ends[0], a);
    clipOf(entry, ends[1], b);
    float w = (float)viewportWidth, h = (float)viewportHeight;
    float t[2] = {0, 0}; // how far each end moved towards the other
    auto colour = [&](int c, float *out) {
        int end = c == 1 || c == 2, other = !end;
        for (int i = 0; i < 4; i++) {
            float own = fromHalf(colours[end][i]);
            out[i] = own + t[end] * (fromHalf(colours[other][i]) - own);
        }
    };
    if (width == 0) {
        if (a[2] + a[3] < 0)
            return false;
        float halfX = a[3] / w, halfY = a[3] / h;
        for (int c = 0; c < cornersPerQuad; c++) {
            memcpy(quad[c].clip, a, sizeof a);
            quad[c].clip[0] += c == 1 || c == 2 ? halfX : -halfX;
            quad[c].clip[1] += c >= 2 ? halfY : -halfY;
            colour(c, quad[c].colour);
        }
        return true;
    }
    bool aBehind = a[2] + a[3] < 0, bBehind = b[2] + b[3] < 0;
    if (aBehind && bBehind)
        return false;
    auto cut = [](float *behind, const float *front, float *t) {
        float db = behind[2] + behind[3], df = front[2] + front[3];
        *t = db / (db - df);
        for (int c = 0; c < 4; c++)
            behind[c] = behind[c] + *t * (front[c] - behind[c]);
    };
    float givenA[4], givenB[4];
    memcpy(givenA, a, sizeof a);
    memcpy(givenB, b, sizeof b);
    if (aBehind)
        cut(a, givenB, &t[0]);
    if (bBehind)
        cut(b, givenA, &t[1]);
    float dx = (b[0] / b[3] - a[0] / a[3]) * w;
    float dy = (b[1] / b[3] - a[1] / a[3]) * h;
    bool xMajor = fabsf(dx) >= fabsf(dy);
    float half = (float)width / (xMajor ? h : w);
    for (int c = 0; c < cornersPerQuad; c++) {
        const float *end = c == 1 || c == 2 ? b : a;
        memcpy(quad[c].clip, end, sizeof a);
        quad[c].clip[xMajor ? 1 : 0] += (c < 2 ? -half : half) * end[3];
        colour(c, quad[c].colour);
    }
    return true;
}

// Each run's quads from its own stream, in the runs' order.
void drawFlushesWithMesa(const MesaGl &gl)
{
    auto emit = [&gl](const Drawn(&quad)[cornersPerQuad]) {
        for (int c : quadCorners) {
            const float *colour = quad[c].colour;
            gl.color4f(colour[0], colour[1], colour[2], colour[3]);
            gl.vertex4f(quad[c].clip[0], quad[c].clip[1], quad[c].clip[2], quad[c].clip[3]);
        }
    };
    auto faces = [&emit](const HostFlush &flush, const auto &corners, const Run &run) {
        for (int q = run.first; q + cornersPerQuad <= run.first + run.count; q += cornersPerQuad) {
            Drawn quad[cornersPerQuad];
            for (int c = 0; c < cornersPerQuad; c++) {
                const auto &corner = corners.at(q + c);
                clipOf(&flush.palette.at(corner.matrix * paletteFloats), corner.position, quad[c].clip);
                for (int i = 0; i < 4; i++)
                    quad[c].colour[i] = fromHalf(corner.colour[i]);
            }
            emit(quad);
        }
    };
    auto lines = [&emit](const HostFlush &flush, const auto &records, const Run &run) {
        for (int i = run.first; i < run.first + run.count; i++) {
            const auto &line = records.at(i);
            Drawn quad[cornersPerQuad];
            if (lineQuad(&flush.palette.at(line.matrix * paletteFloats), line.ends, line.colours, line.width,
                         flush.viewportWidth, flush.viewportHeight, quad))
                emit(quad);
        }
    };
    gl.begin(GL_TRIANGLES);
    for (const HostFlush &flush : hostFlushes)
        for (const Run &run : flush.runs) {
            if (run.stream == plainCornerStream)
                faces(flush, flush.plainCorners, run);
            else if (run.stream == cornerStream)
                faces(flush, flush.corners, run);
            else if (run.stream == plainLineStream)
                lines(flush, flush.plainLines, run);
            else
                lines(flush, flush.lines, run);
        }
    gl.end();
}
