// virelmo-decode: decodes an MPEG audio file with the player's decoder and writes exactly the
// PCM the player queues on the sound device, as a 16-bit stereo WAV file (or raw with --raw).
#include "decoder/GaplessTrimmer.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/StreamIndex.h"
#include "platform/WavFileWriter.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: virelmo-decode [--raw] [--gapless] [--] IN OUT\n"
                 "  decodes the MPEG audio file IN to a 16-bit stereo WAV file OUT (--raw:\n"
                 "  headerless PCM, OUT - for stdout; --gapless: less the encoder's delay\n"
                 "  and padding; after --, names that start with a dash are files)\n");
    return 2;
}

struct SOptions
{
    bool bRaw = false;
    bool bGapless = false;
    std::string strIn;
    std::string strOut;
};

// The command line: false when it is not of the usage's form.
bool ParseArguments(int argc, char** argv, SOptions* pOptions)
{
    int nPositional = 0;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const bool bName = bOptionsEnded || arg.empty() || arg[0] != '-' || arg == "-";
        if (bName && nPositional == 0)
            pOptions->strIn = arg, ++nPositional;
        else if (bName && nPositional == 1)
            pOptions->strOut = arg, ++nPositional;
        else if (bName)
            return false;
        else if (arg == "--")
            bOptionsEnded = true;
        else if (arg == "--raw")
            pOptions->bRaw = true;
        else if (arg == "--gapless")
            pOptions->bGapless = true;
        else
            return false; // -h, --help and anything unknown
    }
    return nPositional == 2;
}

// What the decoding did, for the summary line.
struct SCounts
{
    long nPlayed = 0;
    long nRefused[4] = {0, 0, 0, 0}; // by the decoder's result
};

// Decodes up to the first frame that decodes, as the player searches it before opening the
// device; false when the input ends first.
bool DecodeFirstFrame(CMpegAudioDecoder& decoder, SCounts* pCounts)
{
    for (;;) {
        const int nResult = decoder.DecodeFrame();
        if (nResult == CMpegAudioDecoder::FRAME_DECODED)
            return true;
        if (decoder.m_nStreamEnd)
            return false;
        ++pCounts->nRefused[nResult & 3];
    }
}

// Creates the output at the stream's rate: 0, or the exit status after its message.
int CreateOutput(CWavFileWriter& writer, const SOptions& options, int nRate)
{
    const std::string strTarget = options.strOut == "-" ? "/dev/stdout" : options.strOut;
    if (writer.Create(strTarget, nRate, 2, 16, options.bRaw))
        return 0;
    if (writer.Failure() == CWavFileWriter::EFailure::IsInput) {
        // Writing would destroy the very file being decoded.
        std::fprintf(stderr,
                     "virelmo-decode: cannot write output '%s': it is the input file, "
                     "which is left as it is\n",
                     options.strOut.c_str());
        return 3;
    }
    std::fprintf(stderr, "virelmo-decode: cannot write output '%s': %s\n", options.strOut.c_str(),
                 std::strerror(writer.FailureErrno()));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseArguments(argc, argv, &options))
        return Usage();
    const std::string& strIn = options.strIn;
    const std::string& strOut = options.strOut;

    // The decoder is large (its tables and filter state); keep it off the stack.
    auto pDecoder = std::make_unique<CMpegAudioDecoder>();
    CMpegAudioDecoder& decoder = *pDecoder;
    // The file gets sound only: Layer I and II frames need not make lines for a picture.
    decoder.m_bLayer12Lines = false;
    if (!decoder.Open(strIn)) {
        std::fprintf(stderr, "virelmo-decode: cannot open input '%s': %s\n", strIn.c_str(),
                     decoder.m_nOpenError == ENAMETOOLONG ? "path too long"
                                                          : std::strerror(decoder.m_nOpenError));
        return 1;
    }

    // Gapless: the stream's own description says what the encoder added; a file that tells
    // nothing is written whole.
    SGaplessTrim trim;
    if (options.bGapless) {
        CMpegStreamIndex index;
        if (index.Open(strIn))
            trim = index.GaplessTrim();
    }
    CGaplessTrimmer trimmer(trim);

    auto tStart = std::chrono::steady_clock::now();
    SCounts counts;
    if (!DecodeFirstFrame(decoder, &counts)) {
        std::fprintf(stderr, "virelmo-decode: no playable MPEG audio frame in '%s'\n",
                     strIn.c_str());
        return 1;
    }
    int nRate = decoder.GetSamplingRate();
    if (nRate == 0) {
        std::fprintf(stderr, "virelmo-decode: '%s' has a reserved sampling rate\n", strIn.c_str());
        return 1;
    }

    // The output goes out in blocks of many frames, not a write per frame.
    CWavFileWriter writer(size_t{1} << 16);
    if (const int nStatus = CreateOutput(writer, options, nRate))
        return nStatus;
    const auto fnWriteFrame = [&]() {
        if (!options.bGapless)
            return writer.Append(decoder.m_pcmBuffer, 4 * static_cast<size_t>(decoder.m_nSamples));
        const std::span<const int16_t> pcm = trimmer.Add(decoder.m_pcmBuffer, decoder.m_nSamples);
        return writer.Append(pcm.data(), 2 * pcm.size());
    };
    bool bWriteOk = fnWriteFrame();
    ++counts.nPlayed;

    // Then frame by frame until the input ends; the frame during which it ended is not played.
    while (bWriteOk) {
        const int nResult = decoder.DecodeFrame();
        if (decoder.m_nStreamEnd)
            break;
        if (nResult == CMpegAudioDecoder::FRAME_DECODED) {
            bWriteOk = fnWriteFrame();
            ++counts.nPlayed;
        } else {
            ++counts.nRefused[nResult & 3];
        }
    }
    if (!writer.Finish() || !bWriteOk) {
        const char* pszReason = writer.Failure() == CWavFileWriter::EFailure::TooLong
                                    ? "more sound than a WAV file can hold"
                                    : std::strerror(writer.FailureErrno());
        std::fprintf(stderr, "virelmo-decode: writing '%s' failed: %s\n", strOut.c_str(),
                     pszReason);
        return 1;
    }

    double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    double dAudio = static_cast<double>(writer.DataBytes()) / (4.0 * nRate);
    std::fprintf(stderr,
                 "virelmo-decode: %ld frames played, refused: %ld (result 0), %ld (result 2); "
                 "%.2f s of audio at %d Hz; %.0fx real time\n",
                 counts.nPlayed, counts.nRefused[CMpegAudioDecoder::FRAME_NOT_USABLE],
                 counts.nRefused[CMpegAudioDecoder::FRAME_RESERVED_LAYER], dAudio, nRate,
                 dSeconds > 0 ? dAudio / dSeconds : 0.0);
    return 0;
}
