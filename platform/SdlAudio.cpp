// The SDL2 sound device: the sdl sink behind the wave-out device. The tones of Beep sound on a
// device of their own (SdlTones.cpp); where the two cannot be open at once, opening waits for the
// tones to end.
#include "platform/SdlAudio.h"
#include "platform/SdlAudioDevice.h"
#include "platform/SdlTones.h"
#include "platform/WaveOutQueue.h"

#include <SDL.h>

#include <QtGlobal>

#include <cstring>

namespace {

// Samples per SDL callback: about 20 ms, a power of two as SDL prefers.
Uint16 CallbackSamples(DWORD nRate)
{
    Uint16 nSamples = 256;
    while (nSamples < 4096 && nSamples * 50u < nRate)
        nSamples = static_cast<Uint16>(nSamples * 2);
    return nSamples;
}

class CSdlStream : public CWaveStream
{
public:
    CSdlStream(CWaveOutQueue* pQueue) : m_pQueue(pQueue) {}
    ~CSdlStream() override { Finish(); }

    MMRESULT Open(const WAVEFORMATEX& format)
    {
        if (!AcquireSdlAudio()) {
            qWarning("SDL audio: %s", SDL_GetError());
            return MMSYSERR_NODRIVER;
        }
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = static_cast<int>(format.nSamplesPerSec);
        want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.nChannels);
        want.samples = CallbackSamples(format.nSamplesPerSec);
        want.callback = Fill;
        want.userdata = this;
        // No changes allowed: SDL converts to whatever the hardware takes.
        m_device = OpenSdlAudioDevice(want, &have, 0);
        if (m_device == 0 && WaitForSdlTones())
            m_device = OpenSdlAudioDevice(want, &have, 0);
        if (m_device == 0)
            qWarning("SDL audio: %s", SDL_GetError());
        ReleaseSdlAudio(); // an open device holds a use of its own
        if (m_device == 0)
            return MMSYSERR_ALLOCATED;
        m_nSilence = have.silence;
        SDL_PauseAudioDevice(m_device, 0);
        return MMSYSERR_NOERROR;
    }

    bool Finish() override
    {
        if (m_device != 0) {
            CloseSdlAudioDevice(m_device); // waits for a running callback to end
            m_device = 0;
        }
        return true;
    }

    void Pause(bool bPaused) override
    {
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, bPaused ? 1 : 0);
    }

    // SDL stops a device it has lost (unplugged, or its driver failed, as the disk driver does
    // when its file cannot be written) for good.
    EWaveOutFault CheckFault() override
    {
        if (m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED)
            return EWaveOutFault::DeviceLost;
        return EWaveOutFault::None;
    }

private:
    // SDL's audio thread asks for nLength bytes; what the queue lacks is silence.
    static void SDLCALL Fill(void* pUser, Uint8* pStream, int nLength)
    {
        auto* pSelf = static_cast<CSdlStream*>(pUser);
        const size_t nWanted = static_cast<size_t>(nLength);
        // SDL asks for the next buffer once the device has taken the one before: that one is
        // heard from now on. Timing it by the next request rather than by a fixed latency
        // holds the picture while a sound server is slow to start or the device stalls.
        pSelf->m_pQueue->StartPendingRun(CWaveOutQueue::Clock::now());
        const size_t nRead =
            pSelf->m_pQueue->Read(pStream, nWanted, CWaveOutQueue::Clock::time_point::max());
        if (nRead < nWanted)
            std::memset(pStream + nRead, pSelf->m_nSilence, nWanted - nRead);
    }

    CWaveOutQueue* m_pQueue;
    SDL_AudioDeviceID m_device = 0;
    Uint8 m_nSilence = 0;
};

class CSdlSink : public CWaveSink
{
public:
    UINT DeviceCount() override
    {
        if (!AcquireSdlAudio())
            return 0;
        UINT nCount = SDL_GetNumAudioDevices(0) > 0 ? 1 : 0;
        if (nCount == 0) {
            // Some drivers cannot list their devices; the default one may still open.
            SDL_AudioSpec want{};
            want.freq = 44100;
            want.format = AUDIO_S16LSB;
            want.channels = 2;
            want.samples = 1024;
            SDL_AudioDeviceID device = OpenSdlAudioDevice(want, nullptr, 0);
            if (device == 0 && WaitForSdlTones())
                device = OpenSdlAudioDevice(want, nullptr, 0);
            if (device != 0) {
                CloseSdlAudioDevice(device);
                nCount = 1;
            }
        }
        ReleaseSdlAudio();
        return nCount;
    }

    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        std::unique_ptr<CSdlStream> pStream(new (std::nothrow) CSdlStream(pQueue));
        if (!pStream)
            return MMSYSERR_NOMEM;
        MMRESULT nResult = pStream->Open(format);
        if (nResult == MMSYSERR_NOERROR)
            *ppStream = std::move(pStream);
        return nResult;
    }
};

} // namespace

std::shared_ptr<CWaveSink> MakeSdlSink()
{
    return std::make_shared<CSdlSink>();
}
