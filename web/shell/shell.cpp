// The demo's shell in the browser: the same start-up as the desktop's up to the assets, on the WebGL 2
// context the page gives, then frames on the browser's animation loop at the demo time that the page's
// clock gives (the music's, when it plays).
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "batch.h"
#include "frame/clock.h"
#include "frame/demo_rate.h"
#include "frame/frame_times.h"
#include "frame/gl_state.h"
#include "layout.h"
#include "timeline/jump.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <emscripten.h>

extern "C" {
void glimWebglStart(const int32_t *layout);
void glimWebglRelease();
int glimWebglOutput(int width, int height);
void glimWebglPresent();
}

EM_JS(double, pageElapsedMs, (), { return Module.glimElapsedMs(); });
EM_JS(int, pageHolds, (), { return Module.glimHolds() ? 1 : 0; });
EM_JS(void, reportFrame, (int ms), { Module.glimFrameDrawn(ms); });
EM_JS(void, reportGlError, (int error, int ms),
      { console.error('GL error 0x' + error.toString(16) + ' in the frame at ' + ms + ' ms'); });

// The frame's alpha drives the cube tree's glow, but the page would show through wherever it is below 1:
// the desktop's window shows the colours alone, so the alpha is set to 1 before the browser composites.
static void makeOpaque()
{
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

static void drawDemoFrame(int ms)
{
    setDemoTime(ms);
    renderTimeline();
    makeOpaque();
    endFrameBatches();
    glimWebglPresent();
    reportFrame(ms);
}

// A paused run holds the frame the page drew last: the animation loop draws nothing until it goes on.
static void drawLiveFrame()
{
    if (pageHolds())
        return;
    drawDemoFrame((int)(pageElapsedMs() * wallToDemo));
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void glimStart()
{
    emscripten_set_main_loop(drawLiveFrame, 0, 0);
}

EMSCRIPTEN_KEEPALIVE void glimStop()
{
    emscripten_cancel_main_loop();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glimWebglPresent();
}

// Every WebGL object of this program deleted, before a fresh program takes over the page's context.
EMSCRIPTEN_KEEPALIVE void glimRelease()
{
    emscripten_cancel_main_loop();
    glimWebglRelease();
}

// The state a steady run at fps leaves after the frames before frame, set without drawing them: the next
// frame drawn is that run's frame, wherever the demo was before.
EMSCRIPTEN_KEEPALIVE void glimJump(int frame, double fps)
{
    jumpTimeline(frame, fps);
}

// The page places the scenes and the moments of its address in the time heard by the same factor.
EMSCRIPTEN_KEEPALIVE double glimWallToDemo()
{
    return wallToDemo;
}

// Frames of width by height, drawn at the scale the WebGL side chose for them (twice each side when it
// supersamples), their lines as wide as the frame's height / 480 of the pixels drawn: 1 at 640x480.
EMSCRIPTEN_KEEPALIVE void glimReshape(int width, int height)
{
    int scale = glimWebglOutput(width, height);
    glViewport(0, 0, width * scale, height * scale);
    glLineWidth((float)(height * scale) / 480.0f);
}

// Frame n of a run at fps, for the bench, which times it on the main thread and then waits for it with
// glimFinishFrame: reading a pixel back makes the browser finish the frame.
EMSCRIPTEN_KEEPALIVE void glimBenchFrame(int n, double fps)
{
    drawDemoFrame(frameDemoTime(n, fps));
}

EMSCRIPTEN_KEEPALIVE void glimFinishFrame()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// Frames first to last of a run at fps frames per second of wall time, as the capture tool draws them,
// each checked for GL errors.
EMSCRIPTEN_KEEPALIVE void glimDrawFrames(int first, int last, double fps)
{
    for (int n = first; n <= last; n++) {
        int ms = frameDemoTime(n, fps);
        drawDemoFrame(ms);
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
            reportGlError((int)error, ms);
    }
}
}

int main()
{
    glimWebglStart(rendererLayout);
    loadImageFiles();
    setFixedGlState(640, 480);
    prepareAssets();
    EM_ASM(Module.glimReady());
    return 0;
}
