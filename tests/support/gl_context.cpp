// Test support: the offscreen context, the made data and the state contract between timeline calls.
#include "gl_context.h"

#include "assets/data_files.h"
#include "desktop/offscreen.h"
#include "frame/clock.h"
#include "frame/gl_state.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

// Sets up what the rendering tests share, drives the timeline to chosen times and checks the GL
// state left behind. The context is made on the first successful call and kept for the whole
// process, so GL state carries over from one test to the next. A context must exist before the
// functions that render or query GL are called.
void useOffscreenContext()
{
    static bool made = false;
    if (!made) {
        // A failed assertion returns before made is set, so the next caller tries again.
        ASSERT_TRUE(createOffscreenContext(testWidth, testHeight));
        setFixedGlState(testWidth, testHeight);
        made = true;
    }
}

void useMadeData()
{
    // The working directory changes for the whole process, and relative paths such as data/ depend
    // on it from here on.
    ASSERT_EQ(chdir(GLIM_BUILD_DIR), 0);
    ASSERT_EQ(access("data/font.raw", R_OK), 0) << "the build has not made data/";
}

void renderAt(int ms)
{
    setDemoTime(ms);
    renderTimeline();
}

void renderSpan(int fromMs, int toMs, int stepMs)
{
    // The last frame falls on toMs only if the steps reach it: 0 to 10 by 4 draws 0, 4 and 8.
    for (int t = fromMs; t <= toMs; t += stepMs)
        renderAt(t);
}

bool modelviewIsIdentity()
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a matrix merely close
    // to the identity fails.
    for (int i = 0; i < 16; i++)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

void expectStateContract(const char *where, bool depthTestOn)
{
    GLint mode = 0, stackDepth = 0, projectionDepth = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    EXPECT_EQ(mode, GL_MODELVIEW) << where;
    // Depth 1 is an untouched stack, so a push without its pop shows up here.
    EXPECT_EQ(stackDepth, 1) << where;
    EXPECT_EQ(projectionDepth, 1) << where;
    EXPECT_TRUE(modelviewIsIdentity()) << where;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << where;
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << where;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << where;
    if (depthTestOn) {
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << where;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << where;
}

void expectBlendFunction(int source, int destination, const char *where)
{
    GLint s = 0, d = 0;
    glGetIntegerv(GL_BLEND_SRC, &s);
    glGetIntegerv(GL_BLEND_DST, &d);
    EXPECT_EQ(s, source) << where;
    EXPECT_EQ(d, destination) << where;
}
