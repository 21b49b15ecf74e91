// The music's set-up of the library's environment: its defaults, and a user's own values left alone.
#include "desktop/music_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

struct EnvironmentDefault {
    const char *name;
    const char *value;
};

const EnvironmentDefault defaults[] = {
    {"MM_FRAGSIZE", "16"},        // libmikmod's fragment size
    {"PULSE_LATENCY_MSEC", "80"}, // the output latency asked of PulseAudio
};

// What the values do is seen where they act: the latency PulseAudio then gives the music's stream, and when
// the music is heard, by the end-to-end sync check on a real server; MM_FRAGSIZE is read only by libmikmod's
// OSS driver, which needs a /dev/dsp that the test machines lack, so here only the value given can be seen.
TEST(Music, SetsTheLibrariesEnvironment)
{
    for (const EnvironmentDefault &d : defaults)
        unsetenv(d.name);
    startMusic();
    for (const EnvironmentDefault &d : defaults) {
        ASSERT_NE(getenv(d.name), nullptr) << d.name;
        EXPECT_STREQ(getenv(d.name), d.value) << d.name;
    }
}

TEST(Music, LeavesValuesAlreadySet)
{
    for (const EnvironmentDefault &d : defaults)
        setenv(d.name, "7", 1);
    startMusic();
    for (const EnvironmentDefault &d : defaults)
        EXPECT_STREQ(getenv(d.name), "7") << d.name;
}
