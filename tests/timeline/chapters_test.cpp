// The page's chapters against the timeline's schedule: a chapter begins wherever a window opens, and
// the last where the last window to close closes.
#include "timeline/chapters.h"
#include "timeline/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

TEST(Chapters, BeginAtTheDemosStartAtEachWindowsOpeningAndAtTheScheduledEnd)
{
    std::set<int> openings = {0};
    int scheduledEnd = 0;
    for (int i = 0; i < scheduleLength; i++) {
        if (schedule[i].start != sinceTheStart)
            openings.insert(schedule[i].start);
        if (schedule[i].end != neverCloses)
            scheduledEnd = std::max(scheduledEnd, schedule[i].end);
    }
    std::set<int> starts;
    for (int i = 0; i < chapterCount; i++)
        starts.insert(chapters[i].startMs);
    for (int t : openings)
        EXPECT_EQ(starts.count(t), 1u) << "a window opens at " << t << " with no chapter";
    for (int t : starts)
        EXPECT_TRUE(openings.count(t) || t == scheduledEnd) << "the chapter at " << t << " opens no window";
    EXPECT_EQ(chapters[chapterCount - 1].startMs, scheduledEnd)
        << "the end titles alone are the last chapter";
}

TEST(Chapters, ComeInOrderEachNamed)
{
    for (int i = 0; i < chapterCount; i++) {
        EXPECT_STRNE(chapters[i].name, "") << i;
        if (i > 0) {
            EXPECT_LT(chapters[i - 1].startMs, chapters[i].startMs) << chapters[i].name;
        }
    }
}
