// Support for the cube tests: scene state, start-up tables and feedback capture.
#include "scene_support.h"

#include "assets/prepare.h"
#include "frame/clock.h"
#include "gl_context.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

// Puts the clock, the phase, the GL state and the position tables into the condition the scenes
// expect, and decodes GL feedback into vertices. A capture is a pair: beginFeedback sets the
// buffer, mode and box view, endFeedback leaves the mode and parses the values. Both share one
// buffer and one extent, so captures cannot be nested.
static float fogTable[100];
static float tunnelTable[10];

void setSceneTime(int ms)
{
    setDemoTime(ms);
    demoPhase = (double)ms * 0.0006666666666666666;
}

void prepareSceneFrame(float clearAlpha)
{
    useOffscreenContext();
    glBindTexture(GL_TEXTURE_2D, 18);
    glEnable(GL_DEPTH_TEST);
    // A negative alpha selects the background's own; 0 is a real value and is used as given.
    glClearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2],
                 clearAlpha < 0.0f ? backgroundColor[3] : clearAlpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void fillSceneTables()
{
    for (int i = 0; i < 100; i++)
        fogTable[i] = (float)i;
    for (int i = 0; i < 10; i++)
        tunnelTable[i] = (float)i;
    fogSceneTable = fogTable;
    tunnelSceneTable = tunnelTable;
}

static std::vector<GLfloat> feedbackBuffer;
static float feedbackExtent;

void beginFeedback(float extent)
{
    useOffscreenContext();
    feedbackExtent = extent;
    // GL keeps the pointer and writes into it until the mode changes, so the buffer is sized first
    // and must not be resized during a capture.
    feedbackBuffer.assign(1 << 20, 0.0f);
    glFeedbackBuffer((GLsizei)feedbackBuffer.size(), GL_3D_COLOR, feedbackBuffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Feedback reports window coordinates; the orthographic box maps them straight back.
static FeedbackVertex readVertex(const GLfloat *p)
{
    FeedbackVertex v;
    v.x = (p[0] / testWidth * 2.0f - 1.0f) * feedbackExtent;
    v.y = (p[1] / testHeight * 2.0f - 1.0f) * feedbackExtent;
    // Depth runs away from the viewer while z runs towards it, hence the minus: with an extent of
    // 4, depth 0 gives z = 4 and depth 1 gives -4.
    v.z = -(p[2] * 2.0f - 1.0f) * feedbackExtent;
    for (int c = 0; c < 4; c++)
        v.colour[c] = p[3 + c];
    return v;
}

std::vector<FeedbackPrimitive> endFeedback()
{
    // Returns the number of values written, or a negative number on overflow, in which case the
    // loop is skipped and the list stays empty.
    GLint values = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_GE(values, 0) << "feedback buffer overflowed";
    const int vertexSize = 7; // x, y, z and RGBA
    std::vector<FeedbackPrimitive> primitives;
    for (GLint at = 0; at < values;) {
        GLint token = (GLint)feedbackBuffer[at++];
        FeedbackPrimitive primitive;
        int count = 0;
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            primitive.line = true;
            count = 2;
        } else if (token == GL_POLYGON_TOKEN) {
            primitive.line = false;
            count = (int)feedbackBuffer[at++];
        } else {
            // The length of an unknown record is not known, so parsing cannot go on past it.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        for (int i = 0; i < count; i++, at += vertexSize)
            primitive.vertices.push_back(readVertex(&feedbackBuffer[at]));
        primitives.push_back(primitive);
    }
    return primitives;
}
