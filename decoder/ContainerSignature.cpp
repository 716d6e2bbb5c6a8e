// The start of a stream: files of other kinds of audio (and MIDI) are recognised by the signature
// they begin with and refused before any byte of them is searched for frames; their samples and
// codes hold byte runs that look like MPEG audio headers, and playing those is loud noise. A
// RIFF/WAVE file whose format is MPEG audio is entered: the search starts at its data chunk.
#include "decoder/ContainerSignature.h"

#include "decoder/MpegAudioDecoder.h"

#include <cstring>

namespace {

// Formats that never hold an MPEG audio elementary stream.
const SContainerSignature s_foreignSignatures[] = {
    {0, 4, "fLaC"},                             // FLAC
    {0, 4, "OggS"},                             // Ogg (Vorbis, Opus, FLAC, Speex)
    {4, 4, "ftyp"},                             // MP4, M4A, 3GP, QuickTime
    {0, 4, "\x1A\x45\xDF\xA3"},                 // Matroska, WebM (EBML)
    {0, 4, "MPCK"},                             // Musepack SV8
    {0, 3, "MP+"},                              // Musepack SV7
    {0, 4, "wvpk"},                             // WavPack
    {0, 4, "MAC "},                             // Monkey's Audio
    {0, 4, ".snd"},                             // Sun/NeXT AU
    {0, 4, "caff"},                             // Core Audio Format
    {0, 4, "MThd"},                             // Standard MIDI file
    {0, 8, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"}, // ASF (WMA, WMV)
};

// RIFF chunk header: a four-letter id and a little-endian size.
constexpr int CHUNK_HEADER_BYTES = 8;
// "RIFF", size, "WAVE".
constexpr int RIFF_HEADER_BYTES = 12;
// Format tags of MPEG audio in a WAVE format chunk: MPEG-1 Layers I and II, and MPEG Layer III.
constexpr int WAVE_FORMAT_MPEG = 0x0050;
constexpr int WAVE_FORMAT_MPEGLAYER3 = 0x0055;
// A format chunk whose tag is this carries the real tag in the first two bytes of its
// sub-format, 24 bytes into the chunk's data.
constexpr int WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int EXTENSIBLE_SUBFORMAT_AT = 24;

} // namespace

std::span<const SContainerSignature> ForeignContainerSignatures()
{
    return s_foreignSignatures;
}

bool CMpegAudioDecoder::LookAheadHolds(int nAhead, const char* pBytes, int nLength)
{
    if (EnsureLookAhead(nAhead + nLength) < nAhead + nLength)
        return false;
    for (int i = 0; i < nLength; ++i) {
        if (LookAheadByte(nAhead + i) != static_cast<unsigned char>(pBytes[i]))
            return false;
    }
    return true;
}

uint32_t CMpegAudioDecoder::LookAheadLittleEndian(int nAhead, int nBytes) const
{
    uint32_t nValue = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        nValue = (nValue << 8) | LookAheadByte(nAhead + i);
    return nValue;
}

bool CMpegAudioDecoder::EnterContainer()
{
    for (const SContainerSignature& s : s_foreignSignatures) {
        if (LookAheadHolds(s.nOffset, s.pBytes, s.nLength))
            return false;
    }
    if (LookAheadHolds(0, "FORM", 4) &&
        (LookAheadHolds(8, "AIFF", 4) || LookAheadHolds(8, "AIFC", 4)))
        return false;
    const bool bRiff = LookAheadHolds(0, "RIFF", 4) || LookAheadHolds(0, "RF64", 4);
    if (!bRiff && !LookAheadHolds(0, "RIFX", 4))
        return true;
    // A RIFF file of another form (AVI, MIDI, WebP ...), or big-endian, holds no MPEG audio
    // elementary stream to play.
    if (!bRiff || !LookAheadHolds(8, "WAVE", 4))
        return false;

    // The chunks of a WAVE file, to its data chunk: its format chunk must come first and name
    // MPEG audio. Chunks are walked one after the other, without looking further than the
    // search for a frame would.
    SkipInputBytes(RIFF_HEADER_BYTES);
    long long nWalked = RIFF_HEADER_BYTES;
    int nFormatTag = -1;
    while (nWalked < SEARCH_LIMIT_BYTES) {
        if (EnsureLookAhead(CHUNK_HEADER_BYTES) < CHUNK_HEADER_BYTES)
            return false; // no data chunk
        const long long nSize = LookAheadLittleEndian(4, 4);
        if (LookAheadHolds(0, "data", 4)) {
            if (nFormatTag != WAVE_FORMAT_MPEG && nFormatTag != WAVE_FORMAT_MPEGLAYER3)
                return false;
            SkipInputBytes(CHUNK_HEADER_BYTES);
            return true;
        }
        if (LookAheadHolds(0, "fmt ", 4) &&
            EnsureLookAhead(CHUNK_HEADER_BYTES + 2) == CHUNK_HEADER_BYTES + 2) {
            nFormatTag = static_cast<int>(LookAheadLittleEndian(CHUNK_HEADER_BYTES, 2));
            const int nSubformatAt = CHUNK_HEADER_BYTES + EXTENSIBLE_SUBFORMAT_AT;
            if (nFormatTag == WAVE_FORMAT_EXTENSIBLE &&
                EnsureLookAhead(nSubformatAt + 2) == nSubformatAt + 2)
                nFormatTag = static_cast<int>(LookAheadLittleEndian(nSubformatAt, 2));
            if (nFormatTag != WAVE_FORMAT_MPEG && nFormatTag != WAVE_FORMAT_MPEGLAYER3)
                return false; // PCM, float or another codec
        }
        // Chunks are padded to an even length.
        const long long nChunk = CHUNK_HEADER_BYTES + nSize + (nSize & 1);
        if (nWalked + nChunk >= SEARCH_LIMIT_BYTES)
            break;
        SkipInputBytes(static_cast<int>(nChunk));
        nWalked += nChunk;
    }
    // A file of MPEG audio whose chunks cannot be followed: searched from here as any other.
    return nFormatTag == WAVE_FORMAT_MPEG || nFormatTag == WAVE_FORMAT_MPEGLAYER3;
}
