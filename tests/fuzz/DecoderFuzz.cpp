// libFuzzer target: any bytes as an MPEG audio file, opened and decoded frame by frame to the
// end as the player would, at most 10,000 frames per input.
#include "FuzzInputFile.h"
#include "decoder/MpegAudioDecoder.h"

#include <cstdint>
#include <memory>

namespace {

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
    const std::string& strPath = WriteFuzzInput(pData, nSize);
    CMpegAudioDecoder& decoder = Decoder();
    decoder.ResetStreamState();
    if (!decoder.Open(strPath))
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
