// The fixed pipeline's matrix stacks, kept in single precision as the desktop's GL keeps them.
#pragma once

// The projection times the modelview matrix, column-major, recomputed only after either has changed.
const float *modelViewProjection();
const float *modelView();
