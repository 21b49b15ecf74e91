// The fixed OpenGL state, set once after the context exists.
#include "frame/gl_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

void setFixedGlState(int width, int height)
{
    // Texturing is the only capability enabled here; depth test and blending belong to the drawing code.
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Aspect 1 whatever the window shape, so the picture stretches with it; the near plane is the
    // single-precision 0.1 widened.
    gluPerspective(45.0, 1.0, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
