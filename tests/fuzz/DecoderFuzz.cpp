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

// One decoder for the whole run: building its constant tables costs more than decoding a
// typical input, so each input gets the decoder reset to its state after construction instead
// of a new one; every input still starts from the same state.
CMpegAudioDecoder& Decoder()
{
    static const std::unique_ptr<CMpegAudioDecoder> s_pDecoder =
        std::make_unique<CMpegAudioDecoder>();
    return *s_pDecoder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FILE* pFile = std::fopen(InputPath().c_str(), "wb");
    if (!pFile)
        return 0;
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);

    CMpegAudioDecoder& decoder = Decoder();
    decoder.ResetStreamState();
    const bool bOpen = decoder.Open(InputPath());
    // The decoder holds the file open from here on; the name is no longer needed.
    std::remove(InputPath().c_str());
    if (!bOpen)
        return 0;
    for (int nFrame = 0; nFrame < 10000; ++nFrame) {
        int nResult = decoder.DecodeFrame();
        if (decoder.m_nStreamEnd || nResult == CMpegAudioDecoder::FRAME_INPUT_ENDED)
            break;
        // The PCM of a decoded frame stays inside its buffer.
        if (nResult == CMpegAudioDecoder::FRAME_DECODED &&
            (decoder.m_nSamples < 0 || decoder.m_nSamples > 1152))
            __builtin_trap();
    }
    decoder.Close();
    return 0;
}
