// The chapters' table, by the schedule's own bounds.
#include "timeline/chapters.h"

#include "timeline/windows.h"

const int demoStartMs = 0;

// clang-format off
const Chapter chapters[] = {
    {demoStartMs,        "sprite rows and title"},
    {creditsStartMs,     "credits"},
    {cubesStartMs,       "cube grid"},
    {fogCubesStartMs,    "fog column"},
    {cubeTreeStartMs,    "cube tree"},
    {sliderRows2StartMs, "sprite rows"},
    {greetingsStartMs,   "greetings"},
    {meshStartMs,        "mesh scene"},
    {flyThroughStartMs,  "fly-through"},
    {flyThroughEndMs,    "tunnel"},
    {tunnelEndMs,        "end titles"},
};
// clang-format on
const int chapterCount = sizeof chapters / sizeof chapters[0];
