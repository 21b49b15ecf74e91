// The demo's shell in the browser: the same start-up as the desktop's up to the assets, then frames on the
// browser's animation loop at the demo time that the page's clock gives (the music's, when it plays).
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "shell/clock.h"
#include "shell/frame_times.h"
#include "shell/gl_state.h"
#include "timeline/timeline.h"

#include <GL/glut.h>
#include <emscripten.h>

const int firstTextureId = noImageTexture; // the catalogue's ids, 18 to 33
const int lastTextureId = 33;
const double wallToDemo = 0.985; // the desktop clock's: demo time runs at 98.5 percent of the time heard

// The demo names its textures with fixed integers and never generates them; the emulation knows only names
// it handed out, so each id of the catalogue gets its own WebGL texture under that number.
EM_JS(void, createTextureNames, (int first, int last), {
    for (var id = first; id <= last; id++) {
        var texture = GLctx.createTexture();
        texture.name = id;
        GL.textures[id] = texture;
    }
    GL.counter = Math.max(GL.counter, last + 1);
});

EM_JS(double, pageElapsedMs, (), { return Module.glimElapsedMs(); });
EM_JS(void, reportFrame, (int ms), { Module.glimFrameDrawn(ms); });
EM_JS(void, reportGlError, (int error, int ms),
      { console.error('GL error 0x' + error.toString(16) + ' in the frame at ' + ms + ' ms'); });

// Texture 18 never receives an image: on the desktop drawing with it bound shows the plain colours, but
// WebGL samples an empty texture as black, so it gets one white texel, which leaves every colour as it is.
static void makeNoImageTextureWhite()
{
    const unsigned char white[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, noImageTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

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
    reportFrame(ms);
}

static void drawLiveFrame()
{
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
}

EMSCRIPTEN_KEEPALIVE void glimReshape(int width, int height)
{
    glViewport(0, 0, width, height);
}

// Frame n of a run at fps, waited for: reading a pixel back makes the browser finish the frame, so that
// the bench times the drawing and not only the queueing of it.
EMSCRIPTEN_KEEPALIVE void glimBenchFrame(int n, double fps)
{
    drawDemoFrame(frameDemoTime(n, fps));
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

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    loadImageFiles();
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutCreateWindow("Glim sor buvet by Tobin & Selk (hit space for fullscreen)");
    setFixedGlState(640, 480);
    createTextureNames(firstTextureId, lastTextureId);
    makeNoImageTextureWhite();
    prepareAssets();
    EM_ASM(Module.glimReady());
    return 0;
}
