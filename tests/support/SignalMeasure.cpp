#include "SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

using Complex = std::complex<double>;

size_t NextPow2(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// In-place radix-2 FFT; the size must be a power of two. The inverse is unscaled. Twiddle factors
// are computed directly rather than by repeated multiplication, so the error stays near rounding.
void Fft(std::vector<Complex>& a, bool bInverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    std::vector<Complex> twiddle(n / 2);
    const double dSign = bInverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n / 2; ++k)
        twiddle[k] = std::polar(1.0, dSign * 2.0 * std::numbers::pi * double(k) / double(n));
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t nStep = n / len;
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * twiddle[k * nStep];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Squared magnitude of sum x[n] e^(-2 pi i f n / rate). The phasor is advanced by multiplication
// and set exactly every 1024 samples so that its rounding error cannot build up.
double SpectrumPower(const std::vector<double>& x, double frequency, double rate)
{
    const double dOmega = -2.0 * std::numbers::pi * frequency / rate;
    const Complex step = std::polar(1.0, dOmega);
    Complex sum = 0.0;
    Complex phasor = 1.0;
    for (size_t n = 0; n < x.size(); ++n) {
        if (n % 1024 == 0)
            phasor = std::polar(1.0, dOmega * double(n));
        sum += x[n] * phasor;
        phasor *= step;
    }
    return std::norm(sum);
}

} // namespace

std::vector<double> MakeSine(double frequency, double peak, double rate, size_t count, double phase)
{
    std::vector<double> out(count);
    for (size_t n = 0; n < count; ++n)
        out[n] = peak * std::sin(2.0 * std::numbers::pi * frequency * double(n) / rate + phase);
    return out;
}

double LevelDbfs(std::span<const double> samples)
{
    double dSum = 0.0;
    for (double s : samples)
        dSum += s * s;
    if (samples.empty() || dSum <= 0.0)
        return SILENCE_DBFS;
    return std::max(SILENCE_DBFS, 10.0 * std::log10(dSum / double(samples.size())));
}

double SineLevelDbfs(double peak)
{
    return peak > 0.0 ? 20.0 * std::log10(peak / std::numbers::sqrt2) : SILENCE_DBFS;
}

double DominantFrequency(std::span<const double> samples, double rate, double minHz, double maxHz)
{
    const size_t nCount = samples.size();
    if (nCount < 16 || rate <= 0.0)
        return 0.0;
    if (maxHz <= 0.0 || maxHz > rate / 2.0)
        maxHz = rate / 2.0;
    minHz = std::max(minHz, 0.0);

    // The Hann window keeps the leakage of other components, and of the tone's own image at
    // negative frequency, far below the main lobe.
    std::vector<double> windowed(nCount);
    for (size_t n = 0; n < nCount; ++n) {
        const double w =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / double(nCount - 1));
        windowed[n] = w * samples[n];
    }

    // Coarse search: the strongest bin of an FFT at least as long as the signal.
    const size_t nFft = NextPow2(nCount);
    std::vector<Complex> spectrum(nFft);
    std::copy(windowed.begin(), windowed.end(), spectrum.begin());
    Fft(spectrum, false);
    const double dBinHz = rate / double(nFft);
    const size_t nLo = std::max<size_t>(1, size_t(std::ceil(minHz / dBinHz)));
    const size_t nHi = std::min(nFft / 2, size_t(std::floor(maxHz / dBinHz)));
    if (nLo > nHi)
        return 0.0;
    size_t nBest = nLo;
    for (size_t k = nLo; k <= nHi; ++k) {
        if (std::norm(spectrum[k]) > std::norm(spectrum[nBest]))
            nBest = k;
    }

    // Fine search: the true peak lies within half a bin of the best bin, well inside the window's
    // main lobe (two bins either side), where the power is unimodal; a golden-section search finds
    // it.
    double a = std::max(minHz, (double(nBest) - 1.0) * dBinHz);
    double b = std::min(maxHz, (double(nBest) + 1.0) * dBinHz);
    const double dRatio = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - dRatio * (b - a);
    double d = a + dRatio * (b - a);
    double fc = SpectrumPower(windowed, c, rate);
    double fd = SpectrumPower(windowed, d, rate);
    for (int i = 0; i < 60 && b - a > 1e-7; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - dRatio * (b - a);
            fc = SpectrumPower(windowed, c, rate);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + dRatio * (b - a);
            fd = SpectrumPower(windowed, d, rate);
        }
    }
    return (a + b) / 2.0;
}

