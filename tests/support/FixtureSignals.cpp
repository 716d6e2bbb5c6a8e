/*
 * Turns the fixture table into what tests consume: computed reference samples, parameter lists,
 * readable names and file paths.
 */
#include "FixtureSignals.h"

#include "SignalMeasure.h"
#include "TestFiles.h"

#include <cctype>
#include <cmath>

std::vector<double> FixtureReference(const FixtureSignal& signal, int channel)
{
    if (signal.kind != FixtureKind::Tones || channel < 0 || channel > 1)
        return {};
    // A mono fixture fills only tones[0], so both channels read that entry.
    const FixtureTone& tone = signal.tones[signal.channels == 1 ? 0 : channel];
    // Rounding to the nearest sample keeps a product just below a whole number from losing one;
    // 2.0 s at 44100 Hz gives 88200.
    const auto nCount = static_cast<size_t>(std::lround(signal.seconds * signal.sampleRate));
    return MakeSine(tone.frequency, tone.peak, signal.sampleRate, nCount);
}

std::vector<FixtureSignal> AudioFixtures()
{
    std::vector<FixtureSignal> list;
    for (const FixtureSignal& signal : FIXTURE_SIGNALS) {
        if (signal.kind != FixtureKind::Empty)
            list.push_back(signal);
    }
    return list;
}

std::string FixtureTestName(const FixtureSignal& signal)
{
    std::string name = signal.file;
    for (char& c : name) {
        // GoogleTest parameter names allow no dots or dashes: "empty.mp3" becomes "empty_mp3".
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

void PrintTo(const FixtureSignal& signal, std::ostream* os)
{
    *os << signal.file;
}

std::vector<std::string> FixtureAndDemoPaths()
{
    std::vector<std::string> paths;
    for (const FixtureSignal& signal : FIXTURE_SIGNALS)
        paths.push_back(FixturePath(signal.file));
    paths.push_back(std::string(VIRELMO_SOURCE_DIR) + "/" + DEMO_SIGNAL.file);
    return paths;
}
