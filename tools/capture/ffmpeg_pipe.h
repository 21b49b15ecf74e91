// A video made by ffmpeg from raw frames piped to it, muxed with a WAV sound track.
#pragma once

#include <string>
#include <vector>

// The full path of an executable found on the PATH, or "" when there is none.
std::string findOnPath(const char *program);
// Starts ffmpeg (found at ffmpegPath) writing writePath in the container that the name videoPath asks
// for, from raw RGB frames of width x height at fps on its standard input and the sound track in wavPath.
bool openVideoPipe(const std::string &ffmpegPath, const std::string &videoPath, const std::string &writePath,
                   const std::string &wavPath, int width, int height, double fps);
// Sends one frame (RGB, top row first); false once ffmpeg has stopped reading.
bool writeVideoFrame(const std::vector<unsigned char> &rgb);
// Closes the pipe and waits for ffmpeg; true when it finished the file.
bool closeVideoPipe();
