// Test-only: the fault build's shared sources call these in place of three GL functions, so that the
// browser tests can show that their bounds catch fog off, an additive glow blended as alpha and a
// missing texture, and that the page says so when the program aborts.
#pragma once

#include <GL/gl.h>

void faultyEnable(GLenum capability);
void faultyBlendFunc(GLenum source, GLenum destination);
void faultyBindTexture(GLenum target, GLuint texture);

#define glEnable faultyEnable
#define glBlendFunc faultyBlendFunc
#define glBindTexture faultyBindTexture
