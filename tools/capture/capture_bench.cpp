// The capture bench. Every capture runs as this program in a child process, timed by wall clock, with the
// machine's load read before and after, since other work on the machine slows it as much as any change.
#include "capture_bench.h"

#include "cpus.h"
#include "frame/frame_times.h"
#include "timeline/chapters.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

const char *const wholeFrom = "0"; // the whole demo
const std::string wholeTo = std::to_string(wholeRunSeconds);
const double wholeSeconds = wholeRunSeconds;
// Without a range of its own, the one-against-several comparison takes the cube grid, the heaviest
// stretch to draw.
const double defaultRangeFrom = 40, defaultRangeTo = 50;

// One row of the table. The loop probes and deletes args.back(), so nothing may follow the output
// path. A budget above 0 also marks a run of the whole demo, which changes its frame count and
// leaves its speed-up blank.
struct BenchRun {
    const char *what;
    std::vector<std::string> args; // after the data directory; the output name last
    bool parallel;
    double budgetSeconds; // 0: none
};

// The monotonic clock keeps a reset of the system time in mid-run out of the difference.
static double nowSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

static std::string loadAverage()
{
    char text[64] = "";
    FILE *file = fopen("/proc/loadavg", "r");
    if (file && !fgets(text, sizeof text, file))
        text[0] = '\0';
    if (file)
        fclose(file);
    std::string load(text);
    // Cuts at the third space: "0.52 0.58 0.59 1/467 1234" becomes "0.52 0.58 0.59". An empty text
    // has no space to find and comes back empty.
    size_t third = load.find(' ', load.find(' ', load.find(' ') + 1) + 1);
    return third == std::string::npos ? load : load.substr(0, third);
}

static std::string selfPath()
{
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, length) : "glim-capture";
}

// Runs one capture with its output thrown away; the wall time, or -1 when it failed.
static double timeCapture(const std::string &self, const std::string &dataDir,
                          const std::vector<std::string> &args)
{
    std::vector<std::string> all = {self, "--data", dataDir};
    all.insert(all.end(), args.begin(), args.end());
    // execv takes pointers to writable text ended by a null. They point into the strings of all,
    // which must not grow or change from here on.
    std::vector<char *> argv;
    for (std::string &arg : all)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    fflush(nullptr);
    double start = nowSeconds();
    pid_t child = fork();
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached when execv fails; the nonzero status makes the parent return -1.
        _exit(127);
    }
    int status = 0;
    // The test of child comes first, since waitpid given the -1 of a failed fork would wait for
    // any child.
    bool ran =
        child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran ? nowSeconds() - start : -1;
}

// What ffprobe sees in the whole demo's video: its frames and duration, the sound's, and the bit rates.
static std::string probeVideo(const std::string &path)
{
    // Packets are counted without decoding the video. If ffprobe is missing, its shell's error is
    // discarded and the row simply has no details under it.
    std::string command = "ffprobe -v error -count_packets -show_entries stream=codec_name,nb_read_packets,"
                          "duration,bit_rate -of compact=p=0:nk=0 '" +
                          path + "' 2>/dev/null";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe)) {
        out += "    ";
        out += line;
    }
    if (pipe)
        pclose(pipe);
    return out;
}

