// Inputs the fuzzer found faults with, decoded to the end: no crash, no sanitizer report (in the
// sanitizer build), and every frame's PCM inside its buffer. The faults they found did not show
// in the output of a normal build, so each also has a direct check below that does.
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

TEST(FuzzRegressions, EveryFoundInputDecodesToTheEnd)
{
    const auto dir = std::filesystem::path(VIRELMO_SOURCE_DIR) / "tests/fuzz/regressions/decoder";
    int nInputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++nInputs;
        SCOPED_TRACE(entry.path().filename().string());
        auto d = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(d->Open(entry.path().string()));
        int nCalls = 0;
        while (!d->m_nStreamEnd && nCalls < 10000) {
            int nResult = d->DecodeFrame();
            EXPECT_GE(nResult, CMpegAudioDecoder::FRAME_NOT_USABLE);
            EXPECT_LE(nResult, CMpegAudioDecoder::FRAME_INPUT_ENDED);
            EXPECT_LE(d->m_nSamples, 1152);
            ++nCalls;
        }
        EXPECT_TRUE(d->m_nStreamEnd);
    }
    EXPECT_GT(nInputs, 0);
}

// lsf-intensity-short-scalefactor-31.mp3: a 5-bit short-block scale factor of 31 with
// scalefac_scale 1 needs the factor 2^(-62/2), beyond the 32 entries that 4-bit scale factors
// need; a table of 32 gave a factor from whatever lay behind it.
TEST(FuzzRegressions, ShortScaleFactor31TakesItsOwnFactor)
{
    auto d = std::make_unique<CMpegAudioDecoder>();
    d->m_nId = 0; // 22.05 kHz: 5-bit scale factors occur in intensity-coded right channels
    d->m_nSamplingIndex = 0;
    GranuleInfo& g = d->m_sideInfo.ch[0].gr[0];
    g = GranuleInfo{};
    g.window_switching_flag = 1;
    g.block_type = 2;
    g.global_gain = 210; // 2^0
    g.scalefac_scale = 1;
    for (auto& window : d->m_scalefac[0].s)
        for (int& sf : window)
            sf = 31;
    for (int& q : d->m_nQuant)
        q = 0;
    d->m_nQuant[0] = 1;
    double xr[CMpegAudioDecoder::GRANULE_LINES];
    d->RequantiseSpectrum(xr, 0, 0);
    EXPECT_DOUBLE_EQ(xr[0], std::ldexp(1.0, -31));
}
