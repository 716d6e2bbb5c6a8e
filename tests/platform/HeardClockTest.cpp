// The queue's clock of what is heard: runs of bytes as the sinks consume them, the bytes heard
// by a given time and the time a given byte is heard, and a reset starting the count again.
#include "platform/WaveOutQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = CWaveOutQueue::Clock;

struct SBuffers
{
    std::vector<char> bytes = std::vector<char>(4 * 4608, 1);
    WAVEHDR headers[4] = {};
    SBuffers()
    {
        for (int k = 0; k < 4; ++k) {
            headers[k].lpData = bytes.data() + k * 4608;
            headers[k].dwBufferLength = 4608;
        }
    }
};

// 4 bytes a sample at 1000 samples a second: 4 bytes per millisecond.
constexpr uint32_t BYTE_RATE = 4000;

TEST(HeardClock, PulledBytesAreHeardFromTheMomentTheStreamNamesOneAfterTheOther)
{
    SBuffers buffers;
    CWaveOutQueue queue([](WAVEHDR*) {});
    queue.SetByteRate(BYTE_RATE);
    for (WAVEHDR& header : buffers.headers)
        queue.Push(&header);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(queue.HeardBytes(t0), 0u);
    char out[400];
    // Two callbacks 100 ms apart, each heard 50 ms after it.
    ASSERT_EQ(queue.Read(out, sizeof(out), t0 + 50ms), sizeof(out));
    ASSERT_EQ(queue.Read(out, sizeof(out), t0 + 150ms), sizeof(out));
    struct Case
    {
        std::chrono::milliseconds t;
        uint64_t nBytes;
    };
    const Case cases[] = {{0ms, 0},     {49ms, 0},    {50ms, 0},    {60ms, 40},
                          {150ms, 400}, {200ms, 600}, {250ms, 800}, {900ms, 800}};
    for (const Case& c : cases)
        EXPECT_EQ(queue.HeardBytes(t0 + c.t), c.nBytes) << c.t.count() << " ms";
    EXPECT_EQ(queue.HeardTime(40), t0 + 60ms);
    EXPECT_EQ(queue.HeardTime(600), t0 + 200ms);
    // Beyond what the stream has: as if it followed without a gap.
    EXPECT_EQ(queue.HeardTime(1000), t0 + 150ms + 150ms);

    // A reset: nothing of it will be heard, and the count starts again.
    queue.ReturnAll();
    EXPECT_EQ(queue.HeardBytes(t0 + 900ms), 0u);
}

TEST(HeardClock, BytesWhoseTimeIsLearntLaterWaitUntilItIsKnown)
{
    SBuffers buffers;
    CWaveOutQueue queue([](WAVEHDR*) {});
    queue.SetByteRate(BYTE_RATE);
    queue.Push(&buffers.headers[0]);
    const Clock::time_point t0 = Clock::now();
    char out[400];
    ASSERT_EQ(queue.Read(out, sizeof(out), Clock::time_point::max()), sizeof(out));
    // Not heard however long the device takes to start.
    EXPECT_EQ(queue.HeardBytes(t0 + 5s), 0u);
    queue.StartPendingRun(t0 + 1s);
    ASSERT_EQ(queue.Read(out, sizeof(out), Clock::time_point::max()), sizeof(out));
    EXPECT_EQ(queue.HeardBytes(t0 + 1s + 50ms), 200u);
    EXPECT_EQ(queue.HeardBytes(t0 + 5s), 400u);
    // The waiting bytes are expected right after those before them.
    EXPECT_EQ(queue.HeardTime(600), t0 + 1s + 150ms);
}

TEST(HeardClock, WithoutPacingABufferIsHeardOnceConsumed)
{
    SBuffers buffers;
    CWaveOutQueue queue([](WAVEHDR*) {});
    queue.SetByteRate(BYTE_RATE);
    queue.Push(&buffers.headers[0]);
    queue.Push(&buffers.headers[1]);
    const auto fnConsume = [](const char*, size_t, QString*) { return true; };
    ASSERT_TRUE(queue.PlayNext(0, fnConsume));
    EXPECT_EQ(queue.HeardBytes(Clock::now()), 4608u);
    ASSERT_TRUE(queue.PlayNext(0, fnConsume));
    EXPECT_EQ(queue.HeardBytes(Clock::now()), 2u * 4608);
}

} // namespace
