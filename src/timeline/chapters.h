// The demo's chapters: the scenes as the timeline opens them, named for the page's time bar.
#pragma once

struct Chapter {
    int startMs; // demo time at which it begins
    const char *name;
};

// In the order they come, from the demo's start; the last, the end titles alone, begins where the
// scheduled part ends and lasts until the demo is ended.
extern const Chapter chapters[];
extern const int chapterCount;

// A whole run as the page and the capture play it, in seconds heard: the scheduled part, then the end
// titles held until here.
const int wholeRunSeconds = 190;
