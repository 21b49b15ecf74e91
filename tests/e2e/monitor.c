/* What the sound server plays, for the sync tests: records a sink's monitor with the time each block
   arrives, and finds in the recording a reference mix of the same music, so that the time its first sample
   went out is known on the monotonic clock the sync shim logs the picture on.

     monitor record SOURCE RAW TIMES   records SOURCE (16-bit stereo at 22050 Hz) to RAW until ended by a
                                       signal; TIMES gets a line per block of 5 ms: when the recording's
                                       first frame was mixed, by that block's arrival
     monitor align RAW TIMES REF.WAV   prints "TIME SCORE": when the reference's first frame was mixed,
                                       and how well the recording matches it there (normalised
                                       cross-correlation, 1 for the same waveform)

   A block arrives once the server has mixed it, later when the server sends several at once or the machine
   is busy: by the earliest arrival among the blocks of the music's first 400 ms, the time the recording's
   first frame would have been mixed tells when the server mixed the music. Only blocks after the music's
   start count: when a stream joins, PulseAudio mixes again what it had mixed ahead of its clock, and the
   recording loses what it had of that (40 ms when the sink runs 100 ms ahead), so earlier blocks would
   place the music too early. libpulse-simple is opened at run time, so that no development files are
   needed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum {
    rate = 22050,
    channels = 2,
    frameBytes = 4,
    blockFrames = 110,    /* 5 ms */
    sampleS16le = 3,      /* PA_SAMPLE_S16LE */
    streamRecord = 2,     /* PA_STREAM_RECORD */
    onsetLevel = 64,      /* a sample above this, of 32768, is sound: before the music the sink mixes zeros */
    searchFrames = 2205,  /* 100 ms either way of where the onsets put the music */
    windowFrames = 22050, /* the first second of the music is compared */
    clockFrames = 8820    /* the arrivals of the music's first 400 ms time it */
};

typedef struct {
    int format;
    uint32_t rate;
    uint8_t channels;
} SampleFormat; /* pa_sample_spec */

typedef struct {
    uint32_t maxLength, targetLength, prebuffer, minimumRequest, fragmentSize;
} BufferAttributes; /* pa_buffer_attr */

typedef void *(*NewFunction)(const char *, const char *, int, const char *, const char *,
                             const SampleFormat *, const void *, const BufferAttributes *, int *);
typedef int (*ReadFunction)(void *, void *, size_t, int *);

static double now(void)
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec + time.tv_nsec * 1e-9;
}

static int record(const char *source, const char *rawPath, const char *timesPath)
{
    void *library = dlopen("libpulse-simple.so.0", RTLD_NOW);
    NewFunction openStream = library ? (NewFunction)dlsym(library, "pa_simple_new") : NULL;
    ReadFunction readStream = library ? (ReadFunction)dlsym(library, "pa_simple_read") : NULL;
    if (!openStream || !readStream) {
        fprintf(stderr, "monitor: no libpulse-simple\n");
        return 1;
    }
    SampleFormat format = {sampleS16le, rate, channels};
    BufferAttributes attributes = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1,
                                   blockFrames * frameBytes};
    int error = 0;
    void *stream = openStream(NULL, "glim sync test", streamRecord, source, "monitor", &format, NULL,
                              &attributes, &error);
    if (!stream) {
        fprintf(stderr, "monitor: cannot record %s (error %d)\n", source, error);
        return 1;
    }
    int raw = creat(rawPath, 0644);
    FILE *times = fopen(timesPath, "w");
    if (raw < 0 || !times) {
        fprintf(stderr, "monitor: cannot write %s or %s\n", rawPath, timesPath);
        return 1;
    }
    char block[blockFrames * frameBytes];
    long frames = 0;
    for (;;) {
        if (readStream(stream, block, sizeof block, &error) < 0) {
            fprintf(stderr, "monitor: read failed (error %d)\n", error);
            return 1;
        }
        frames += blockFrames;
        fprintf(times, "%.6f\n", now() - (double)frames / rate);
        fflush(times);
        if (write(raw, block, sizeof block) != (ssize_t)sizeof block)
            return 1;
    }
}

/* The whole file as mono samples, the channels summed; NULL when it cannot be read. */
static float *readMono(const char *path, long skipBytes, long *count)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    long bytes = ftell(file) - skipBytes;
    fseek(file, skipBytes, SEEK_SET);
    *count = bytes > 0 ? bytes / frameBytes : 0;
    float *samples = malloc(sizeof(float) * (size_t)(*count + 1));
    int16_t frame[channels];
    for (long i = 0; i < *count && fread(frame, sizeof frame, 1, file) == 1; i++)
        samples[i] = (float)frame[0] + (float)frame[1];
    fclose(file);
    return samples;
}

