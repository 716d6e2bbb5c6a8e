// The fault-injecting sink for tests.
#include "FaultInjectingSink.h"

namespace {

// The stream of a stalled device: consumes nothing, so every buffer stays queued until reset.
class CStalledStream : public CWaveStream
{
public:
    bool Finish() override { return true; }
};

} // namespace

CFaultInjectingSink::CFaultInjectingSink(std::shared_ptr<CWaveSink> pInner)
    : m_pInner(std::move(pInner))
{}

void CFaultInjectingSink::FailCall(EWaveOutCall eCall, MMRESULT nResult, int nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back({eCall, nResult, nCount});
}

void CFaultInjectingSink::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void CFaultInjectingSink::SetDeviceCount(int nDevices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDeviceCount = nDevices;
}

void CFaultInjectingSink::SetStalled(bool bStalled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStalled = bStalled;
}

UINT CFaultInjectingSink::DeviceCount()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nDeviceCount >= 0)
            return static_cast<UINT>(m_nDeviceCount);
    }
    return m_pInner->DeviceCount();
}

MMRESULT CFaultInjectingSink::CheckCall(EWaveOutCall eCall)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            if (it->eCall != eCall)
                continue;
            const MMRESULT nResult = it->nResult;
            if (it->nCount > 0 && --it->nCount == 0)
                m_faults.erase(it);
            return nResult;
        }
    }
    return m_pInner->CheckCall(eCall);
}

MMRESULT CFaultInjectingSink::Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                                    std::unique_ptr<CWaveStream>* ppStream)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStalled) {
            ppStream->reset(new (std::nothrow) CStalledStream);
            return *ppStream ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
        }
    }
    return m_pInner->Start(format, pQueue, ppStream);
}
