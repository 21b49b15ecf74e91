// The bench. Two passes over the same frames: one with OpenGL, timed per frame around the timeline and
// glFinish, and one in a child process with no GL context, where every GL call is a no-op, so that its
// main-thread CPU time is the program's own computation per frame (plus the cost of calling the no-ops).
#include "bench.h"

#include "cpus.h"
#include "demo_frames.h"
#include "progress.h"

#include "assets/prepare.h"
#include "frame/frame_times.h"
#include "meshes/deform.h"

#include <GL/gl.h>
#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Every start and end of a time window; the sections of the timeline lie between them.
static const int sectionStarts[] = {
    0,     20000, 30000, 39000,  52000,  56000,  74000,  75000,
    90000, 92000, 98000, 118000, 119000, 138000, 140000, 181000,
};
const int sectionCount = sizeof sectionStarts / sizeof sectionStarts[0];

static int sectionOf(int ms)
{
    int s = 0;
    while (s + 1 < sectionCount && ms >= sectionStarts[s + 1])
        s++;
    return s;
}

static double secondsOf(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

struct SectionTimes {
    std::vector<double> frameMs; // wall time of the timeline and glFinish
    double threadCpuMs;          // main-thread CPU time summed over the frames, with GL
    double ownMs;                // main-thread CPU time summed over the frames, without GL
    long ownFrames;
};

// The pass without GL, in a child process: the demo's state then evolves from the first frame exactly as
// in the timed pass, and the parent's context is never touched. The sums come back through a pipe.
static bool measureOwnComputation(const CaptureOptions &options, long firstFrame, long endFrame,
                                  std::vector<SectionTimes> &sections)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(fds[0]);
        double sums[sectionCount] = {};
        long counts[sectionCount] = {};
        startDemoWithoutGl(options.dataDir);
        startProgress("bench without GL", endFrame);
        for (long n = 0; n < endFrame; n++) {
            double start = secondsOf(CLOCK_THREAD_CPUTIME_ID);
            drawFrame(n, options.fps);
            double spent = (secondsOf(CLOCK_THREAD_CPUTIME_ID) - start) * 1000;
            if (n >= firstFrame) {
                int s = sectionOf(frameDemoTime(n, options.fps));
                sums[s] += spent;
                counts[s]++;
            }
            stepProgress();
        }
        endProgress();
        bool sent = write(fds[1], sums, sizeof sums) == sizeof sums &&
                    write(fds[1], counts, sizeof counts) == sizeof counts;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    double sums[sectionCount];
    long counts[sectionCount];
    bool received = read(fds[0], sums, sizeof sums) == sizeof sums &&
                    read(fds[0], counts, sizeof counts) == sizeof counts;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    for (int s = 0; s < sectionCount; s++) {
        sections[s].ownMs = sums[s];
        sections[s].ownFrames = counts[s];
    }
    return true;
}

const int deformCalls = 200;

// The two passes the mesh scene runs on the knot tube every frame, alone: microseconds of wall time per
// call, over a run of phases as the mesh window plays them. The demo's own tube takes them, since its
// frames are over.
static double measureDeformation()
{
    Mesh *tube = knotMesh;
    double start = secondsOf(CLOCK_MONOTONIC);
    for (int i = 0; i < deformCalls; i++) {
        double p = 80 + i * 0.01;
        reshapeKnotTube(20, 100, 10 * sin(p) + 12, 4 * cos(p) + 5, 2 * sin(2 * p) + 3, tube);
        swirlMesh(tube, (float)p);
    }
    return (secondsOf(CLOCK_MONOTONIC) - start) * 1e6 / deformCalls;
}

static std::string cpuModel()
{
    FILE *file = fopen("/proc/cpuinfo", "r");
    char line[512];
    std::string model = "unknown CPU";
    while (file && fgets(line, sizeof line, file)) {
        const char *colon = strchr(line, ':');
        if (strncmp(line, "model name", 10) == 0 && colon) {
            model = colon + 2;
            model.erase(model.find_last_not_of("\n ") + 1);
            break;
        }
    }
    if (file)
        fclose(file);
    return model;
}

struct SectionFigures {
    int startMs;
    int endMs; // -1: the section never closes
    long frames;
    double minMs, medianMs, p99Ms, fps, ownMs, threadCpuMs;
};

static SectionFigures summarise(int s, SectionTimes &times)
{
    std::vector<double> &ms = times.frameMs;
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double v : ms)
        total += v;
    long n = (long)ms.size();
    // The 99th percentile is the smallest time that at least 99 percent of the frames stay within.
    long p99 = std::max(0L, (long)((n * 99 + 99) / 100) - 1);
    return SectionFigures{sectionStarts[s],
                          s + 1 < sectionCount ? sectionStarts[s + 1] : -1,
                          n,
                          ms.front(),
                          n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2,
                          ms[p99],
                          total > 0 ? n * 1000.0 / total : 0,
                          times.ownFrames ? times.ownMs / times.ownFrames : 0,
                          times.threadCpuMs / n};
}

