// CFaultInjectingSink: a wave-out sink for tests that makes chosen calls fail with chosen codes,
// can report no device, and can stall (never consume, so buffers stay queued until reset);
// otherwise it passes everything to an inner sink.
#pragma once

#include "FileSinks.h"
#include "WaveSink.h"

#include <deque>
#include <memory>
#include <mutex>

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

    UINT DeviceCount() override;
    MMRESULT CheckCall(EWaveOutCall eCall) override;
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override;

private:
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
};
