// A sound sink for tests that plays each buffer as soon as it is written (no pacing) and keeps,
// per opened device, its format and every buffer it played, in order.
#pragma once

#include "platform/WaveOutQueue.h"
#include "platform/WaveSink.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One opened device as the sink saw it: its format and each buffer it played, in order. Empty
// buffers take no play time and never reach the sink: they show only as returns.
struct SDeviceLog
{
    WAVEFORMATEX format{};
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> bytes;
};

class CRecordingSink : public CWaveSink
{
public:
    UINT DeviceCount() override { return 1; }

    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logs.emplace_back();
        m_logs.back().format = format;
        ppStream->reset(new CStream(this, m_logs.size() - 1, pQueue));
        return MMSYSERR_NOERROR;
    }

    std::vector<SDeviceLog> Devices()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logs;
    }

    // Bytes the device opened last has played so far (0 before any), without copying the logs.
    size_t LastDeviceBytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logs.empty() ? 0 : m_logs.back().bytes.size();
    }

private:
    class CStream : public CWaveStream
    {
    public:
        CStream(CRecordingSink* pSink, size_t nDevice, CWaveOutQueue* pQueue) : m_pQueue(pQueue)
        {
            m_thread = std::thread([pSink, nDevice, pQueue] {
                const auto fnConsume = [pSink, nDevice](const char* pData, size_t nBytes,
                                                        QString*) {
                    std::lock_guard<std::mutex> lock(pSink->m_mutex);
                    SDeviceLog& log = pSink->m_logs[nDevice];
                    log.lengths.push_back(static_cast<uint32_t>(nBytes));
                    log.bytes.insert(log.bytes.end(), pData, pData + nBytes);
                    return true;
                };
                while (pQueue->PlayNext(0, fnConsume)) {
                }
            });
        }
        ~CStream() override { Finish(); }
        bool Finish() override
        {
            if (m_thread.joinable()) {
                m_pQueue->Stop();
                m_thread.join();
            }
            return true;
        }

    private:
        CWaveOutQueue* m_pQueue;
        std::thread m_thread;
    };

    std::mutex m_mutex;
    std::vector<SDeviceLog> m_logs;
};
