// The data-file loader: the report and exit status for a missing file, short files, and files longer
// than their buffer, which must never be written past.
#include "assets/data_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// A temporary directory of test files, removed with everything in it at the end of the test.
class DataFiles : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/glim-data-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        if (DIR *listing = opendir(dir.c_str())) {
            while (dirent *entry = readdir(listing))
                if (entry->d_name[0] != '.')
                    remove((dir + "/" + entry->d_name).c_str());
            closedir(listing);
        }
        rmdir(dir.c_str());
    }

    // Writes size bytes of a pattern that differs from byte to byte and is never 0.
    std::string writeFile(const char *name, long size)
    {
        std::string path = dir + "/" + name;
        FILE *file = fopen(path.c_str(), "wb");
        for (long i = 0; i < size; i++)
            fputc(patternByte(i), file);
        fclose(file);
        return path;
    }

    static unsigned char patternByte(long i)
    {
        return (unsigned char)(1 + (i * 7 + i / 251) % 255);
    }
};

struct Outcome {
    std::string output;
    int status;
};

// Runs loadDataFile in a child process with its standard output on a pipe.
Outcome loadInChild(const char *path, const std::string &workingDir)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        if (chdir(workingDir.c_str()) != 0)
            _exit(3);
        static unsigned char buffer[64];
        loadDataFile(path, buffer, sizeof buffer);
        fflush(stdout);
        _exit(0); // the file was there after all
    }
    close(fds[1]);
    Outcome outcome = {"", -1};
    char chunk[256];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
        outcome.output.append(chunk, got);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace

TEST_F(DataFiles, MissingFileIsReportedOnStandardOutputWithStatusOne)
{
    std::string absent = dir + "/absent.raw";
    const char *paths[] = {"data/font.raw", "data/slider5.raw", absent.c_str()};
    for (const char *path : paths) {
        Outcome outcome = loadInChild(path, dir);
        EXPECT_EQ(outcome.output, std::string("Data file ") + path + " not found\n");
        EXPECT_EQ(outcome.status, 1) << path;
    }
}

TEST_F(DataFiles, ReadsAtMostTheBufferAndLeavesTheRestAlone)
{
    const long capacity = sliderImageSize * sliderImageSize;
    const long guardBytes = 64;
    const unsigned char guard = 0xa5;
    const long sizes[] = {0, 1, 1000, capacity - 1, capacity, capacity + 1, 3 * capacity + 17};
    for (long size : sizes) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        std::string path = writeFile(("file" + std::to_string(size) + ".raw").c_str(), size);
        long expected = size < capacity ? size : capacity;

        // A buffer of exactly the capacity on the heap, where the address sanitizer sees any overrun.
        std::vector<unsigned char> exact(capacity, 0);
        loadDataFile(path.c_str(), exact.data(), capacity);
        for (long i = 0; i < capacity; i++)
            ASSERT_EQ(exact[i], i < expected ? patternByte(i) : 0) << "byte " << i;

        // Guard bytes after the buffer stay untouched in any build.
        std::vector<unsigned char> guarded(capacity + guardBytes, guard);
        loadDataFile(path.c_str(), guarded.data(), capacity);
        for (long i = 0; i < expected; i++)
            ASSERT_EQ(guarded[i], patternByte(i)) << "byte " << i;
        for (long i = expected; i < capacity + guardBytes; i++)
            ASSERT_EQ(guarded[i], guard) << "byte " << i;
    }
}

TEST_F(DataFiles, FillTheDemosBuffers)
{
    std::string font = writeFile("font.raw", sizeof fontPixels);
    std::string shortSprite = writeFile("slider2.raw", 100);
    loadDataFile(font.c_str(), fontPixels, sizeof fontPixels);
    loadDataFile(shortSprite.c_str(), sliderPixels[1], sizeof sliderPixels[1]);
    for (long i = 0; i < (long)sizeof fontPixels; i++)
        ASSERT_EQ(fontPixels[i], patternByte(i)) << "byte " << i;
    for (long i = 0; i < (long)sizeof sliderPixels[1]; i++)
        ASSERT_EQ(sliderPixels[1][i], i < 100 ? patternByte(i) : 0) << "byte " << i;
    // The neighbouring buffers are untouched.
    for (int s = 0; s < sliderImageCount; s++)
        for (long i = 0; s != 1 && i < (long)sizeof sliderPixels[s]; i++)
            ASSERT_EQ(sliderPixels[s][i], 0) << "sprite " << s << " byte " << i;
}
