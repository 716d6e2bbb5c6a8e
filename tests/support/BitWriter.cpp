/*
 * Builds MPEG audio frames bit by bit and reads their headers back. Every write ends up in Put or
 * in whole bytes added after alignment, which keeps the bit count and the byte vector in step. The
 * same header fields drive both directions: they are packed into four bytes, and they give the
 * frame length that sets the padding of a silent frame and the step from one header to the next.
 */
#include "BitWriter.h"

void CBitWriter::Put(uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        // A new zero byte is added only when the last one is full, so just the 1 bits need
        // setting. Put(5, 3) on an empty writer leaves 0xA0.
        if (m_nBits % 8 == 0)
            m_bytes.push_back(0);
        if ((value >> i) & 1u)
            m_bytes.back() |= static_cast<uint8_t>(0x80u >> (m_nBits % 8));
        ++m_nBits;
    }
}

void CBitWriter::PutCode(const std::string& bits)
{
    for (char c : bits)
        Put(c == '1' ? 1 : 0, 1);
}

void CBitWriter::AlignZero()
{
    while (m_nBits % 8 != 0)
        Put(0, 1);
}

void CBitWriter::PadToBytes(size_t n, uint8_t fill)
{
    // Alignment comes first so that the fill starts on a whole byte; a vector already n bytes or
    // longer is not cut.
    AlignZero();
    while (m_bytes.size() < n) {
        m_bytes.push_back(fill);
        m_nBits += 8;
    }
}

void CBitWriter::Append(const std::vector<uint8_t>& bytes)
{
    // Going through Put places the bytes at the current bit position, aligned or not.
    for (uint8_t b : bytes)
        Put(b, 8);
}

void PutHeader(CBitWriter& w, const FrameHeaderFields& h)
{
    w.Put(0x7FF, 11);
    w.Put(h.mpeg25 ? 0 : 1, 1);
    w.Put(h.id, 1);
    w.Put(h.layer == 4 ? 0 : 4 - h.layer, 2);
    w.Put(h.protection, 1);
    w.Put(h.bitrateIndex, 4);
    w.Put(h.samplingIndex, 2);
    w.Put(h.padding, 1);
    w.Put(h.privateBit, 1);
    w.Put(h.mode, 2);
    w.Put(h.modeExt, 2);
    w.Put(h.copyright, 1);
    w.Put(h.original, 1);
    w.Put(h.emphasis, 2);
}

bool ReadHeaderFields(const uint8_t* p, FrameHeaderFields* pFields)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    FrameHeaderFields& h = *pFields;
    h.mpeg25 = (p[1] & 0x10) == 0 ? 1 : 0;
    h.id = (p[1] >> 3) & 1;
    // The version fields in *pFields have already been overwritten when this returns false.
    if (h.mpeg25 && h.id)
        return false; // the reserved version
    h.layer = 4 - ((p[1] >> 1) & 3);
    h.protection = p[1] & 1;
    h.bitrateIndex = p[2] >> 4;
    h.samplingIndex = (p[2] >> 2) & 3;
    h.padding = (p[2] >> 1) & 1;
    h.privateBit = p[2] & 1;
    h.mode = p[3] >> 6;
    h.modeExt = (p[3] >> 4) & 3;
    h.copyright = (p[3] >> 3) & 1;
    h.original = (p[3] >> 2) & 1;
    h.emphasis = p[3] & 3;
    return true;
}

int SamplingRateHz(const FrameHeaderFields& h)
{
    static const int rates[3][4] = {
        {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}, {11025, 12000, 8000, 0}};
    // MPEG 2.5 also has id 0, so it must be tested before id picks the row.
    return rates[h.mpeg25 ? 2 : h.id][h.samplingIndex & 3];
}

int BitrateKbps(const FrameHeaderFields& h)
{
    static const int bitrates[2][3][16] = {
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}};
    if (h.layer < 1 || h.layer > 3)
        return 0;
    return bitrates[h.id][h.layer - 1][h.bitrateIndex & 15];
}

int SamplesPerFrame(const FrameHeaderFields& h)
{
    if (h.layer == 1)
        return 384;
    return h.layer == 3 && h.id == 0 ? 576 : 1152;
}

int FrameLengthBytes(const FrameHeaderFields& h)
{
    const int rate = SamplingRateHz(h);
    const int bitrate = BitrateKbps(h);
    if (rate == 0 || bitrate == 0)
        return 0;
    // A frame holds SamplesPerFrame samples' worth of the bitrate; Layer I counts 4-byte slots.
    if (h.layer == 1)
        return (12 * bitrate * 1000 / rate + h.padding) * 4;
    // The division rounds down and padding adds one byte: 1152 / 8 * 128 * 1000 / 44100 gives 417,
    // or 418 with padding.
    return SamplesPerFrame(h) / 8 * bitrate * 1000 / rate + h.padding;
}

void PutSilentFrame(CBitWriter& w, const FrameHeaderFields& h)
{
    size_t start = w.Bytes().size();
    PutHeader(w, h);
    if (h.protection == 0)
        w.Put(0, 16);
    w.PadToBytes(start + static_cast<size_t>(FrameLengthBytes(h)));
}

std::vector<size_t> WalkFrameStarts(const std::vector<uint8_t>& b, size_t from)
{
    std::vector<size_t> starts;
    size_t at = from;
    FrameHeaderFields h;
    while (at + 4 <= b.size() && ReadHeaderFields(&b[at], &h)) {
        int n = FrameLengthBytes(h);
        // A zero length would keep the walk at the same offset for ever.
        if (n <= 0)
            break;
        // Only the four header bytes are known to be present, so a last frame with its body cut
        // short is still listed.
        starts.push_back(at);
        at += static_cast<size_t>(n);
    }
    return starts;
}
