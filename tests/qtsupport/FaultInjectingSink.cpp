// The fault-injecting sink for tests.
#include "FaultInjectingSink.h"

#include <algorithm>

namespace {

// The stream of a stalled device: consumes nothing, so every buffer stays queued until reset.
class CStalledStream : public CWaveStream
{
public:
    bool Finish() override { return true; }
};

} // namespace

// Every device's stream: the inner one, and the fault the test has broken it with.
class CFaultInjectingSink::CStream : public CWaveStream
{
public:
    // Joins the sink's list under its mutex, which is how BreakOpenDevices finds the stream.
    CStream(CFaultInjectingSink* pSink, std::unique_ptr<CWaveStream> pInner)
        : m_pSink(pSink), m_pInner(std::move(pInner))
    {
        std::lock_guard<std::mutex> lock(m_pSink->m_mutex);
        m_pSink->m_liveStreams.push_back(this);
    }
    ~CStream() override
    {
        // The inner stream goes first, while the mutex is free, so its destructor never runs under
        // the sink's lock.
        m_pInner.reset();
        std::lock_guard<std::mutex> lock(m_pSink->m_mutex);
        std::erase(m_pSink->m_liveStreams, this);
    }
    bool Finish() override { return m_pInner->Finish(); }
    void Pause(bool bPaused) override { m_pInner->Pause(bPaused); }
    EWaveOutFault CheckFault() override
    {
        {
            std::lock_guard<std::mutex> lock(m_pSink->m_mutex);
            // A fault set by the test hides whatever the inner stream would report, and reading it
            // does not clear it. The lock is released before the inner stream is asked.
            if (m_eFault != EWaveOutFault::None)
                return m_eFault;
        }
        return m_pInner->CheckFault();
    }

    EWaveOutFault m_eFault = EWaveOutFault::None; // guarded by the sink's mutex

private:
    CFaultInjectingSink* m_pSink;
    std::unique_ptr<CWaveStream> m_pInner;
};

CFaultInjectingSink::CFaultInjectingSink(std::shared_ptr<CWaveSink> pInner)
    : m_pInner(std::move(pInner))
{}

void CFaultInjectingSink::FailCall(EWaveOutCall eCall, MMRESULT nResult, int nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Plans for the same call are used up in the order they were added.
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

MMRESULT CFaultInjectingSink::TakeFault(EWaveOutCall eCall)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The oldest plan for this call decides. One with nCount = 2 fails two calls and is then
        // removed; one with a negative count is not counted down, so it hides later plans for the
        // same call until ClearFaults.
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            if (it->eCall != eCall)
                continue;
            // Copied first, since the erase below destroys the entry.
            const MMRESULT nResult = it->nResult;
            if (it->nCount > 0 && --it->nCount == 0)
                m_faults.erase(it);
            return nResult;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT CFaultInjectingSink::Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                                    std::unique_ptr<CWaveStream>* ppStream)
{
    bool bStalled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read once at opening, so a later SetStalled does not change streams already open.
        bStalled = m_bStalled;
    }
    std::unique_ptr<CWaveStream> pInner;
    if (bStalled) {
        // The inner sink is not started and pQueue is handed to nobody, so nothing takes the
        // queued buffers.
        pInner = std::make_unique<CStalledStream>();
    } else {
        const MMRESULT nResult = m_pInner->Start(format, pQueue, &pInner);
        // On failure *ppStream is left as it was and no stream joins the list.
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
    }
    *ppStream = std::make_unique<CStream>(this, std::move(pInner));
    return MMSYSERR_NOERROR;
}

void CFaultInjectingSink::SetStallLimit(int nLimitMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nStallLimitMs = nLimitMs;
}

int CFaultInjectingSink::StallLimitMs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Zero is a limit of its own; a negative value falls through to the inner sink, asked
        // without the lock.
        if (m_nStallLimitMs >= 0)
            return m_nStallLimitMs;
    }
    return m_pInner->StallLimitMs();
}

void CFaultInjectingSink::BreakOpenDevices(EWaveOutFault eFault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only streams alive now are marked; one opened later starts with None. Passing None lets the
    // marked ones report their inner stream's state again.
    for (CStream* pStream : m_liveStreams)
        pStream->m_eFault = eFault;
}
