// Beep's tones on the SDL sound device, played by a queue on a thread of its own so that the
// window goes on while they sound.
//
// The device is opened with the first tone of a run and closed once the queue runs empty, so
// that a sequence of tones plays back to back on one device, each exactly its length, and
// nothing holds the device between sequences.
#include "platform/SdlTones.h"
#include "platform/Beep.h"
#include "platform/SdlAudioDevice.h"
#include "platform/ToneQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A sine at a third of full scale.
constexpr double TONE_AMPLITUDE = 10922.0;
// Ramps at both ends of a tone, so that it starts and stops without a click.
constexpr double RAMP_SECONDS = 0.003;
// A tone is queued on the device a tenth of a second at a time, so a long one needs no large
// buffer; the sounder returns when this much of it is left, which the next tone then follows.
constexpr int CHUNK_MS = 100;
constexpr int LEAD_MS = 30;
// The longest wait for the device to play out what it was given, in case it stalls.
constexpr int DRAIN_LIMIT_MS = 250;

class CSdlToneSounder : public CToneSounder
{
public:
    // The queue rests its sounder before its thread ends, so nothing is held by then.
    ~CSdlToneSounder() override = default;

    void Sound(int nFrequency, int nDuration, double dVolume) override
    {
        using namespace std::chrono;
        const auto tStart = steady_clock::now();
        if (m_device == 0 && nFrequency > 0)
            OpenDevice();
        if (m_device == 0) {
            // No device (or a pause before the first tone): the tone's length in silence.
            std::this_thread::sleep_until(tStart + milliseconds(nDuration));
            return;
        }
        const double dPi = 3.14159265358979323846;
        const int64_t nTotal = int64_t{m_nRate} * nDuration / 1000;
        const double dRamp = m_nRate * RAMP_SECONDS;
        const Uint32 nLowWater = BytesOf(m_nRate * LEAD_MS / 1000);
        int64_t nNext = 0;
        while (nNext < nTotal) {
            const size_t nCount = static_cast<size_t>(
                std::min<int64_t>(nTotal - nNext, static_cast<int64_t>(m_chunk.size())));
            for (size_t k = 0; k < nCount; ++k) {
                if (nFrequency <= 0) {
                    m_chunk[k] = 0;
                    continue;
                }
                const int64_t i = nNext + static_cast<int64_t>(k);
                const double dEdge = static_cast<double>(std::min(i, nTotal - i));
                const double dGain = std::min(1.0, dEdge / dRamp);
                m_chunk[k] = static_cast<Sint16>(
                    TONE_AMPLITUDE * dVolume * dGain *
                    std::sin(2.0 * dPi * nFrequency * static_cast<double>(i) / m_nRate));
            }
            SDL_QueueAudio(m_device, m_chunk.data(), BytesOf(nCount));
            nNext += static_cast<int64_t>(nCount);
            // Keep at most a chunk and a lead queued ahead of the device.
            WaitForQueuedBelow(BytesOf(m_chunk.size()) + nLowWater, tStart, nDuration);
        }
        WaitForQueuedBelow(nLowWater, tStart, nDuration);
    }

    void Rest() override
    {
        if (m_device != 0) {
            using namespace std::chrono;
            // Until SDL has taken the whole tone and played its last block.
            const auto tLimit = steady_clock::now() + milliseconds(DRAIN_LIMIT_MS);
            while (SDL_GetQueuedAudioSize(m_device) > 0 && steady_clock::now() < tLimit)
                std::this_thread::sleep_for(milliseconds(1));
            std::this_thread::sleep_for(milliseconds(m_nCallbackMs));
            CloseSdlAudioDevice(m_device);
            m_device = 0;
        }
        // SDL keeps data per thread (its error text) that it frees by itself only on threads it
        // made; the queue's thread may end before it sounds again.
        SDL_TLSCleanup();
    }

private:
    static Uint32 BytesOf(size_t nSamples)
    {
        return static_cast<Uint32>(nSamples * sizeof(Sint16));
    }

    void OpenDevice()
    {
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        m_device = OpenSdlAudioDevice(want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0)
            return;
        m_nRate = have.freq;
        m_nCallbackMs = 1000 * have.samples / have.freq + 1;
        m_chunk.assign(static_cast<size_t>(m_nRate * CHUNK_MS / 1000 + 1), 0);
        SDL_PauseAudioDevice(m_device, 0);
    }

    // Waits until less than nBytes are queued on the device. A device that stops taking its
    // samples is waited for no longer than the tone's length and the drain limit.
    void WaitForQueuedBelow(Uint32 nBytes, std::chrono::steady_clock::time_point tStart,
                            int nDuration)
    {
        using namespace std::chrono;
        const auto tLimit = tStart + milliseconds(nDuration + DRAIN_LIMIT_MS);
        while (SDL_GetQueuedAudioSize(m_device) >= nBytes && steady_clock::now() < tLimit)
            std::this_thread::sleep_for(milliseconds(2));
    }

    SDL_AudioDeviceID m_device = 0;
    int m_nRate = 0;
    int m_nCallbackMs = 0;
    std::vector<Sint16> m_chunk; // made when the device opens, reused for every tone
};

CToneQueue& SdlToneQueue()
{
    static CToneQueue s_queue(std::make_unique<CSdlToneSounder>());
    return s_queue;
}

} // namespace

void BeepThroughSdl(int nFrequency, int nDuration)
{
    SdlToneQueue().Add(nFrequency, nDuration, BeepVolume());
}

bool WaitForSdlTones(int nLimitMs)
{
    CToneQueue& queue = SdlToneQueue();
    if (queue.IsIdle())
        return false;
    queue.WaitUntilIdle(nLimitMs);
    return true;
}

void FinishSdlTones()
{
    SdlToneQueue().Finish();
}
