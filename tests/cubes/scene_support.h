// Support for the cube tests: the state the timeline hands a scene, the start-up tables, and
// vertices caught through GL feedback.
#pragma once

#include <vector>

// Sets the clock and the phase for a demo time, as the clock and the timeline's prologue do.
void setSceneTime(int ms);
// The state a scene finds in the timeline: offscreen context current, texture 18 bound, depth test on,
// the frame cleared to the background colour (with the given alpha) and depth cleared.
void prepareSceneFrame(float clearAlpha = -1.0f);
// Points fogSceneTable and tunnelSceneTable at tables filled as the start-up does (entry i = i).
void fillSceneTables();

struct FeedbackVertex {
    float x, y, z;
    float colour[4];
};
struct FeedbackPrimitive {
    bool line; // a line segment, else a polygon
    std::vector<FeedbackVertex> vertices;
};

// Runs draw with an orthographic view of the box -extent to extent on every axis (the modelview at
// identity) in feedback mode, and returns the primitives in model coordinates.
template <typename Draw> std::vector<FeedbackPrimitive> captureFeedback(float extent, Draw draw);

void beginFeedback(float extent);
std::vector<FeedbackPrimitive> endFeedback();

template <typename Draw> std::vector<FeedbackPrimitive> captureFeedback(float extent, Draw draw)
{
    beginFeedback(extent);
    draw();
    return endFeedback();
}
