// The per-frame schedule: the prologue and the fourteen time windows in their fixed order.
#pragma once

// Draws one whole frame for the current demo time.
void renderTimeline();
// What a frame at the current demo time changes of the state later frames read, with nothing drawn.
void advanceTimeline();
// Puts every value that frames carry to the next back as start-up leaves it, drawing nothing.
void resetTimeline();

// A window from start to end holds for start < t <= end - 1; neither bound instant belongs to it.
inline bool windowOpen(int t, int start, int end)
{
    return start < t && t <= end - 1;
}
// A window that opens after start and never closes.
inline bool windowAfter(int t, int start)
{
    return start < t;
}
