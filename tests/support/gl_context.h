// Test support: a current offscreen GL context with the demo's fixed state, and the made data files.
#pragma once

const int testWidth = 640;
const int testHeight = 480;

// Makes the process's one offscreen context current (640 x 480) with the demo's fixed GL state.
// Fails the calling test when no context can be had.
void useOffscreenContext();
// Changes into the build tree, whose data/ holds the files made by glim-data (read them with loadImageFiles).
void useMadeData();
// Sets the demo clock to ms and draws one frame of the timeline.
void renderAt(int ms);
// Renders every frame from fromMs to toMs (inclusive) in steps of stepMs.
void renderSpan(int fromMs, int toMs, int stepMs);
// Checks the GL state that must hold between any two calls of the timeline; the description names the call.
void expectStateContract(const char *where, bool depthTestOn = true);
// Checks the blend function left behind; the description names the call.
void expectBlendFunction(int source, int destination, const char *where);
// True when the modelview matrix is the identity.
bool modelviewIsIdentity();
