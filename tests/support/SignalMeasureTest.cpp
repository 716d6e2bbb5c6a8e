// The measurements used to compare decoded audio with its source, checked on signals whose
// frequency, level, delay and noise are known exactly.
#include "SignalMeasure.h"
#include "WavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::vector<double> GaussianNoise(size_t count, double sigma, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<double> out(count);
    for (double& x : out)
        x = normal(generator);
    return out;
}

void Add(std::vector<double>& to, const std::vector<double>& what, double gain = 1.0)
{
    for (size_t i = 0; i < to.size() && i < what.size(); ++i)
        to[i] += gain * what[i];
}

// What a decoder makes of a reference: `delay` samples of silence, the reference scaled by gain,
// then `tail` samples of silence.
std::vector<double> Delayed(const std::vector<double>& reference, int delay, double gain,
                            size_t tail)
{
    std::vector<double> out(size_t(delay) + reference.size() + tail, 0.0);
    for (size_t i = 0; i < reference.size(); ++i)
        out[size_t(delay) + i] = gain * reference[i];
    return out;
}

} // namespace

TEST(SignalMeasure, DominantFrequencyOfTonesInNoise)
{
    struct Case
    {
        double frequency, peak, rate, seconds;
        double otherFrequency, otherPeak; // a second, weaker or out-of-band tone
        double noiseSigma;
        double minHz, maxHz;
        double expected;
    };
    const Case cases[] = {
        {440, 0.5, 44100, 2, 0, 0, 0, 10, 0, 440},
        {1000.37, 0.25, 22050, 1, 0, 0, 0, 10, 0, 1000.37},
        {7000, 0.5, 16000, 0.5, 0, 0, 0, 10, 0, 7000},
        {50, 0.5, 48000, 1, 0, 0, 0, 10, 0, 50},
        // The stronger tone wins; with the band limited to it, the weaker one is found.
        {440, 0.5, 44100, 1, 3001.5, 0.1, 0.01, 10, 0, 440},
        {440, 0.5, 44100, 1, 3001.5, 0.1, 0.01, 1000, 5000, 3001.5},
        {750, 0.01, 32000, 1, 0, 0, 0.003, 10, 0, 750},
    };
    for (const Case& c : cases) {
        const size_t n = size_t(c.seconds * c.rate);
        std::vector<double> x = MakeSine(c.frequency, c.peak, c.rate, n, 0.3);
        Add(x, MakeSine(c.otherFrequency, c.otherPeak, c.rate, n, 1.1));
        Add(x, GaussianNoise(n, c.noiseSigma, 7));
        EXPECT_NEAR(DominantFrequency(x, c.rate, c.minHz, c.maxHz), c.expected, 0.05)
            << c.frequency << " Hz at " << c.rate << " Hz";
    }
    EXPECT_EQ(DominantFrequency(std::vector<double>(8, 0.5), 44100), 0.0);
}

TEST(SignalMeasure, LevelOfKnownSignals)
{
    EXPECT_NEAR(SineLevelDbfs(1.0), -3.0103, 1e-4);
    for (double peak : {1.0, 0.5, 0.25, 0.001}) {
        const std::vector<double> x = MakeSine(997, peak, 44100, 44100);
        EXPECT_NEAR(LevelDbfs(x), SineLevelDbfs(peak), 0.05) << "peak " << peak;
    }
    EXPECT_NEAR(LevelDbfs(std::vector<double>(1000, -0.5)), -6.0206, 1e-4);
    EXPECT_EQ(LevelDbfs(std::vector<double>(1000, 0.0)), SILENCE_DBFS);
    EXPECT_EQ(LevelDbfs({}), SILENCE_DBFS);
}

