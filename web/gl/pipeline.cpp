// The fixed pipeline's switches and parameters (enables, blend function, textures, fog, clear values, the
// viewport), kept in the renderer's state and turned into the drawing state of each primitive. Clears,
// read-backs and texture uploads go to the WebGL side at once, after the vertices gathered so far.
#include "pipeline.h"
#include "batch.h"
#include "context.h"

#include <GL/gl.h>

extern "C" {
void glimWebglClear(int colour, int depth, float red, float green, float blue, float alpha);
void glimWebglColourMask(int red, int green, int blue, int alpha);
void glimWebglViewport(int x, int y, int width, int height);
void glimWebglTexture(int unit, int width, int height, const void *pixels);
void glimWebglReadPixels(int x, int y, int width, int height, void *pixels);
int glimWebglError();
}

// Under GL's rules a texture without an image, or whose filter needs mipmaps it lacks, is incomplete,
// and texturing with it bound acts as if it were off: so the primitives drawn with texture 18 bound show
// their own colours.
static bool textureComplete(GLuint id)
{
    if (id >= (GLuint)textureIdCount)
        return false;
    const TextureSlot &slot = renderer.textures[id];
    return slot.hasImage && slot.filterSet && !slot.mipmapped;
}

int currentTexture()
{
    return renderer.texturing && textureComplete(renderer.boundTexture)
               ? renderer.textures[renderer.boundTexture].unit + 1
               : 0;
}

DrawState effectiveDrawState(bool opaque, int texture, bool fogging)
{
    DrawState state = {};
    state.depthTest = renderer.depthTesting;
    state.texture = texture;
    // Blending a fragment of alpha 1 by (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), or any fragment by (ONE, ZERO),
    // gives exactly the pixel and alpha that no blending gives: such primitives share the opaque ones' runs.
    bool sameAsOpaque = (renderer.blendSource == GL_ONE && renderer.blendDestination == GL_ZERO) ||
                        (opaque && texture == 0 && renderer.blendSource == GL_SRC_ALPHA &&
                         renderer.blendDestination == GL_ONE_MINUS_SRC_ALPHA);
    if (renderer.blending && !sameAsOpaque) {
        state.blendSource = (int)renderer.blendSource;
        state.blendDestination = (int)renderer.blendDestination;
    }
    if (fogging) {
        state.fogMode = (int)renderer.fogMode;
        state.fogDensity = renderer.fogDensity;
        state.fogStart = renderer.fogStart;
        state.fogEnd = renderer.fogEnd;
        for (int c = 0; c < 3; c++)
            state.fogColour[c] = renderer.fogColour[c];
    }
    return state;
}

static bool *capability(GLenum cap)
{
    switch (cap) {
    case GL_BLEND:
        return &renderer.blending;
    case GL_DEPTH_TEST:
        return &renderer.depthTesting;
    case GL_TEXTURE_2D:
        return &renderer.texturing;
    case GL_FOG:
        return &renderer.fogging;
    default:
        return nullptr;
    }
}

