// The per-frame schedule: the prologue and the fourteen time windows in their fixed order.
#pragma once

// Draws one whole frame for the current demo time.
void renderTimeline();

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
