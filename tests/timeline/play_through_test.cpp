// The whole demo played once at 60 frames per second with the made data, watching that frames never
// allocate, open files or upload textures, that OpenGL reports no error, and that every frame leaves the GL
// state every call of the timeline may rely on.
#include "gl_context.h"

#include "assets/data_files.h"
#include "assets/prepare.h"
#include "frame/clock.h"
#include "timeline/phase.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <algorithm>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

// While watching, every allocation made by this program's own code, every file opened and every
// texture upload is counted. The libraries' own allocations are theirs: the GL driver allocates as it
// draws and compiles its shaders with a C++ library.
static bool watching = false;
static long allocations = 0, fileOpens = 0, textureUploads = 0;

extern "C" char __executable_start;
extern "C" char __etext;

static bool fromThisProgram(void *caller)
{
    return (char *)caller >= &__executable_start && (char *)caller < &__etext;
}

template <typename Function> static Function nextDefinition(const char *name)
{
    return (Function)dlsym(RTLD_NEXT, name);
}

static void *libraryMalloc(size_t size)
{
    static void *(*next)(size_t) = nextDefinition<void *(*)(size_t)>("malloc");
    return next(size);
}

extern "C" void *malloc(size_t size)
{
    if (watching && fromThisProgram(__builtin_return_address(0)))
        allocations++;
    return libraryMalloc(size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    static void *(*next)(void *, size_t) = nextDefinition<void *(*)(void *, size_t)>("realloc");
    if (watching && fromThisProgram(__builtin_return_address(0)))
        allocations++;
    return next(pointer, size);
}

// The address sanitizer keeps its own operator new and delete, with checks of their pairing that a
// replacement of only some of their forms would upset; there the plain build's count stands for them.
#ifndef __SANITIZE_ADDRESS__
void *operator new(size_t size)
{
    if (watching && fromThisProgram(__builtin_return_address(0)))
        allocations++;
    void *pointer = libraryMalloc(size ? size : 1); // not through malloc above, which would count it again
    if (!pointer)
        throw std::bad_alloc();
    return pointer;
}

// The library's operator new[] and delete[] come here; the blocks go back to free, where they came from.
static void libraryFree(void *pointer)
{
    static void (*next)(void *) = nextDefinition<void (*)(void *)>("free");
    next(pointer);
}

void operator delete(void *pointer) noexcept
{
    libraryFree(pointer);
}

void operator delete(void *pointer, size_t) noexcept
{
    libraryFree(pointer);
}
#endif

extern "C" FILE *fopen(const char *path, const char *mode)
{
    static FILE *(*next)(const char *, const char *) =
        nextDefinition<FILE *(*)(const char *, const char *)>("fopen");
    if (watching)
        fileOpens++;
    return next(path, mode);
}

extern "C" int open(const char *path, int flags, ...)
{
    static int (*next)(const char *, int, ...) = nextDefinition<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (watching)
        fileOpens++;
    return next(path, flags, mode);
}

extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void *pixels)
{
    static void (*next)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *) =
        nextDefinition<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *)>(
            "glTexImage2D");
    if (watching)
        textureUploads++;
    next(target, level, internalFormat, width, height, border, format, type, pixels);
}

extern "C" void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void *pixels)
{
    static void (*next)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *) =
        nextDefinition<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *)>(
            "glTexSubImage2D");
    if (watching)
        textureUploads++;
    next(target, level, x, y, width, height, format, type, pixels);
}

TEST(Watch, CountsWhatItWatchesAndForwardsIt)
{
    useOffscreenContext();
    useMadeData();
    watching = true;
    void *(*volatile allocate)(size_t) = malloc;
    char *block = (char *)allocate(64);
    block[63] = 1;
    int *number = new int(4);
    FILE *file = fopen("data/font.raw", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(fgetc(file), EOF);
    int descriptor = open("data/slider1.raw", O_RDONLY);
    EXPECT_GE(descriptor, 0);
    unsigned char grey[4] = {1, 2, 3, 4};
    glBindTexture(GL_TEXTURE_2D, 40);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    watching = false;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
#ifdef __SANITIZE_ADDRESS__
    EXPECT_GE(allocations, 1);
#else
    EXPECT_GE(allocations, 2);
#endif
    EXPECT_GE(fileOpens, 2);
    EXPECT_EQ(textureUploads, 2);
    fclose(file);
    close(descriptor);
    delete number;
    free(block);
}

// After every frame the GL state is the one every call of the timeline may rely on, and the title,
// drawn last, leaves its blend function and colour.
static void expectFrameLeavesContract(int t)
{
    char where[32];
    snprintf(where, sizeof where, "frame at %d ms", t);
    expectStateContract(where);
    expectBlendFunction(GL_SRC_ALPHA, GL_ONE, where);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 28) << where;
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f) << where;
    EXPECT_FLOAT_EQ(colour[3], (float)(sin(demoPhase) * 0.25 + 0.5)) << where;
}

// The frames of a display a little faster than 60 Hz, so that the steps fall on every millisecond's
// phase in turn, and every bound of a window or a scene's own step hit exactly and one either side.
static std::vector<int> playThroughTimes()
{
    const int lastMs = 190000;
    const int bounds[] = {4000,   20000,  24000,  25000,  30000,  34000,  37000,  39000,  52000,  53000,
                          53400,  53800,  54000,  54200,  56000,  68000,  68400,  73000,  74000,  75000,
                          76000,  90000,  92000,  94000,  98000,  117000, 118000, 119000, 120000, 121000,
                          138000, 140000, 141000, 142000, 148000, 151000, 160000, 162000, 170000, 181000};
    std::vector<int> times;
    for (int n = 0;; n++) {
        int t = (int)(n * 1000.0 / 60 * 0.985);
        if (t > lastMs)
            break;
        times.push_back(t);
    }
    for (int b : bounds)
        for (int t : {b - 1, b, b + 1})
            times.push_back(t);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

TEST(PlayThrough, WholeDemoAtSixtyFramesPerSecond)
{
    useOffscreenContext();
    useMadeData();
    loadImageFiles();
    prepareAssets();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    std::vector<int> times = playThroughTimes();
    watching = true;
    for (int t : times) {
        renderAt(t);
        GLenum error = glGetError();
        watching = false;
        if (error != GL_NO_ERROR)
            FAIL() << "GL error " << error << " at " << t << " ms";
        expectFrameLeavesContract(t);
        if (::testing::Test::HasFailure())
            return;
        watching = true;
    }
    watching = false;
    EXPECT_GT(times.size(), 11000u);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(fileOpens, 0);
    EXPECT_EQ(textureUploads, 0);
}
