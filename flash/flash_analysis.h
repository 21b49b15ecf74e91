// The flash analyser: frames in order, the seconds whose windows swing more often than the limit allows,
// by either reading.
#pragma once

#include <vector>

// A second of the frames in which some window swung more often than allowed within one second, by the
// project's reading (swings) or by the stricter one (runs).
struct FlashSecond {
    int second;           // counted from the run's start time
    int swings;           // the most swings any window made within one second ending in it
    int windowX, windowY; // that window's corner, in eighths of the screen
    int runs;             // the most runs any window made within one second ending in it
    int runWindowX, runWindowY;
    double flashingShare; // share of the pixels that swung more often than allowed in that second
    double edgeShare;     // share of the pixels that did too only because edges moved over them
};

// Starts an analysis of width x height frames at fps frames per second, the first at startSeconds.
void startFlashAnalysis(int width, int height, double fps, double startSeconds);
// Takes the next frame, RGB, top row first.
void analyseFrame(const unsigned char *rgb);
// Ends the analysis: the seconds over the threshold, in order.
std::vector<FlashSecond> finishFlashAnalysis();
