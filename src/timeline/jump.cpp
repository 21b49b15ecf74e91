// The jump: the state back to start-up, then each earlier frame's updates replayed with nothing drawn.
// A frame's updates cost a few hundred float operations, so even an hour of frames replays in
// milliseconds, and the result is the drawn run's to the bit: the same operations in the same order.
#include "timeline/jump.h"

#include "frame/clock.h"
#include "frame/frame_times.h"
#include "timeline/timeline.h"

void jumpTimeline(long frame, double fps)
{
    resetTimeline();
    setDemoTime(0);
    for (long n = 0; n < frame; n++) {
        setDemoTime(frameDemoTime(n, fps));
        advanceTimeline();
    }
}
