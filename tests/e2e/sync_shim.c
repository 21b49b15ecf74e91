/* Preloaded into the demo by the sync tests: logs, on the monotonic clock, the buffer swaps with the demo
   time each swapped frame shows, and the sound handed to the PulseAudio server. The demo's code is
   untouched: its demo time is read from the address the test found in the binary's symbol table, the rest
   is the library calls it makes.

   GLIM_SYNC_LOG names the log (both processes append to it), GLIM_SYNC_DEMO_TIME the link-time address of
   demoTimeMs in hexadecimal; GLIM_SYNC_SERVER_DELAY_MS, if set, holds back the opening of each stream to the
   server by that many milliseconds, as a server slow to answer does. Lines, times in seconds:
     swap TIME DEMO_MS   a swap returned: the first 100, then one per second of demo time
     write TIME BYTES    a write to the server starts, BYTES handed before it: the first, then every 100th */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct pa_simple pa_simple;
typedef void (*SwapFunction)(void *, unsigned long);
enum { loggedFirstSwaps = 100, writesPerLine = 100 };

static double now(void)
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec + time.tv_nsec * 1e-9;
}

static void logLine(const char *what, double time, long value)
{
    static int fd = -2;
    if (fd == -2) {
        const char *path = getenv("GLIM_SYNC_LOG");
        fd = path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0)
        return;
    char line[96];
    int length = snprintf(line, sizeof line, "%s %.6f %ld\n", what, time, value);
    /* one write per line, so that the two processes' lines never interleave */
    if (write(fd, line, (size_t)length) != length)
        fd = -1;
}

static int takeLoadBias(struct dl_phdr_info *info, size_t size, void *bias)
{
    (void)size;
    *(ElfW(Addr) *)bias = info->dlpi_addr; /* the first object is the program itself */
    return 1;
}

static const int *demoTime(void)
{
    static const int *address;
    static int looked;
    if (!looked) {
        looked = 1;
        const char *link = getenv("GLIM_SYNC_DEMO_TIME");
        ElfW(Addr) bias = 0;
        dl_iterate_phdr(takeLoadBias, &bias);
        if (link)
            address = (const int *)(bias + strtoul(link, NULL, 16));
    }
    return address;
}

void glXSwapBuffers(void *display, unsigned long drawable)
{
    static SwapFunction real;
    static long swaps, lastSecond;
    if (!real)
        real = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    const int *time = demoTime();
    long ms = time ? *time : -1;
    if (swaps++ < loggedFirstSwaps || ms / 1000 != lastSecond)
        logLine("swap", now(), ms);
    lastSecond = ms / 1000;
}

typedef int (*WriteFunction)(pa_simple *, const void *, size_t, int *);

int pa_simple_write(pa_simple *stream, const void *data, size_t bytes, int *error)
{
    static WriteFunction real;
    static long writes, written;
    if (!real)
        real = (WriteFunction)dlsym(RTLD_NEXT, "pa_simple_write");
    if (writes++ % writesPerLine == 0)
        logLine("write", now(), written);
    written += (long)bytes;
    return real(stream, data, bytes, error);
}

typedef pa_simple *(*NewFunction)(const char *, const char *, int, const char *, const char *, const void *,
                                  const void *, const void *, int *);

pa_simple *pa_simple_new(const char *server, const char *name, int direction, const char *device,
                         const char *streamName, const void *format, const void *map, const void *attributes,
                         int *error)
{
    static NewFunction real;
    if (!real)
        real = (NewFunction)dlsym(RTLD_NEXT, "pa_simple_new");
    const char *delay = getenv("GLIM_SYNC_SERVER_DELAY_MS");
    if (delay) {
        long ms = strtol(delay, NULL, 10);
        struct timespec wait = {ms / 1000, ms % 1000 * 1000000L};
        nanosleep(&wait, NULL);
    }
    return real(server, name, direction, device, streamName, format, map, attributes, error);
}
