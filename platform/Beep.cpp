#include "platform/Beep.h"

#include "platform/ToneQueue.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex s_mutex;
BeepOutput s_fnOutput = BeepAsSilence;
double s_dVolume = 1.0;

} // namespace

void Beep(int nFrequency, int nDuration)
{
    BeepOutput fnOutput;
    {
        // Only the copy is made under the lock; the output runs after its release, so a long tone
        // does not block SetBeepOutput.
        std::lock_guard<std::mutex> lock(s_mutex);
        fnOutput = s_fnOutput;
    }
    if (fnOutput)
        fnOutput(nFrequency, nDuration);
}

BeepOutput SetBeepOutput(BeepOutput fnOutput)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::swap(s_fnOutput, fnOutput);
    return fnOutput;
}

void SetBeepVolume(double dVolume)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_dVolume = dVolume > 0.0 ? std::min(dVolume, 1.0) : 0.0; // also NaN
}

double BeepVolume()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_dVolume;
}

namespace {

// Sounds nothing for the tone's length.
class CSilentSounder : public CToneSounder
{
public:
    void Sound(int /*nFrequency*/, int nDuration, double /*dVolume*/) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(nDuration));
    }
};

} // namespace

void BeepAsSilence(int nFrequency, int nDuration)
{
    // The silences follow one another on a thread of their own, as tones do: the window goes
    // on at once, and a burst of stop commands is not held up by a closing signal each.
    // Silence that finds the queue full of silences is not missed.
    static CToneQueue s_silences(std::make_unique<CSilentSounder>());
    s_silences.AddIfRoom(nFrequency, nDuration);
}

void BeepWithoutWaiting(int /*nFrequency*/, int /*nDuration*/) {}