static void removeTree(const std::string &path)
{
    pid_t child = fork();
    if (child == 0) {
        // No shell takes part, so the path needs no quoting.
        execl("/bin/rm", "rm", "-rf", "--", path.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
}

int runCaptureBench(const CaptureOptions &options)
{
    const char *tmp = getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/glim-capture-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so scratch then holds the real name for the paths built
    // from it.
    if (!mkdtemp(&scratch[0])) {
        fprintf(stderr, "glim-capture: cannot make a scratch directory in %s\n", scratch.c_str());
        return 2;
    }
    std::string jobs = std::to_string(options.jobs);
    // A span of exactly 0 to 190 s counts as none chosen, even if it was typed in.
    bool wholeRange = options.fromSec == 0 && options.toSec == wholeSeconds;
    double fromSec = wholeRange ? defaultRangeFrom : options.fromSec;
    double toSec = wholeRange ? defaultRangeTo : options.toSec;
    char from[32], to[32];
    snprintf(from, sizeof from, "%g", fromSec);
    snprintf(to, sizeof to, "%g", toSec);
    long rangeFrames = firstFrameAt(toSec, 60) - firstFrameAt(fromSec, 60);
    long wholeFrames = firstFrameAt(wholeSeconds, 60);
    std::string png = scratch + "/frames", mp4 = scratch + "/video.mp4";
    // The range against itself in one process and in several, then the whole demo for the sites.
    std::vector<BenchRun> runs = {
        {"PNG 1440x1080, one process", {"--size", "1440x1080", "--from", from, "--to", to, png}, false, 0},
        {"PNG 1440x1080, --jobs",
         {"--size", "1440x1080", "--from", from, "--to", to, "--jobs", jobs, png},
         true,
         0},
        {"MP4 1080p60, one process", {"--video", "1080", "--from", from, "--to", to, mp4}, false, 0},
        {"MP4 1080p60, --jobs",
         {"--video", "1080", "--from", from, "--to", to, "--jobs", jobs, mp4},
         true,
         0},
        {"whole demo MP4 1080p60, --jobs",
         {"--video", "1080", "--from", wholeFrom, "--to", wholeTo, "--jobs", jobs, mp4},
         true,
         wholeSeconds},
        {"whole demo MP4 2160p60, --jobs",
         {"--video", "2160", "--from", wholeFrom, "--to", wholeTo, "--jobs", jobs, mp4},
         true,
         3 * wholeSeconds},
    };
    std::string self = selfPath();
    printf("glim-capture capture bench: %ld CPUs, --jobs %s, range %s-%s s (%ld frames at 60 fps), the whole "
           "demo %ld frames\n",
           usableCpus(), jobs.c_str(), from, to, rangeFrames, wholeFrames);
    printf("%-34s %9s %8s %9s %9s %-16s\n", "capture", "wall (s)", "fps", "speed-up", "budget",
           "load before");
    // The wall time of the latest one-process run, so each such run must stand before the --jobs
    // run it is compared with.
    double single = 0;
    int status = 0;
    for (const BenchRun &run : runs) {
        std::string load = loadAverage();
        double wall = timeCapture(self, options.dataDir, run.args);
        // The probe has to come before the removal below, which also clears the way for the next
        // run under the same name.
        std::string probe = run.budgetSeconds > 0 && wall >= 0 ? probeVideo(run.args.back()) : "";
        removeTree(run.args.back());
        if (wall < 0) {
            printf("%-34s failed\n", run.what);
            status = 1;
            continue;
        }
        bool whole = run.budgetSeconds > 0;
        long frames = whole ? wholeFrames : rangeFrames;
        char speedUp[16] = "", budget[16] = "";
        // With 40 s in one process and 12.5 s in several, this prints 3.20x.
        if (run.parallel && !whole && single > 0)
            snprintf(speedUp, sizeof speedUp, "%.2fx", single / wall);
        if (!run.parallel)
            single = wall;
        // The budget is shown for comparison; exceeding it leaves the exit status alone.
        if (whole)
            snprintf(budget, sizeof budget, "%.0f s", run.budgetSeconds);
        printf("%-34s %9.1f %8.1f %9s %9s %-16s\n%s", run.what, wall, frames / wall, speedUp, budget,
               load.c_str(), probe.c_str());
        fflush(stdout);
    }
    // For children, ru_maxrss is the peak of the largest single process waited for, in kilobytes,
    // and not the sum of those running side by side.
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    printf("load average after: %s; the largest process took %.0f MB\n", loadAverage().c_str(),
           usage.ru_maxrss / 1024.0);
    removeTree(scratch);
    return status;
}
