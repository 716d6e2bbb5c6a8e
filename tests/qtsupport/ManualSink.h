// A sound sink for tests whose device takes sound only when the test reads it, naming when what
// it takes is heard: the buffers come back exactly when and as many at a time as the test says,
// whatever the machine's load, and the heard clock runs on the test's time.
#pragma once

#include "platform/WaveOutQueue.h"
#include "platform/WaveSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CManualSink : public CWaveSink
{
public:
    UINT DeviceCount() override { return 1; }
    MMRESULT Start(const WAVEFORMATEX&, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        m_pQueue = pQueue;
        ppStream->reset(new CIdleStream);
        return MMSYSERR_NOERROR;
    }
    // The test decides when the device takes sound: it never counts as stalled.
    int StallLimitMs() override { return INT_MAX; }

    // The device opened last takes nBytes, heard from tHeard on; each buffer used up comes
    // back (its notification is posted).
    void Take(size_t nBytes, std::chrono::steady_clock::time_point tHeard)
    {
        std::vector<char> bytes(nBytes);
        ASSERT_EQ(m_pQueue->Read(bytes.data(), nBytes, tHeard), nBytes);
    }
    // The same for what is queued, up to nBytes; returns the bytes taken.
    std::vector<uint8_t> TakeUpTo(size_t nBytes, std::chrono::steady_clock::time_point tHeard)
    {
        std::vector<uint8_t> bytes(nBytes);
        bytes.resize(m_pQueue ? m_pQueue->Read(bytes.data(), nBytes, tHeard) : 0);
        return bytes;
    }

private:
    class CIdleStream : public CWaveStream
    {
    public:
        bool Finish() override { return true; }
    };
    CWaveOutQueue* m_pQueue = nullptr;
};
