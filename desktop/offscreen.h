// A current OpenGL context without any window or X server: EGL on Mesa's surfaceless platform.
#pragma once

// Makes a width x height pbuffer context (RGBA8, 24-bit depth, compatibility profile) current.
// Returns false with a message on standard error when no such context can be had.
bool createOffscreenContext(int width, int height);
void destroyOffscreenContext();
