// The encoder's delay and padding from an iTunSMPB comment, and what a gapless player trims of
// the decoded output.
#include "decoder/Id3v2Comment.h"
#include "decoder/StreamIndex.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace {

// Samples by which a Layer III decoder's output lags its input: the hybrid filterbank's
// overlap and the polyphase synthesis together, with the one sample every decoder adds.
constexpr int LAYER3_DECODER_DELAY = 529;
// A delay or padding beyond this is damage, not an encoder's: they are a few frames at most.
constexpr long long MAX_GAP_SAMPLES = 1 << 16;
constexpr int ITUNSMPB_FIELD_DIGITS = 8;
constexpr int ITUNSMPB_LENGTH_DIGITS = 16;

// A field of hexadecimal digits, at most nMaxDigits of them.
bool ReadHex(const std::string& str, int nMaxDigits, long long& nValue)
{
    if (str.empty() || static_cast<int>(str.size()) > nMaxDigits)
        return false;
    unsigned long long n = 0;
    for (const char c : str) {
        int nDigit = 0;
        if (c >= '0' && c <= '9')
            nDigit = c - '0';
        else if (c >= 'a' && c <= 'f')
            nDigit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nDigit = c - 'A' + 10;
        else
            return false;
        n = (n << 4) | static_cast<unsigned>(nDigit);
    }
    // Sixteen digits may exceed what the count can mean; the top bit never is a length.
    if (n > static_cast<unsigned long long>(INT64_MAX))
        return false;
    nValue = static_cast<long long>(n);
    return true;
}

} // namespace

// The comment's text is fields of hexadecimal digits: a reserved one, the delay, the padding,
// the sound's length in samples, then others.
bool ParseITunSmpb(const std::string& strText, SEncoderGap& gap)
{
    std::istringstream in(strText);
    std::string strReserved, strDelay, strPadding, strLength;
    long long nReserved = 0, nDelay = 0, nPadding = 0, nLength = 0;
    if (!(in >> strReserved >> strDelay >> strPadding >> strLength) ||
        !ReadHex(strReserved, ITUNSMPB_FIELD_DIGITS, nReserved) ||
        !ReadHex(strDelay, ITUNSMPB_FIELD_DIGITS, nDelay) ||
        !ReadHex(strPadding, ITUNSMPB_FIELD_DIGITS, nPadding) ||
        !ReadHex(strLength, ITUNSMPB_LENGTH_DIGITS, nLength) || nDelay > MAX_GAP_SAMPLES ||
        nPadding > MAX_GAP_SAMPLES)
        return false;
    gap.eSource = SEncoderGap::ESource::ITunSmpb;
    gap.nDelay = static_cast<int>(nDelay);
    gap.nPadding = static_cast<int>(nPadding);
    gap.nSoundSamples = nLength;
    return true;
}

void CMpegStreamIndex::ReadGapComment()
{
    if (m_gap.eSource != SEncoderGap::ESource::None)
        return;
    std::string strText;
    SEncoderGap gap;
    if (FindId3v2Comment(m_file, "iTunSMPB", strText) && ParseITunSmpb(strText, gap))
        m_gap = gap;
}

SGaplessTrim CMpegStreamIndex::GaplessTrim() const
{
    SGaplessTrim trim;
    if (m_gap.eSource == SEncoderGap::ESource::None || m_first.nLayer != 3)
        return trim;
    // The information frame decodes to a frame of silence ahead of the encoder's delay.
    trim.nSkipStart = (HasInformationFrame() ? m_first.nSamplesPerFrame : 0) + m_gap.nDelay +
                      LAYER3_DECODER_DELAY;
    trim.nDropEnd = std::max(0, m_gap.nPadding - LAYER3_DECODER_DELAY);
    return trim;
}
