// A bounded queue of drawn frames and the threads that finish and write them.
#include "frame_writers.h"

#include "demo_frames.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Frames pass from the drawing thread through a bounded queue to writer threads, which shrink
// those not yet finished and hand the RGB pixels to the write function. One mutex guards the
// queue, the spare buffers and the flags, and is released during shrinking and writing. Pixel
// storage circulates: a spent buffer goes back to the caller with a later frame. A run starts with
// startFrameWriters, queues its frames and ends with finishFrameWriters.
struct QueuedFrame {
    long index;
    std::vector<unsigned char> pixels; // as drawn, or the finished frame
    bool finished;
};

static std::mutex lock;
// Writers wait here for frames or their turn, the caller for room, so notify_one could wake the
// wrong one.
static std::condition_variable changed;
static std::deque<QueuedFrame> queued;
static std::vector<std::vector<unsigned char>> spare; // storage of finished frames, for the next ones
static std::vector<std::thread> writers;
static size_t queueLimit = 0;
static bool ordered = false, closing = false, failedWrite = false;
static long nextToWrite = 0;
static int frameWidth = 0, frameHeight = 0;
static FrameWrite writeFrame;

static void writeFrames()
{
    std::vector<unsigned char> rgb;
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [] { return !queued.empty() || closing; });
        // Closing ends a writer only once the queue is empty.
        if (queued.empty())
            return;
        QueuedFrame frame = std::move(queued.front());
        queued.pop_front();
        changed.notify_all();
        held.unlock();
        if (frame.finished)
            rgb.swap(frame.pixels);
        else
            finishDrawnPixels(frame.pixels, frameWidth, frameHeight, rgb);
        held.lock();
        spare.push_back(std::move(frame.pixels));
        // If 11 is shrunk before 10, its thread waits until nextToWrite becomes 11.
        if (ordered)
            changed.wait(held, [&] { return nextToWrite == frame.index || failedWrite; });
        if (failedWrite)
            continue;
        // In order, only the thread holding the next frame writes until it counts the frame written.
        held.unlock();
        // Without ordering, several threads may be in this call at once.
        bool written = writeFrame(frame.index, rgb);
        held.lock();
        failedWrite = failedWrite || !written;
        if (ordered)
            nextToWrite = frame.index + 1;
        changed.notify_all();
    }
}

void startFrameWriters(int threads, bool inOrder, long firstIndex, int width, int height, FrameWrite write)
{
    // Set before the threads start, as they read the size and write function unlocked.
    ordered = inOrder;
    closing = failedWrite = false;
    nextToWrite = firstIndex;
    frameWidth = width;
    frameHeight = height;
    writeFrame = std::move(write);
    // With 3 threads, 3 frames may wait while 3 more are in hand.
    queueLimit = threads;
    for (int i = 0; i < threads; i++)
        writers.emplace_back(writeFrames);
}

static bool queueFrame(long index, std::vector<unsigned char> &pixels, bool finished)
{
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [] { return queued.size() < queueLimit || failedWrite; });
    if (failedWrite)
        return false;
    queued.push_back(QueuedFrame{index, std::move(pixels), finished});
    pixels.clear();
    if (!spare.empty()) {
        pixels = std::move(spare.back());
        spare.pop_back();
    }
    changed.notify_all();
    return true;
}

bool queueDrawnFrame(long index, std::vector<unsigned char> &drawn)
{
    return queueFrame(index, drawn, false);
}

bool queueFinishedFrame(long index, std::vector<unsigned char> &rgb)
{
    return queueFrame(index, rgb, true);
}

bool finishFrameWriters()
{
    {
        // Set under the lock so that no writer misses it between its check and its sleep.
        std::lock_guard<std::mutex> held(lock);
        closing = true;
    }
    changed.notify_all();
    for (std::thread &writer : writers)
        writer.join();
    writers.clear();
    queued.clear();
    spare.clear();
    writeFrame = nullptr;
    return !failedWrite;
}
