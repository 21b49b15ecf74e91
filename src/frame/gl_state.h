// The fixed OpenGL state every frame relies on: texturing on, the viewport and the unchanging projection.
#pragma once

void setFixedGlState(int width, int height);