extern "C" {

// Line smoothing is never switched on by the demo; what it enables beyond these four has no effect here.
void glEnable(GLenum cap)
{
    if (!outsideBlock())
        return;
    if (bool *flag = capability(cap))
        *flag = true;
}

void glDisable(GLenum cap)
{
    if (!outsideBlock())
        return;
    if (bool *flag = capability(cap))
        *flag = false;
}

void glBlendFunc(GLenum source, GLenum destination)
{
    if (!outsideBlock())
        return;
    renderer.blendSource = source;
    renderer.blendDestination = destination;
}

void glBindTexture(GLenum, GLuint texture)
{
    if (!outsideBlock())
        return;
    renderer.boundTexture = texture;
}

void glTexParameteri(GLenum, GLenum name, GLint value)
{
    if (!outsideBlock())
        return;
    if (name != GL_TEXTURE_MIN_FILTER || renderer.boundTexture >= (GLuint)textureIdCount)
        return;
    TextureSlot &slot = renderer.textures[renderer.boundTexture];
    slot.filterSet = true;
    slot.mipmapped = value != GL_LINEAR && value != GL_NEAREST;
}

// One RGBA level of bytes per texture, linear-filtered, as the demo makes them all.
void glTexImage2D(GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum format,
                  GLenum type, const void *pixels)
{
    if (!outsideBlock())
        return;
    if (level != 0 || format != GL_RGBA || type != GL_UNSIGNED_BYTE || renderer.boundTexture == 0 ||
        renderer.boundTexture >= (GLuint)textureIdCount) {
        recordError(GL_INVALID_OPERATION);
        return;
    }
    TextureSlot &slot = renderer.textures[renderer.boundTexture];
    if (!slot.hasImage) {
        if (renderer.unitsGiven == textureUnitCount) {
            recordError(GL_OUT_OF_MEMORY);
            return;
        }
        slot.unit = renderer.unitsGiven++;
    }
    flushBatches();
    glimWebglTexture(slot.unit, width, height, pixels);
    slot.hasImage = true;
}

// A width that is not positive is refused, as GL refuses it; the lines are widened as the vertices come.
void glLineWidth(GLfloat width)
{
    if (!outsideBlock())
        return;
    if (!(width > 0)) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    renderer.lineWidth = width;
}

// A fog mode other than GL's three is refused, as GL refuses it.
void glFogi(GLenum name, GLint value)
{
    if (!outsideBlock())
        return;
    if (name != GL_FOG_MODE)
        return;
    if (value != GL_LINEAR && value != GL_EXP && value != GL_EXP2) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    renderer.fogMode = (GLenum)value;
}

void glFogf(GLenum name, GLfloat value)
{
    if (!outsideBlock())
        return;
    if (name == GL_FOG_DENSITY)
        renderer.fogDensity = value;
    else if (name == GL_FOG_START)
        renderer.fogStart = value;
    else if (name == GL_FOG_END)
        renderer.fogEnd = value;
}

void glFogfv(GLenum name, const GLfloat *values)
{
    if (!outsideBlock())
        return;
    if (name == GL_FOG_COLOR) {
        for (int c = 0; c < 4; c++)
            renderer.fogColour[c] = clamped(values[c]);
    } else {
        glFogf(name, values[0]);
    }
}

// The hints the demo gives change nothing on the desktop's rasteriser either.
void glHint(GLenum, GLenum) {}

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (!outsideBlock())
        return;
    renderer.clearColour[0] = clamped(red);
    renderer.clearColour[1] = clamped(green);
    renderer.clearColour[2] = clamped(blue);
    renderer.clearColour[3] = clamped(alpha);
}

void glClear(GLbitfield mask)
{
    if (!outsideBlock())
        return;
    flushBatches();
    glimWebglClear((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0,
                   renderer.clearColour[0], renderer.clearColour[1], renderer.clearColour[2],
                   renderer.clearColour[3]);
}

void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    if (!outsideBlock())
        return;
    flushBatches();
    glimWebglColourMask(red, green, blue, alpha);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!outsideBlock())
        return;
    flushBatches();
    renderer.viewport[0] = x;
    renderer.viewport[1] = y;
    renderer.viewport[2] = width;
    renderer.viewport[3] = height;
    glimWebglViewport(x, y, width, height);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels)
{
    if (!outsideBlock())
        return;
    if (format != GL_RGBA || type != GL_UNSIGNED_BYTE) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    flushBatches();
    glimWebglReadPixels(x, y, width, height, pixels);
}

// The renderer's own first error, else WebGL's.
GLenum glGetError()
{
    GLenum error = renderer.error;
    renderer.error = GL_NO_ERROR;
    int webglError = glimWebglError();
    return error != GL_NO_ERROR ? error : (GLenum)webglError;
}
}
