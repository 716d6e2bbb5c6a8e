// Inputs the fuzzer found faults with, decoded to the end: no crash, no sanitizer report (in the
// sanitizer build), and every frame's PCM inside its buffer.
#include "MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

TEST(FuzzRegressions, EveryFoundInputDecodesToTheEnd)
{
    const auto dir = std::filesystem::path(VIRELMO_SOURCE_DIR) / "tests/fuzz/regressions";
    int nInputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++nInputs;
        SCOPED_TRACE(entry.path().filename().string());
        auto d = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(d->Open(entry.path().string()));
        int nCalls = 0;
        while (!d->m_nStreamEnd && nCalls < 10000) {
            int nResult = d->DecodeFrame();
            EXPECT_GE(nResult, 0);
            EXPECT_LE(nResult, 3);
            EXPECT_LE(d->m_nSamples, 1152);
            ++nCalls;
        }
        EXPECT_TRUE(d->m_nStreamEnd);
    }
    EXPECT_GT(nInputs, 0);
}
