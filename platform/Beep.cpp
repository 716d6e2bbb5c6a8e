/*
 * Passes a tone on to a replaceable output function, which a mutex guards while it is read or
 * swapped.
 */
#include "Beep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex s_mutex;
BeepOutput s_fnOutput = BeepAsSilence;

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

void BeepAsSilence(int /*nFrequency*/, int nDuration)
{
    if (nDuration > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nDuration));
}

void BeepWithoutWaiting(int /*nFrequency*/, int /*nDuration*/) {}