static void printText(const CaptureOptions &options, const std::string &renderer,
                      const std::vector<SectionFigures> &figures, double deformUs)
{
    printf("glim-capture bench: %dx%d, %g frames per second, %ld CPUs, %s, %s\n", options.width,
           options.height, options.fps, usableCpus(), cpuModel().c_str(), renderer.c_str());
    printf(
        "frame: wall time of one frame (timeline and glFinish); cpu: main-thread CPU time of it;\n"
        "own: main-thread CPU time of the same frame with every GL call a no-op (the program's own work)\n");
    printf("%-15s %7s %8s %8s %8s %8s %8s %8s\n", "section (ms)", "frames", "min", "median", "p99", "fps",
           "cpu", "own");
    for (const SectionFigures &f : figures) {
        char span[32];
        if (f.endMs < 0)
            snprintf(span, sizeof span, "%d-end", f.startMs);
        else
            snprintf(span, sizeof span, "%d-%d", f.startMs, f.endMs);
        printf("%-15s %7ld %8.3f %8.3f %8.3f %8.1f %8.3f %8.3f\n", span, f.frames, f.minMs, f.medianMs,
               f.p99Ms, f.fps, f.threadCpuMs, f.ownMs);
    }
    const StartupTimes &t = demoStartup;
    printf("start-up: images read in %.3f ms, assets prepared in %.3f ms (%.3f ms together); the context "
           "took %.3f ms\n",
           t.loadMs, t.prepareMs, t.loadMs + t.prepareMs, t.contextMs);
    printf("deformation: the knot tube reshaped and swirled in %.1f us per call (%d calls)\n", deformUs,
           deformCalls);
}

// Names from the system may hold anything; quotes, backslashes and control characters are escaped.
static std::string jsonText(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        char escaped[8];
        if (c == '"' || c == '\\' || c < 0x20) {
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out;
}

static void printJson(const CaptureOptions &options, const std::string &renderer,
                      const std::vector<SectionFigures> &figures, double deformUs)
{
    printf("{\n  \"width\": %d,\n  \"height\": %d,\n  \"fps\": %g,\n  \"cpus\": %ld,\n", options.width,
           options.height, options.fps, usableCpus());
    printf("  \"cpu\": \"%s\",\n  \"renderer\": \"%s\",\n  \"sections\": [\n", jsonText(cpuModel()).c_str(),
           jsonText(renderer).c_str());
    for (size_t i = 0; i < figures.size(); i++) {
        const SectionFigures &f = figures[i];
        printf("    {\"startMs\": %d, \"endMs\": %s, \"frames\": %ld, \"minMs\": %.4f, \"medianMs\": %.4f, "
               "\"p99Ms\": %.4f, \"fps\": %.2f, \"cpuMs\": %.4f, \"ownMs\": %.4f}%s\n",
               f.startMs, f.endMs < 0 ? "null" : std::to_string(f.endMs).c_str(), f.frames, f.minMs,
               f.medianMs, f.p99Ms, f.fps, f.threadCpuMs, f.ownMs, i + 1 < figures.size() ? "," : "");
    }
    const StartupTimes &t = demoStartup;
    printf("  ],\n  \"startup\": {\"loadMs\": %.4f, \"prepareMs\": %.4f, \"contextMs\": %.4f},\n", t.loadMs,
           t.prepareMs, t.contextMs);
    printf("  \"deformation\": {\"usPerCall\": %.2f, \"calls\": %d}\n}\n", deformUs, deformCalls);
}

int runBench(const CaptureOptions &options)
{
    long firstFrame = firstFrameAt(options.fromSec, options.fps);
    long endFrame = firstFrameAt(options.toSec, options.fps);
    std::vector<SectionTimes> sections(sectionCount, SectionTimes{{}, 0, 0, 0});
    if (!measureOwnComputation(options, firstFrame, endFrame, sections)) {
        fprintf(stderr, "glim-capture: the pass without GL failed\n");
        return 1;
    }
    if (!startDemo(options.dataDir, options.width, options.height))
        return 1;
    startProgress("bench", endFrame);
    for (long n = 0; n < endFrame; n++) {
        double start = secondsOf(CLOCK_MONOTONIC);
        double cpuStart = secondsOf(CLOCK_THREAD_CPUTIME_ID);
        drawFrame(n, options.fps);
        glFinish();
        double cpu = (secondsOf(CLOCK_THREAD_CPUTIME_ID) - cpuStart) * 1000;
        double wall = (secondsOf(CLOCK_MONOTONIC) - start) * 1000;
        if (n >= firstFrame) {
            SectionTimes &section = sections[sectionOf(frameDemoTime(n, options.fps))];
            section.frameMs.push_back(wall);
            section.threadCpuMs += cpu;
        }
        stepProgress();
    }
    endProgress();
    std::vector<SectionFigures> figures;
    for (int s = 0; s < sectionCount; s++)
        if (!sections[s].frameMs.empty())
            figures.push_back(summarise(s, sections[s]));
    const GLubyte *rendererName = glGetString(GL_RENDERER);
    std::string renderer = rendererName ? (const char *)rendererName : "unknown renderer";
    double deformUs = measureDeformation();
    if (options.json)
        printJson(options, renderer, figures, deformUs);
    else
        printText(options, renderer, figures, deformUs);
    return 0;
}
