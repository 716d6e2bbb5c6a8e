// The tone queue: tones sound in order with their lengths on one thread of the queue's own,
// adding one never waits for the sound, and ending the queue plays what is queued and returns.
#include "RecordingToneSounder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Tones = ToneList;

const Tones CLOSING_SIGNAL = {{0, 500},   {1000, 40}, {2000, 40}, {3000, 40},
                              {4000, 40}, {5000, 40}, {1000, 40}, {2000, 40},
                              {3000, 40}, {4000, 40}, {5000, 40}};

Tones WithRest(Tones tones)
{
    tones.push_back(TONE_REST);
    return tones;
}

TEST(ToneQueue, TonesSoundInOrderWithTheirLengthsWhileTheCallerGoesOn)
{
    SRecordedToneQueue q;
    q.pLog->SetGate(false);
    for (const auto& [nFrequency, nDuration] : CLOSING_SIGNAL)
        q.queue.Add(nFrequency, nDuration);
    // Every tone is queued while the first still sounds: adding waited for none of them.
    EXPECT_FALSE(q.queue.IsIdle());
    EXPECT_LE(q.pLog->Recorded().size(), 1u);

    q.pLog->SetGate(true);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    EXPECT_EQ(q.pLog->Recorded(), WithRest(CLOSING_SIGNAL));
    // One thread of the queue's own sounds them all.
    const std::vector<std::thread::id> threads = q.pLog->threads;
    ASSERT_EQ(threads.size(), CLOSING_SIGNAL.size());
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

// A full queue holds back whoever adds a tone, unless the tone may be left out: a burst of
// closing signals of the silent output must not hold the window.
TEST(ToneQueue, ATonePutOnlyWhereThereIsRoomNeverWaits)
{
    SRecordedToneQueue q;
    q.pLog->SetGate(false);
    int nTaken = 0;
    for (int i = 0; i < 3 * CToneQueue::CAPACITY; ++i)
        nTaken += q.queue.AddIfRoom(1000 + i, 10) ? 1 : 0;
    // The one being sounded and a full queue behind it; the rest were left out.
    EXPECT_GE(nTaken, CToneQueue::CAPACITY);
    EXPECT_LE(nTaken, CToneQueue::CAPACITY + 1);
    q.pLog->SetGate(true);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    EXPECT_EQ(q.pLog->Recorded().size(), static_cast<size_t>(nTaken) + 1); // and the rest
}

// Each tone keeps the volume it was queued at, whatever comes after it.
TEST(ToneQueue, EachToneSoundsAtTheVolumeItWasQueuedAt)
{
    SRecordedToneQueue q;
    q.queue.Add(1000, 5);
    q.queue.Add(2000, 5, 0.5);
    q.queue.Add(3000, 5, 0.0);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    std::lock_guard<std::mutex> lock(q.pLog->mutex);
    EXPECT_EQ(q.pLog->volumes, (std::vector<double>{1.0, 0.5, 0.0}));
}

TEST(ToneQueue, TheSounderRestsWhenTheQueueRunsEmptyAndTonesOfNoLengthAreLeftOut)
{
    SRecordedToneQueue q;
    EXPECT_TRUE(q.queue.IsIdle());
    q.queue.Add(1000, 0);
    q.queue.Add(1000, -5);
    EXPECT_TRUE(q.queue.IsIdle());

    q.queue.Add(1000, 40);
    q.queue.Add(2000, 40);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    q.queue.Add(3000, 10);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    const Tones recorded = q.pLog->Recorded();
    // The first two may or may not meet in one run, depending on when the thread took them.
    const Tones oneRun = {{1000, 40}, {2000, 40}, TONE_REST, {3000, 10}, TONE_REST};
    const Tones twoRuns = {{1000, 40}, TONE_REST, {2000, 40}, TONE_REST, {3000, 10}, TONE_REST};
    EXPECT_TRUE(recorded == oneRun || recorded == twoRuns) << recorded.size() << " entries";
}

TEST(ToneQueue, EndingItWithTonesQueuedPlaysThemAndReturnsAndItStartsAgainAfterwards)
{
    SRecordedToneQueue q;
    q.pLog->bRealLengths = true;
    const Tones tones = {{1000, 30}, {2000, 30}, {3000, 30}, {4000, 30}};
    for (const auto& [nFrequency, nDuration] : tones)
        q.queue.Add(nFrequency, nDuration);
    q.queue.Finish();
    EXPECT_TRUE(q.queue.IsIdle());
    EXPECT_EQ(q.pLog->Recorded(), WithRest(tones));

    q.queue.Finish(); // nothing to end: returns at once
    q.queue.Add(5000, 10);
    ASSERT_TRUE(q.queue.WaitUntilIdle(10000));
    EXPECT_EQ(q.pLog->Recorded().size(), tones.size() + 3);
}

TEST(ToneQueue, DestroyingItWithTonesQueuedPlaysThemAndReturns)
{
    auto pLog = std::make_shared<SToneLog>();
    pLog->bRealLengths = true;
    {
        CToneQueue queue(std::make_unique<CRecordingToneSounder>(pLog));
        for (int n = 0; n < 5; ++n)
            queue.Add(1000 * (n + 1), 20);
    }
    EXPECT_EQ(pLog->Recorded(),
              WithRest({{1000, 20}, {2000, 20}, {3000, 20}, {4000, 20}, {5000, 20}}));
}

} // namespace
