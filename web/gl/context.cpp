// The renderer's one state record and its reset to GL's initial values.
#include "context.h"

#include <GL/gl.h>
#include <string.h>

RendererState renderer;

// clang-format off
static const float identity[16] = {
    1, 0, 0, 0,
    0, 1, 0, 0,
    0, 0, 1, 0,
    0, 0, 0, 1,
};
// clang-format on

static const uint16_t halfOne = 0x3c00;

void resetRenderer()
{
    memset(&renderer, 0, sizeof renderer);
    RendererState &s = renderer;
    s.blendSource = GL_ONE;
    s.blendDestination = GL_ZERO;
    s.fogMode = GL_EXP;
    s.fogDensity = 1;
    s.fogEnd = 1;
    s.viewport[2] = 640;
    s.viewport[3] = 480;
    s.lineWidth = 1;
    s.error = GL_NO_ERROR;
    for (uint16_t &channel : s.colour)
        channel = halfOne;
    s.colourOpaque = true;
    memcpy(s.modelView.matrices[0], identity, sizeof identity);
    memcpy(s.projection.matrices[0], identity, sizeof identity);
    s.matrixMode = GL_MODELVIEW;
    s.combinedStale = true;
    s.blockMode = noBlock;
    s.blockOpaque = true;
}

// The record starts in GL's initial state before any call reaches it.
[[maybe_unused]] static const bool resetAtStart = (resetRenderer(), true);

void recordError(uint32_t error)
{
    if (renderer.error == GL_NO_ERROR)
        renderer.error = error;
}

bool outsideBlock()
{
    if (renderer.blockMode == noBlock)
        return true;
    recordError(GL_INVALID_OPERATION);
    return false;
}

float clamped(float value)
{
    return value < 0 ? 0 : value > 1 ? 1 : value;
}
