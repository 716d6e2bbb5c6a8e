// A tone sounder for tests of the tone queue: it records each tone as it starts (and each rest),
// on which thread, can hold a tone until the test lets it end, and can take the tone's length.
#pragma once

#include "platform/ToneQueue.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using ToneList = std::vector<std::pair<int, int>>; // frequency, length in ms

// A rest of the sounder in a ToneList.
constexpr std::pair<int, int> TONE_REST = {-1, -1};

// What the sounder was asked to do, shared with the test (the sounder belongs to the queue).
struct SToneLog
{
    std::mutex mutex;
    std::condition_variable cvGate;
    ToneList tones;              // in the order sounded, TONE_REST for each rest
    std::vector<double> volumes; // of each tone sounded
    std::vector<std::thread::id> threads;
    bool bGateOpen = true;     // while closed, a tone that has started does not end
    bool bRealLengths = false; // each tone takes its length

    void SetGate(bool bOpen)
    {
        std::lock_guard<std::mutex> lock(mutex);
        bGateOpen = bOpen;
        cvGate.notify_all();
    }
    ToneList Recorded()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return tones;
    }
};

class CRecordingToneSounder : public CToneSounder
{
public:
    explicit CRecordingToneSounder(std::shared_ptr<SToneLog> pLog) : m_pLog(std::move(pLog)) {}

    // Holds a tone while the gate is closed, at most 10 s, so that a test that never opens it
    // fails instead of hanging.
    void Sound(int nFrequency, int nDuration, double dVolume) override
    {
        int nSleepMs = 0;
        {
            std::unique_lock<std::mutex> lock(m_pLog->mutex);
            m_pLog->tones.emplace_back(nFrequency, nDuration);
            m_pLog->volumes.push_back(dVolume);
            m_pLog->threads.push_back(std::this_thread::get_id());
            m_pLog->cvGate.wait_for(lock, std::chrono::seconds(10),
                                    [this] { return m_pLog->bGateOpen; });
            nSleepMs = m_pLog->bRealLengths ? nDuration : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(nSleepMs));
    }
    void Rest() override
    {
        std::lock_guard<std::mutex> lock(m_pLog->mutex);
        m_pLog->tones.push_back(TONE_REST);
    }

private:
    std::shared_ptr<SToneLog> m_pLog;
};

// A tone queue over a recording sounder, with the sounder's log.
struct SRecordedToneQueue
{
    std::shared_ptr<SToneLog> pLog = std::make_shared<SToneLog>();
    CToneQueue queue{std::make_unique<CRecordingToneSounder>(pLog)};
};
