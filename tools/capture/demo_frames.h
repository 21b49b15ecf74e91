// The demo set up in an offscreen context and drawn frame by frame, each frame read back top row first.
#pragma once

#include <string>
#include <vector>

// The data directory when none is named: ./data when there is one, else data/ beside the program (as a
// build makes it), else the data installed for it (PREFIX/share/glim-sor-buvet/data for
// PREFIX/bin/glim-capture), else ./data for the message.
std::string defaultDataDir();
// A message in error when dir lacks one of the six images (the module may be missing: then silence).
bool checkDataDir(const std::string &dir, std::string &error);
// A frame of another shape than 4:3 gets the picture stretched to it (true) or the 4:3 picture between
// black bars (false, the default); set before startDemo.
void stretchPictureToFrame(bool stretch);
// A picture drawn larger than the demo's gets its text and slider images made at the drawn size (true, the
// default) or the data files' own, enlarged as a full-screen window shows them (false); set before startDemo.
void makeImagesAtDrawnSize(bool atSize);
// Reads the six images from dir, makes a context for a width x height frame with the demo's fixed state
// and prepares every asset; false with a message on standard error when no context can be had. At any
// picture size but 640 x 480 the picture is drawn at twice the size, with lines to match, and shrunk when
// read back.
bool startDemo(const std::string &dataDir, int width, int height);
// The same with the picture drawn at scale times its size (1: as the demo's window draws it).
bool startDemoDrawnLarger(const std::string &dataDir, int width, int height, int scale);
// How long the last startDemo took, step by step, in milliseconds of wall time.
struct StartupTimes {
    double loadMs;    // reading the six images
    double contextMs; // making the context and setting the fixed GL state
    double prepareMs; // prepareAssets: tables, meshes and textures
};
extern StartupTimes demoStartup;
// Draws frame n of a capture at fps frames per second of wall time.
void drawFrame(long n, double fps);
// Reads the frame back as RGB, top row first, into pixels (width x height x 3 bytes, the frame's size).
void readFrameRgb(int width, int height, std::vector<unsigned char> &pixels);
// The same in two steps: the drawn pixels as OpenGL gives them, on the drawing thread, then on any
// thread the frame made of them.
void readDrawnPixels(int width, int height, std::vector<unsigned char> &drawn);
void finishDrawnPixels(const std::vector<unsigned char> &drawn, int width, int height,
                       std::vector<unsigned char> &rgb);
// The same start-up with no GL context at all: every GL call then goes to the dispatcher's no-op entry,
// so that frames cost only the program's own computation. Used by the bench, in a process of its own.
void startDemoWithoutGl(const std::string &dataDir);
