#include "FixtureSignals.h"

#include "SignalMeasure.h"

#include <cmath>

std::vector<double> FixtureReference(const FixtureSignal& signal, int channel)
{
    if (signal.kind != FixtureKind::Tones || channel < 0 || channel > 1)
        return {};
    const FixtureTone& tone = signal.tones[signal.channels == 1 ? 0 : channel];
    const auto nCount = static_cast<size_t>(std::lround(signal.seconds * signal.sampleRate));
    return MakeSine(tone.frequency, tone.peak, signal.sampleRate, nCount);
}
