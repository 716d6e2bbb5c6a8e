// The signatures of audio and media formats that never hold an MPEG audio elementary stream,
// as the decoder refuses them at the start of a stream.
#pragma once

#include <span>

// nLength bytes at nOffset from the start of the file.
struct SContainerSignature
{
    int nOffset;
    int nLength;
    const char* pBytes;
};

// FLAC, Ogg, MP4, Matroska, Musepack, WavPack, Monkey's Audio, AU, CAF, MIDI, ASF. RIFF and AIFF
// are told apart by their form, so they are not among them.
std::span<const SContainerSignature> ForeignContainerSignatures();
