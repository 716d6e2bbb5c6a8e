// Measurements for comparing decoded PCM with the signal it was made from.
//
// Samples are doubles in full-scale units: 16-bit PCM divided by 32768 (ChannelSamples in
// WavReader.h), so a sine of peak 1.0 spans the whole 16-bit range.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// peak * sin(2 pi frequency n / rate + phase) for n = 0 .. count - 1.
std::vector<double> MakeSine(double frequency, double peak, double rate, size_t count,
                             double phase = 0.0);

// Level in dB relative to full scale: 10 log10 of the mean square, so a sine of peak 1.0 measures
// -3.01 dBFS. Silence and an empty span give SILENCE_DBFS.
constexpr double SILENCE_DBFS = -400.0;
double LevelDbfs(std::span<const double> samples);
// The level LevelDbfs gives for a long sine of the given peak: 20 log10(peak / sqrt 2).
double SineLevelDbfs(double peak);

// Frequency in Hz of the strongest sinusoid between minHz and maxHz (maxHz 0 means rate / 2). The
// peak is found on a Hann-windowed FFT and refined on the windowed spectrum to a small fraction of
// a bin, so a steady tone of a second or more is placed within a few hundredths of a hertz. Fewer
// than 16 samples give 0.
double DominantFrequency(std::span<const double> samples, double rate, double minHz = 10.0,
                         double maxHz = 0.0);

// The delay d in 0..maxLag for which decoded[n + d] best matches reference[n]: the lag with the
// largest cross-correlation sum over the whole reference (decoded samples past its end count as
// zero; ties go to the smaller lag). For a signal with its own structure (noise, bursts, music)
// the lag is exact. For a steady tone every lag a whole number of periods away fits equally well
// inside the signal, and only the tone's start and end can decide; a lossy codec smears both, so
// after encoding the lag found may be off by whole periods. Measurements that leave out a few
// periods at each end (MatchReference's margin) give the same result at any of those lags.
int BestDelay(std::span<const double> decoded, std::span<const double> reference, int maxLag);

// Signal-to-noise ratio in dB of decoded against reference at a given delay, over the reference
// indices [begin, end): the least-squares gain g = sum(d r) / sum(r r) is fitted first, then
// SNR = 10 log10(sum (g r)^2 / sum (d - g r)^2) with d = decoded[n + delay]. Decoded samples past
// its end count as zero. A perfect match gives PERFECT_SNR_DB; a silent reference gives 0 dB.
// The gain is stored in *pGain when it is given.
constexpr double PERFECT_SNR_DB = 400.0;
double SnrDb(std::span<const double> decoded, std::span<const double> reference, int delay,
             size_t begin, size_t end, double* pGain = nullptr);

struct SignalMatch
{
    int delay = 0;      // samples by which decoded lags reference
    double gain = 0.0;  // least-squares gain of decoded over reference
    double snrDb = 0.0; // after alignment and gain
};

// Aligns decoded with reference (BestDelay over 0..maxLag), then measures gain and SNR over the
// reference with `margin` samples left out at each end, where encoders smear a sharp start or end.
SignalMatch MatchReference(std::span<const double> decoded, std::span<const double> reference,
                           int maxLag = 3000, size_t margin = 0);
