// The fixed pipeline's switches and parameters (enables, blend function, textures, fog, clear values, the
// viewport), kept here and turned into the drawing state of each primitive. Clears, read-backs and texture
// uploads go to the WebGL side at once, after the vertices gathered so far.
#include "pipeline.h"

#include <GL/gl.h>

extern "C" {
void glimWebglClear(int colour, int depth, float red, float green, float blue, float alpha);
void glimWebglColourMask(int red, int green, int blue, int alpha);
void glimWebglViewport(int x, int y, int width, int height);
void glimWebglTexture(int unit, int width, int height, const void *pixels);
void glimWebglReadPixels(int x, int y, int width, int height, void *pixels);
int glimWebglError();
}

const int textureIdCount = 64;   // the catalogue's ids are 18 to 33; 0 is the default texture
const int textureUnitCount = 16; // WebGL 2's minimum for the fragment shader: the catalogue has 15 images

static bool blending = false, depthTesting = false, texturing = false, fogging = false;
static GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
static GLuint boundTexture = 0;
static bool textureHasImage[textureIdCount];
static bool textureMipmapped[textureIdCount]; // GL's default minifying filter needs mipmaps
static bool textureFilterSet[textureIdCount];
static int textureUnit[textureIdCount]; // given with the first image
static int unitsGiven = 0;
static GLenum fogMode = GL_EXP;
static float fogDensity = 1, fogStart = 0, fogEnd = 1, fogColour[4] = {0, 0, 0, 0};
static float clearColour[4] = {0, 0, 0, 0};
static int viewport[4] = {0, 0, 640, 480};
static GLenum firstError = GL_NO_ERROR;

static void recordError(GLenum error)
{
    if (firstError == GL_NO_ERROR)
        firstError = error;
}

static float clamped(float value)
{
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// Under GL's rules a texture without an image, or whose filter needs mipmaps it lacks, is incomplete,
// and texturing with it bound acts as if it were off: so the primitives drawn with texture 18 bound show
// their own colours.
static bool textureComplete(GLuint id)
{
    if (id >= (GLuint)textureIdCount || !textureHasImage[id])
        return false;
    return textureFilterSet[id] && !textureMipmapped[id];
}

int currentTexture()
{
    return texturing && textureComplete(boundTexture) ? textureUnit[boundTexture] + 1 : 0;
}

DrawState effectiveDrawState(bool opaque, int texture)
{
    DrawState state = {};
    state.depthTest = depthTesting;
    state.texture = texture;
    // Blending a fragment of alpha 1 by (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), or any fragment by (ONE, ZERO),
    // gives exactly the pixel and alpha that no blending gives: such primitives share the opaque ones' runs.
    bool sameAsOpaque =
        (blendSource == GL_ONE && blendDestination == GL_ZERO) ||
        (opaque && texture == 0 && blendSource == GL_SRC_ALPHA && blendDestination == GL_ONE_MINUS_SRC_ALPHA);
    if (blending && !sameAsOpaque) {
        state.blendSource = (int)blendSource;
        state.blendDestination = (int)blendDestination;
    }
    if (fogging) {
        state.fogMode = (int)fogMode;
        state.fogDensity = fogDensity;
        state.fogStart = fogStart;
        state.fogEnd = fogEnd;
        for (int c = 0; c < 3; c++)
            state.fogColour[c] = fogColour[c];
    }
    return state;
}

bool fogEnabled()
{
    return fogging;
}

void viewportSize(float *width, float *height)
{
    *width = (float)viewport[2];
    *height = (float)viewport[3];
}

static bool *capability(GLenum cap)
{
    switch (cap) {
    case GL_BLEND:
        return &blending;
    case GL_DEPTH_TEST:
        return &depthTesting;
    case GL_TEXTURE_2D:
        return &texturing;
    case GL_FOG:
        return &fogging;
    default:
        return nullptr;
    }
}

extern "C" {

// Line smoothing is never switched on by the demo; what it enables beyond these four has no effect here.
void glEnable(GLenum cap)
{
    if (bool *flag = capability(cap))
        *flag = true;
}

void glDisable(GLenum cap)
{
    if (bool *flag = capability(cap))
        *flag = false;
}

void glBlendFunc(GLenum source, GLenum destination)
{
    blendSource = source;
    blendDestination = destination;
}

void glBindTexture(GLenum, GLuint texture)
{
    boundTexture = texture;
}

void glTexParameteri(GLenum, GLenum name, GLint value)
{
    if (name != GL_TEXTURE_MIN_FILTER || boundTexture >= (GLuint)textureIdCount)
        return;
    textureFilterSet[boundTexture] = true;
    textureMipmapped[boundTexture] = value != GL_LINEAR && value != GL_NEAREST;
}

// One RGBA level of bytes per texture, linear-filtered, as the demo makes them all.
void glTexImage2D(GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum format,
                  GLenum type, const void *pixels)
{
    if (level != 0 || format != GL_RGBA || type != GL_UNSIGNED_BYTE || boundTexture == 0 ||
        boundTexture >= (GLuint)textureIdCount) {
        recordError(GL_INVALID_OPERATION);
        return;
    }
    if (!textureHasImage[boundTexture]) {
        if (unitsGiven == textureUnitCount) {
            recordError(GL_OUT_OF_MEMORY);
            return;
        }
        textureUnit[boundTexture] = unitsGiven++;
    }
    flushBatches();
    glimWebglTexture(textureUnit[boundTexture], width, height, pixels);
    textureHasImage[boundTexture] = true;
}

void glFogi(GLenum name, GLint value)
{
    if (name == GL_FOG_MODE)
        fogMode = (GLenum)value;
}

void glFogf(GLenum name, GLfloat value)
{
    if (name == GL_FOG_DENSITY)
        fogDensity = value;
    else if (name == GL_FOG_START)
        fogStart = value;
    else if (name == GL_FOG_END)
        fogEnd = value;
}

void glFogfv(GLenum name, const GLfloat *values)
{
    if (name == GL_FOG_COLOR) {
        for (int c = 0; c < 4; c++)
            fogColour[c] = clamped(values[c]);
    } else {
        glFogf(name, values[0]);
    }
}

// The hints the demo gives change nothing on the desktop's rasteriser either.
void glHint(GLenum, GLenum) {}

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    clearColour[0] = clamped(red);
    clearColour[1] = clamped(green);
    clearColour[2] = clamped(blue);
    clearColour[3] = clamped(alpha);
}

void glClear(GLbitfield mask)
{
    flushBatches();
    glimWebglClear((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0, clearColour[0],
                   clearColour[1], clearColour[2], clearColour[3]);
}

void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    flushBatches();
    glimWebglColourMask(red, green, blue, alpha);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    flushBatches();
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    glimWebglViewport(x, y, width, height);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels)
{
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
    GLenum error = firstError;
    firstError = GL_NO_ERROR;
    int webglError = glimWebglError();
    return error != GL_NO_ERROR ? error : (GLenum)webglError;
}
}