TEST(SignalMeasure, DelayIsFoundExactly)
{
    // A pure tone only gives its delay away at its start and end; noise bursts everywhere.
    const std::vector<double> tone = MakeSine(1000, 0.5, 44100, 44100);
    std::vector<double> bursts = GaussianNoise(44100, 0.2, 3);
    for (size_t i = 0; i < bursts.size(); ++i) {
        if (i % 11025 > 1000)
            bursts[i] = 0.0;
    }
    struct Case
    {
        const std::vector<double>* reference;
        int delay;
        double gain;
        double noiseSigma;
    };
    const Case cases[] = {
        {&tone, 0, 1.0, 0.0},     {&tone, 1, 0.9, 0.001},     {&tone, 529, 1.0, 0.01},
        {&tone, 1105, 0.7, 0.01}, {&tone, 2999, 1.0, 0.0},    {&tone, 3000, 1.2, 0.01},
        {&bursts, 0, 1.0, 0.0},   {&bursts, 1105, 0.8, 0.02},
    };
    for (const Case& c : cases) {
        std::vector<double> decoded = Delayed(*c.reference, c.delay, c.gain, 1500);
        Add(decoded, GaussianNoise(decoded.size(), c.noiseSigma, 11));
        EXPECT_EQ(BestDelay(decoded, *c.reference, 3000), c.delay) << "gain " << c.gain;
    }
}

TEST(SignalMeasure, SnrOfToneWithKnownNoise)
{
    const double dPeak = 0.5;
    const std::vector<double> reference = MakeSine(440, dPeak, 44100, 88200);
    for (double snr : {10.0, 30.0, 60.0}) {
        const double dGain = 0.9;
        // Noise power = signal power / 10^(snr / 10), the signal being the scaled sine.
        const double dSigma = std::sqrt(dGain * dGain * dPeak * dPeak / 2 / std::pow(10, snr / 10));
        std::vector<double> decoded = Delayed(reference, 1105, dGain, 2000);
        Add(decoded, GaussianNoise(decoded.size(), dSigma, 5));
        const SignalMatch match = MatchReference(decoded, reference, 3000, 1000);
        EXPECT_EQ(match.delay, 1105);
        EXPECT_NEAR(match.gain, dGain, 0.01);
        EXPECT_NEAR(match.snrDb, snr, 0.2);
    }
    // Exact copies, silent references and silent output.
    const std::vector<double> same = Delayed(reference, 40, 0.5, 100);
    EXPECT_EQ(SnrDb(same, reference, 40, 0, reference.size()), PERFECT_SNR_DB);
    EXPECT_EQ(SnrDb(same, std::vector<double>(100, 0.0), 0, 0, 100), 0.0);
    double dGain = 1.0;
    EXPECT_EQ(SnrDb(std::vector<double>(10, 0.0), reference, 0, 0, reference.size(), &dGain), 0.0);
    EXPECT_EQ(dGain, 0.0);
}

TEST(SignalMeasure, SixteenBitSineThroughWavGivesQuantisationSnr)
{
    // A sine of peak 0.5 rounded to 16 bits: noise of 1/12 LSB^2 against a sine 6 dB below full
    // scale, 6.02 * 16 + 1.76 - 6.02 = 92.1 dB.
    const std::vector<double> reference = MakeSine(1234.5, 0.5, 48000, 48000);
    std::vector<uint8_t> bytes = {'R', 'I', 'F',  'F',  0,   0,   0,   0,    'W',  'A', 'V',
                                  'E', 'f', 'm',  't',  ' ', 16,  0,   0,    0,    1,   0,
                                  1,   0,   0x80, 0xBB, 0,   0,   0,   0x77, 1,    0,   2,
                                  0,   16,  0,    'd',  'a', 't', 'a', 0,    0x77, 1,   0};
    for (double x : reference) {
        const auto s = static_cast<int16_t>(std::lround(x * 32768));
        bytes.push_back(uint8_t(s & 0xFF));
        bytes.push_back(uint8_t((s >> 8) & 0xFF));
    }
    WavAudio wav;
    std::string error;
    ASSERT_TRUE(ParseWav(bytes, wav, error)) << error;
    const std::vector<double> decoded = ChannelSamples(wav, 0);
    const SignalMatch match = MatchReference(decoded, reference);
    EXPECT_EQ(match.delay, 0);
    EXPECT_NEAR(match.snrDb, 92.1, 0.5);
}
