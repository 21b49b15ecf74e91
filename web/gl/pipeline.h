// The fixed pipeline's switches and parameters as the demo sets them, and the drawing state they make.
#pragma once

#include "layout.h"

// The state a primitive is drawn in; opaque says that every vertex of it has alpha 1, texture is the
// texture it is drawn with (0 none, else its unit plus 1) and fogging whether it is fogged.
DrawState effectiveDrawState(bool opaque, int texture, bool fogging);
// The texture that primitives are drawn with now: 0 for none, else its texture unit plus 1.
int currentTexture();
