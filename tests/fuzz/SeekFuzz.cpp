// libFuzzer target for the stream index and seeking: the input is opened as an MPEG audio file
// by the index and by a decoder; the index walks it in steps of a size the input chooses, and
// between the steps the decoder seeks to frames the input chooses and decodes on from each.
//
// Input layout: eight bytes of settings, then the file.
//   0     the walk's step: 2^(value mod 24) bytes
//   1..6  three seek targets, 16 bits each, as a fraction of the frame count (the count's top
//         two values seek beyond the end)
//   7     frames decoded after each seek: value mod 32
// What must hold: every offset the index gives lies in the file, the length is finite, the
// trim and the priming are bounded, and decoding after a seek stays inside its buffers.
#include "FuzzInputFile.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/StreamIndex.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr size_t SETTINGS_BYTES = 8;
constexpr int SEEKS = 3;
// Bounds on the work per input: walk steps, and frames decoded at the end.
constexpr int MAX_WALK_STEPS = 4096;
constexpr int MAX_FINAL_FRAMES = 2000;
// Frames SeekFrame decodes before its target, at most: the history and the reservoir's reach.
constexpr long long MAX_PRIMING_FRAMES = 66;

// The decoder is large; one for the run, reset for every input (see DecoderFuzz.cpp).
CMpegAudioDecoder& Decoder()
{
    static const std::unique_ptr<CMpegAudioDecoder> s_pDecoder =
        std::make_unique<CMpegAudioDecoder>();
    return *s_pDecoder;
}

void Check(bool bHolds)
{
    if (!bHolds)
        __builtin_trap();
}

void CheckIndex(const CMpegStreamIndex& index, long long nFileBytes)
{
    const long long nFrames = index.FrameCount();
    Check(nFrames >= 0);
    Check(std::isfinite(index.Seconds()) && index.Seconds() >= 0.0);
    Check(index.AudioStart() >= 0 && index.AudioEnd() <= nFileBytes);
    for (const long long nFrame : {-1LL, 0LL, nFrames / 2, nFrames, nFrames + 1}) {
        const long long nOffset = index.FrameOffset(nFrame);
        Check(nOffset >= 0 && nOffset <= nFileBytes);
    }
    const SGaplessTrim trim = index.GaplessTrim();
    Check(trim.nSkipStart >= 0 && trim.nDropEnd >= 0);
}

// Decodes up to nFrames frames; each one's PCM stays inside its buffer.
void DecodeOn(CMpegAudioDecoder& decoder, int nFrames)
{
    for (int n = 0; n < nFrames && !decoder.m_nStreamEnd; ++n) {
        const int nResult = decoder.DecodeFrame();
        if (nResult == CMpegAudioDecoder::FRAME_INPUT_ENDED)
            break;
        if (nResult == CMpegAudioDecoder::FRAME_DECODED)
            Check(decoder.m_nSamples >= 0 && decoder.m_nSamples <= 1152);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < SETTINGS_BYTES)
        return 0;
    const long long nStep = 1LL << (pData[0] % 24);
    unsigned nTargets[SEEKS];
    for (int i = 0; i < SEEKS; ++i)
        nTargets[i] = (unsigned{pData[1 + 2 * i]} << 8) | pData[2 + 2 * i];
    const int nFramesPerSeek = pData[7] % 32;
    const long long nFileBytes = static_cast<long long>(nSize - SETTINGS_BYTES);
    const std::string& strPath = WriteFuzzInput(pData + SETTINGS_BYTES, nSize - SETTINGS_BYTES);

    CMpegStreamIndex index;
    if (!index.Open(strPath))
        return 0;
    CMpegAudioDecoder& decoder = Decoder();
    decoder.ResetStreamState();
    if (!decoder.Open(strPath))
        return 0;
    int nWalkSteps = 0;
    for (int i = 0; i < SEEKS; ++i) {
        CheckIndex(index, nFileBytes);
        // The targets run over the count and two frames beyond it.
        const long long nFrame =
            static_cast<long long>(static_cast<double>(nTargets[i]) / 65535.0 *
                                   static_cast<double>(index.FrameCount() + 2));
        Check(decoder.PrimingFrames(index, nFrame) <= MAX_PRIMING_FRAMES);
        decoder.SeekFrame(index, nFrame);
        DecodeOn(decoder, nFramesPerSeek);
        // The walk goes on a step after the first seek, and to its end after the second.
        const int nSteps = i == 0 ? 1 : MAX_WALK_STEPS;
        for (int s = 0; s < nSteps && nWalkSteps < MAX_WALK_STEPS && !index.Walk(nStep); ++s)
            ++nWalkSteps;
    }
    CheckIndex(index, nFileBytes);
    DecodeOn(decoder, MAX_FINAL_FRAMES);
    decoder.Close();
    return 0;
}
