// virelmo-longrun: decodes one file again and again through one decoder object, as a long
// listening session would, for a given number of hours of audio, with the reservoir's running
// write index started near the point where it is brought back into range. Every repetition
// after the first must give the same PCM (the first starts from silent filter memories), and
// memory must not grow. Prints one line per hour of audio and a summary.
#include "decoder/MpegAudioDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

namespace {

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: virelmo-longrun FILE HOURS\n");
        return 2;
    }
    const double dHours = std::atof(argv[2]);
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    CMpegAudioDecoder& d = *pDecoder;
    // Start the writer's running index a little below the point where it is moved back, so the
    // move happens early in the run.
    d.m_nMainWritePos = (1 << 30) - 4096 * 1000;

    double dAudio = 0.0;
    double dNextReport = 3600.0;
    uint64_t nFirstHash = 0;
    long nRepetitions = 0;
    long nRssAfterFirst = 0;
    while (dAudio < dHours * 3600.0) {
        if (!d.Open(argv[1])) {
            std::fprintf(stderr, "virelmo-longrun: cannot open %s\n", argv[1]);
            return 1;
        }
        uint64_t nHash = 1469598103934665603ull;
        long nPairs = 0;
        int nRate = 44100;
        for (;;) {
            int nResult = d.DecodeFrame();
            if (d.m_nStreamEnd)
                break;
            if (nResult != CMpegAudioDecoder::FRAME_DECODED)
                continue;
            nRate = d.GetSamplingRate();
            nPairs += d.m_nSamples;
            const auto* p = reinterpret_cast<const unsigned char*>(d.m_pcmBuffer);
            for (int i = 0; i < 4 * d.m_nSamples; ++i)
                nHash = (nHash ^ p[i]) * 1099511628211ull;
        }
        ++nRepetitions;
        dAudio += static_cast<double>(nPairs) / nRate;
        if (nRepetitions == 2) {
            nFirstHash = nHash;
            nRssAfterFirst = PeakRssKb();
        } else if (nRepetitions > 2 && nHash != nFirstHash) {
            std::fprintf(stderr, "virelmo-longrun: repetition %ld differs\n", nRepetitions);
            return 1;
        }
        if (dAudio >= dNextReport) {
            std::printf("%.0f h of audio, %ld repetitions, write index %d, peak RSS %ld KB\n",
                        dAudio / 3600.0, nRepetitions, d.m_nMainWritePos, PeakRssKb());
            std::fflush(stdout);
            dNextReport += 3600.0;
        }
    }
    std::printf("done: %.1f h of audio in %ld repetitions, all equal; peak RSS %ld KB "
                "(%ld KB after the second)\n",
                dAudio / 3600.0, nRepetitions, PeakRssKb(), nRssAfterFirst);
    return PeakRssKb() > nRssAfterFirst + 1024 ? 1 : 0;
}
