// The video render's sink: its devices' threads feeding the sound track.
#include "export/VideoSink.h"

#include "platform/WaveOutQueue.h"

#include <new>
#include <thread>

namespace {

// Takes one device's buffers as fast as they come and hands their sound to the sink.
class CVideoStream : public CWaveStream
{
public:
    CVideoStream(CWaveOutQueue* pQueue, std::shared_ptr<CVideoSink> pSink)
        : m_pQueue(pQueue), m_pSink(std::move(pSink))
    {
        m_thread = std::thread([this] {
            const auto fnConsume = [this](const char* pData, size_t nBytes, QString*) {
                if (nBytes >= 4)
                    m_pSink->TakeSound(reinterpret_cast<const int16_t*>(pData),
                                       static_cast<int>(nBytes / 4));
                return true;
            };
            while (m_pQueue->PlayNext(0, fnConsume)) {
            }
        });
    }
    ~CVideoStream() override { Finish(); }

    bool Finish() override
    {
        if (m_thread.joinable()) {
            m_pQueue->Stop();
            m_thread.join();
            m_pSink->StreamEnded();
        }
        return true;
    }

private:
    CWaveOutQueue* m_pQueue;
    std::shared_ptr<CVideoSink> m_pSink; // kept while the stream runs
    std::thread m_thread;
};

} // namespace

CVideoSink::CVideoSink(std::shared_ptr<CVideoEncoder> pEncoder, const SVideoSettings& settings)
    : m_pEncoder(std::move(pEncoder)), m_settings(settings)
{}

MMRESULT CVideoSink::Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                           std::unique_ptr<CWaveStream>* ppStream)
{
    // The device gives 16-bit stereo always; the track takes nothing else.
    if (format.nChannels != 2 || format.wBitsPerSample != 16)
        return WAVERR_BADFORMAT;
    if (m_bInUse.exchange(true))
        return MMSYSERR_ALLOCATED;
    const int nRate = static_cast<int>(format.nSamplesPerSec);
    if (!m_pEncoder->IsOpen()) {
        if (m_nSampleRate != 0) {
            // The file could not be made at the first open; nothing can play into it.
            m_bInUse = false;
            return MMSYSERR_ERROR;
        }
        SVideoSettings settings = m_settings;
        settings.nSampleRate = nRate;
        m_nSampleRate = nRate;
        QString strError;
        if (!m_pEncoder->Open(settings, &strError)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_strOpenFailure = strError;
            m_bInUse = false;
            return MMSYSERR_ERROR;
        }
    } else if (nRate != m_nSampleRate) {
        m_bInUse = false;
        return WAVERR_BADFORMAT;
    }
    m_nDeviceStart = m_nTrackSamples.load();
    ppStream->reset(new (std::nothrow) CVideoStream(pQueue, shared_from_this()));
    if (!*ppStream) {
        StreamEnded();
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

void CVideoSink::TakeSound(const int16_t* pPairs, int nPairs)
{
    m_pEncoder->AddSound(pPairs, nPairs);
    m_nTrackSamples += nPairs;
}

QString CVideoSink::OpenFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strOpenFailure;
}
