// The SDL2 sound device: the sdl sink behind the wave-out device, and the tones of Beep.
//
// SDL's audio subsystem is initialised for as long as something uses it (each open device, each
// device count, each tone) and shut down when nothing does, so the driver is chosen afresh
// (SDL_AUDIODRIVER included) the next time.
#include "SdlAudio.h"
#include "Beep.h"
#include "WaveOutQueue.h"

#include <SDL.h>

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool AcquireSdlAudio()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void ReleaseSdlAudio()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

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
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            qWarning("SDL audio: %s", SDL_GetError());
            ReleaseSdlAudio();
            return MMSYSERR_ALLOCATED;
        }
        m_nSilence = have.silence;
        SDL_PauseAudioDevice(m_device, 0);
        return MMSYSERR_NOERROR;
    }

    bool Finish() override
    {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device); // waits for a running callback to end
            m_device = 0;
            ReleaseSdlAudio();
        }
        return true;
    }

    void Pause(bool bPaused) override
    {
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, bPaused ? 1 : 0);
    }

private:
    // SDL's audio thread asks for nLength bytes; what the queue lacks is silence.
    static void SDLCALL Fill(void* pUser, Uint8* pStream, int nLength)
    {
        auto* pSelf = static_cast<CSdlStream*>(pUser);
        const size_t nWanted = static_cast<size_t>(nLength);
        const size_t nRead = pSelf->m_pQueue->Read(pStream, nWanted);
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
            SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            if (device != 0) {
                SDL_CloseAudioDevice(device);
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

// A device that tones are queued to, open for one tone.
class CToneDevice
{
public:
    CToneDevice()
    {
        if (!AcquireSdlAudio())
            return;
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            ReleaseSdlAudio();
            return;
        }
        m_nRate = have.freq;
        m_nCallbackMs = 1000 * have.samples / have.freq + 1;
    }
    ~CToneDevice()
    {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            ReleaseSdlAudio();
        }
    }
    CToneDevice(const CToneDevice&) = delete;
    CToneDevice& operator=(const CToneDevice&) = delete;

    SDL_AudioDeviceID Id() const { return m_device; }
    int Rate() const { return m_nRate; }
    int CallbackMs() const { return m_nCallbackMs; }

private:
    SDL_AudioDeviceID m_device = 0;
    int m_nRate = 0;
    int m_nCallbackMs = 0;
};

} // namespace

std::shared_ptr<CWaveSink> MakeSdlSink()
{
    return std::make_shared<CSdlSink>();
}

void BeepThroughSdl(int nFrequency, int nDuration)
{
    using namespace std::chrono;
    if (nDuration <= 0)
        return;
    if (nFrequency <= 0) {
        BeepAsSilence(nFrequency, nDuration);
        return;
    }
    const auto tStart = steady_clock::now();
    CToneDevice tone;
    if (tone.Id() == 0) {
        BeepAsSilence(nFrequency, nDuration);
        return;
    }
    // A sine at a third of full scale with 3 ms ramps, so that it starts and stops without a
    // click. It is queued a tenth of a second at a time, so a long tone needs no large buffer.
    const double dPi = 3.14159265358979323846;
    const int nRate = tone.Rate();
    const int64_t nTotal = int64_t{nRate} * nDuration / 1000;
    const double dRamp = nRate * 0.003;
    const size_t nChunk = static_cast<size_t>(nRate / 10 + 1);
    const Uint32 nLowWater = static_cast<Uint32>(2 * nChunk * sizeof(Sint16));
    std::vector<Sint16> chunk(nChunk);
    SDL_PauseAudioDevice(tone.Id(), 0);
    int64_t nNext = 0;
    while (nNext < nTotal) {
        while (nNext < nTotal && SDL_GetQueuedAudioSize(tone.Id()) < nLowWater) {
            const size_t nCount = static_cast<size_t>(std::min<int64_t>(nTotal - nNext, nChunk));
            for (size_t k = 0; k < nCount; ++k) {
                const int64_t i = nNext + static_cast<int64_t>(k);
                const double dEdge = static_cast<double>(std::min(i, nTotal - i));
                const double dGain = std::min(1.0, dEdge / dRamp);
                chunk[k] = static_cast<Sint16>(
                    10922.0 * dGain *
                    std::sin(2.0 * dPi * nFrequency * static_cast<double>(i) / nRate));
            }
            SDL_QueueAudio(tone.Id(), chunk.data(), static_cast<Uint32>(nCount * sizeof(Sint16)));
            nNext += static_cast<int64_t>(nCount);
        }
        if (nNext < nTotal)
            std::this_thread::sleep_for(milliseconds(5));
    }
    std::this_thread::sleep_until(tStart + milliseconds(nDuration));
    // Then until SDL has taken the whole tone and played its last block, within a bound in
    // case the device stalls.
    const auto tLimit = steady_clock::now() + milliseconds(250);
    while (SDL_GetQueuedAudioSize(tone.Id()) > 0 && steady_clock::now() < tLimit)
        std::this_thread::sleep_for(milliseconds(1));
    std::this_thread::sleep_for(milliseconds(tone.CallbackMs()));
}
