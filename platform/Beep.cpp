#include "Beep.h"

#include <algorithm>
#include <chrono>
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

void BeepAsSilence(int /*nFrequency*/, int nDuration)
{
    if (nDuration > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nDuration));
}

void BeepWithoutWaiting(int /*nFrequency*/, int /*nDuration*/) {}
