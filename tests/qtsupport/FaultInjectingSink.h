// CFaultInjectingSink: a wave-out sink for tests that makes chosen calls fail with chosen codes,
// can report no device, can stall (never consume, so buffers stay queued until reset) with a
// stall limit of the test's choosing, and can make its open devices report a lasting fault;
// otherwise it passes everything to an inner sink.
//
// The failing calls are made by wrapping the wave-out interface at link time (WaveOutFaults.cpp,
// compiled into every test program that links this library): each wrapped call first asks the
// installed sink, when it is a CFaultInjectingSink, for a fault planned for that call.
#pragma once

#include "platform/FileSinks.h"
#include "platform/WaveSink.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The calls of the wave-out interface that a test can make fail.
enum class EWaveOutCall
{
    Open,
    PrepareHeader,
    UnprepareHeader,
    Write,
    Reset,
    Close,
    Pause,
    Restart
};

class CFaultInjectingSink : public CWaveSink
{
public:
    explicit CFaultInjectingSink(std::shared_ptr<CWaveSink> pInner = MakeNullSink(true));

    // The next nCount calls of eCall fail with nResult; nCount < 0 means every call from now on.
    void FailCall(EWaveOutCall eCall, MMRESULT nResult, int nCount = 1);
    void ClearFaults();
    // nDevices < 0 reports what the inner sink reports.
    void SetDeviceCount(int nDevices);
    // Devices opened while stalled consume nothing.
    void SetStalled(bool bStalled);
    // The stall limit the sink reports; nLimitMs < 0 reports the inner sink's.
    void SetStallLimit(int nLimitMs);
    // Every device open now reports eFault when the wave-out device next looks at it, as a
    // stream that lost its device does.
    void BreakOpenDevices(EWaveOutFault eFault);

    // The fault planned for the next eCall (counting it down), or MMSYSERR_NOERROR.
    MMRESULT TakeFault(EWaveOutCall eCall);

    UINT DeviceCount() override;
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override;
    int StallLimitMs() override;

private:
    class CStream;
    friend class CStream;
    struct SFault
    {
        EWaveOutCall eCall;
        MMRESULT nResult;
        int nCount;
    };
    std::shared_ptr<CWaveSink> m_pInner;
    std::mutex m_mutex;
    std::deque<SFault> m_faults;
    int m_nDeviceCount = -1;
    bool m_bStalled = false;
    int m_nStallLimitMs = -1;
    std::vector<CStream*> m_liveStreams;
};