int BestDelay(std::span<const double> decoded, std::span<const double> reference, int maxLag)
{
    if (maxLag <= 0 || reference.empty() || decoded.empty())
        return 0;
    const size_t nLags = size_t(maxLag) + 1;
    std::vector<double> correlation(nLags, 0.0);

    // The reference is taken in blocks; each block is correlated with the decoded samples it can
    // meet within the lag range, by FFT. The transform is long enough that no lag of interest
    // wraps around, so the sums are exact up to rounding.
    const size_t nBlock = std::max<size_t>(8192, NextPow2(nLags));
    const size_t nFft = NextPow2(nBlock + nLags);
    std::vector<Complex> ref(nFft);
    std::vector<Complex> dec(nFft);
    for (size_t nStart = 0; nStart < reference.size(); nStart += nBlock) {
        const size_t nLen = std::min(nBlock, reference.size() - nStart);
        std::fill(ref.begin(), ref.end(), Complex(0.0));
        std::fill(dec.begin(), dec.end(), Complex(0.0));
        for (size_t n = 0; n < nLen; ++n)
            ref[n] = reference[nStart + n];
        for (size_t n = 0; n < nLen + nLags - 1 && nStart + n < decoded.size(); ++n)
            dec[n] = decoded[nStart + n];
        Fft(ref, false);
        Fft(dec, false);
        for (size_t k = 0; k < nFft; ++k)
            dec[k] *= std::conj(ref[k]);
        Fft(dec, true);
        for (size_t lag = 0; lag < nLags; ++lag)
            correlation[lag] += dec[lag].real() / double(nFft);
    }

    size_t nBest = 0;
    for (size_t lag = 1; lag < nLags; ++lag) {
        if (correlation[lag] > correlation[nBest])
            nBest = lag;
    }
    return int(nBest);
}

double SnrDb(std::span<const double> decoded, std::span<const double> reference, int delay,
             size_t begin, size_t end, double* pGain)
{
    end = std::min(end, reference.size());
    auto decodedAt = [&](size_t n) {
        const long long i = static_cast<long long>(n) + delay;
        return i >= 0 && i < static_cast<long long>(decoded.size()) ? decoded[size_t(i)] : 0.0;
    };
    double dCross = 0.0;
    double dRefEnergy = 0.0;
    for (size_t n = begin; n < end; ++n) {
        dCross += decodedAt(n) * reference[n];
        dRefEnergy += reference[n] * reference[n];
    }
    const double dGain = dRefEnergy > 0.0 ? dCross / dRefEnergy : 0.0;
    if (pGain)
        *pGain = dGain;
    if (dRefEnergy <= 0.0)
        return 0.0;
    double dNoise = 0.0;
    for (size_t n = begin; n < end; ++n) {
        const double e = decodedAt(n) - dGain * reference[n];
        dNoise += e * e;
    }
    const double dSignal = dGain * dGain * dRefEnergy;
    if (dSignal <= 0.0)
        return 0.0;
    if (dNoise <= 0.0)
        return PERFECT_SNR_DB;
    return std::min(PERFECT_SNR_DB, 10.0 * std::log10(dSignal / dNoise));
}

SignalMatch MatchReference(std::span<const double> decoded, std::span<const double> reference,
                           int maxLag, size_t margin)
{
    SignalMatch match;
    match.delay = BestDelay(decoded, reference, maxLag);
    const size_t nEnd = reference.size() > margin ? reference.size() - margin : 0;
    match.snrDb = SnrDb(decoded, reference, match.delay, margin, nEnd, &match.gain);
    return match;
}