/* The offset of the data of a 16-bit stereo WAV file at the test's rate; 0 when it is not one. */
static long wavDataOffset(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return 0;
    unsigned char header[12], chunk[8], format[16];
    long offset = 0;
    if (fread(header, 1, 12, file) == 12 && memcmp(header, "RIFF", 4) == 0 &&
        memcmp(header + 8, "WAVE", 4) == 0) {
        int formatOk = 0;
        while (fread(chunk, 1, 8, file) == 8) {
            long size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | (long)chunk[7] << 24;
            if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && fread(format, 1, 16, file) == 16) {
                long formatRate = format[4] | format[5] << 8 | format[6] << 16 | (long)format[7] << 24;
                formatOk = format[0] == 1 && format[2] == channels && formatRate == rate && format[14] == 16;
                fseek(file, size - 16, SEEK_CUR);
            } else if (memcmp(chunk, "data", 4) == 0) {
                offset = formatOk ? ftell(file) : 0;
                break;
            } else {
                fseek(file, size + (size & 1), SEEK_CUR);
            }
        }
    }
    fclose(file);
    return offset;
}

static long onset(const float *samples, long count)
{
    for (long i = 0; i < count; i++)
        if (fabsf(samples[i]) > 2 * onsetLevel)
            return i;
    return -1;
}

/* When the recording's first frame would have been mixed, by the earliest arrival of the blocks that
   follow FRAME. */
static double mixedOrigin(const char *timesPath, long frame)
{
    double origin = INFINITY;
    char line[64];
    FILE *file = fopen(timesPath, "r");
    for (long end = blockFrames; file && fgets(line, sizeof line, file); end += blockFrames)
        if (end > frame && end <= frame + clockFrames && atof(line) < origin)
            origin = atof(line);
    if (file)
        fclose(file);
    return origin;
}

static int align(const char *rawPath, const char *timesPath, const char *referencePath)
{
    long recordedCount = 0, referenceCount = 0;
    long dataOffset = wavDataOffset(referencePath);
    float *recorded = readMono(rawPath, 0, &recordedCount);
    float *reference = dataOffset ? readMono(referencePath, dataOffset, &referenceCount) : NULL;
    if (!recorded || !reference) {
        fprintf(stderr, "monitor: cannot read the recording or the reference\n");
        return 1;
    }
    long recordedOnset = onset(recorded, recordedCount);
    long referenceOnset = onset(reference, referenceCount);
    if (recordedOnset < 0 || referenceOnset < 0 || referenceOnset + windowFrames > referenceCount) {
        fprintf(stderr, "monitor: no sound in the %s\n", recordedOnset < 0 ? "recording" : "reference");
        return 1;
    }
    double referenceEnergy = 0;
    for (long i = 0; i < windowFrames; i++)
        referenceEnergy += (double)reference[referenceOnset + i] * reference[referenceOnset + i];
    double bestScore = -2;
    long bestLag = 0;
    for (long lag = recordedOnset - referenceOnset - searchFrames;
         lag <= recordedOnset - referenceOnset + searchFrames; lag++) {
        long start = referenceOnset + lag;
        if (start < 0 || start + windowFrames > recordedCount)
            continue;
        double product = 0, energy = 0;
        for (long i = 0; i < windowFrames; i++) {
            product += (double)recorded[start + i] * reference[referenceOnset + i];
            energy += (double)recorded[start + i] * recorded[start + i];
        }
        double score = energy > 0 ? product / sqrt(energy * referenceEnergy) : 0;
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    double origin = mixedOrigin(timesPath, bestLag + referenceOnset);
    if (origin == INFINITY) {
        fprintf(stderr, "monitor: no timing for the music's start\n");
        return 1;
    }
    printf("%.6f %.3f\n", origin + (double)bestLag / rate, bestScore);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "record") == 0)
        return record(argv[2], argv[3], argv[4]);
    if (argc == 5 && strcmp(argv[1], "align") == 0)
        return align(argv[2], argv[3], argv[4]);
    fprintf(stderr, "usage: monitor record SOURCE RAW TIMES | monitor align RAW TIMES REF.WAV\n");
    return 2;
}
