// Frames finished and written off the drawing thread: a few threads shrink each drawn frame to its size
// and hand it to the write function, in the frames' order where the output is a stream.
#pragma once

#include <functional>
#include <vector>

// write gets the frame's index and its RGB pixels, top row first; false stops the writing.
using FrameWrite = std::function<bool(long index, const std::vector<unsigned char> &rgb)>;

// Starts threads that finish frames of width x height; with inOrder, write sees the frames one at a time
// in the order of their indexes (which must then count up from firstIndex).
void startFrameWriters(int threads, bool inOrder, long firstIndex, int width, int height, FrameWrite write);
// Hands over a drawn frame (as readDrawnPixels gives it), waiting while too many are queued; false once
// a write has failed. The vector comes back empty or with a spent frame's storage to reuse.
bool queueDrawnFrame(long index, std::vector<unsigned char> &drawn);
// The same with a frame already finished (RGB at the frame's size, top row first): only written.
bool queueFinishedFrame(long index, std::vector<unsigned char> &rgb);
// Waits for every queued frame; true when every one was written.
bool finishFrameWriters();
