// libFuzzer target: any bytes as an MPEG audio file, opened and decoded frame by frame to the
// end as the player would, at most 10,000 frames per input.
#include "MpegAudioDecoder.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string& InputPath()
{
    static const std::string s_path = "/tmp/virelmo-fuzz-" + std::to_string(getpid()) + ".bin";
    return s_path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FILE* pFile = std::fopen(InputPath().c_str(), "wb");
    if (!pFile)
        return 0;
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);

    // One decoder per input, so every input starts from the same state.
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    if (!pDecoder->Open(InputPath()))
        return 0;
    for (int nFrame = 0; nFrame < 10000; ++nFrame) {
        int nResult = pDecoder->DecodeFrame();
        if (pDecoder->m_nStreamEnd || nResult == 3)
            break;
        // The PCM of a decoded frame stays inside its buffer.
        if (nResult == 1 && (pDecoder->m_nSamples < 0 || pDecoder->m_nSamples > 1152))
            __builtin_trap();
    }
    pDecoder->Close();
    return 0;
}
