// Writes bits most significant first into a byte vector, for synthetic MPEG audio frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBitWriter
{
public:
    // Appends the n low bits of value, most significant first (n = 0..32).
    void Put(uint32_t value, int n);
    // Appends a code word given as text of '0' and '1'.
    void PutCode(const std::string& bits);
    // Pads with zero bits to the next byte boundary.
    void AlignZero();
    // Pads with zero bits (or the given fill byte pattern) until the size is n bytes.
    void PadToBytes(size_t n, uint8_t fill = 0);
    size_t BitCount() const { return m_nBits; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    void Append(const std::vector<uint8_t>& bytes);

private:
    std::vector<uint8_t> m_bytes;
    size_t m_nBits = 0;
};

// Fields of a 32-bit MPEG audio header; the defaults make an MPEG-1 Layer III 44.1 kHz
// 128 kbit/s stereo header without CRC.
struct FrameHeaderFields
{
    int id = 1;
    int layer = 3;      // 1..3, 4 writes the reserved code 00
    int protection = 1; // 1 = no CRC word follows
    int bitrateIndex = 9;
    int samplingIndex = 0;
    int padding = 0;
    int privateBit = 0;
    int mode = 0;
    int modeExt = 0;
    int copyright = 0;
    int original = 0;
    int emphasis = 0;
    int mpeg25 = 0; // 1 writes the version bits 00 (MPEG 2.5); id must be 0 then
};

void PutHeader(CBitWriter& w, const FrameHeaderFields& h);

// Reads the header at p (four bytes): false when they hold no sync word or the reserved version.
// Every other field is taken as it stands, reserved codes included.
bool ReadHeaderFields(const uint8_t* p, FrameHeaderFields* pFields);

// Sampling rate in Hz (0 for the reserved index).
int SamplingRateHz(const FrameHeaderFields& h);
// Bitrate in kbit/s (0 for free format, the forbidden index 15 or the reserved layer).
int BitrateKbps(const FrameHeaderFields& h);
// PCM samples per channel in one frame.
int SamplesPerFrame(const FrameHeaderFields& h);
// Length in bytes of a frame with these header fields (0 for free format or a reserved field).
int FrameLengthBytes(const FrameHeaderFields& h);

// Appends a whole frame: the header, a CRC word of 0 when protected, and zero bytes to the
// frame's length. All-zero Layer I/II/III payloads decode as silence.
void PutSilentFrame(CBitWriter& w, const FrameHeaderFields& h);

// Byte offsets of the frames of an undamaged stream, walked header by header from `from`; the
// walk stops at the first position that does not hold a header.
std::vector<size_t> WalkFrameStarts(const std::vector<uint8_t>& bytes, size_t from = 0);
