// The frame driver: sync search, header fields, frame lengths, result codes and the stream end.
#include "BitWriter.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Decoded
{
    std::unique_ptr<CMpegAudioDecoder> decoder;
    std::unique_ptr<CTempFile> file;
};

Decoded OpenBytes(const std::vector<uint8_t>& bytes)
{
    Decoded d{std::make_unique<CMpegAudioDecoder>(), std::make_unique<CTempFile>(bytes)};
    EXPECT_TRUE(d.decoder->Open(d.file->Path()));
    return d;
}

} // namespace

TEST(FrameHeader, FieldsAndDerivedValues)
{
    struct Case
    {
        FrameHeaderFields h;
        int channels, sbLimit, jsBound, granules, bitrate;
    };
    const Case cases[] = {
        // MPEG-1 Layer III stereo 128 kbit/s at 44.1 kHz.
        {{}, 2, 32, 32, 2, 128},
        // MPEG-2 Layer III mono 64 kbit/s at 24 kHz with every flag bit set.
        {{0, 3, 0, 8, 1, 1, 1, 3, 2, 1, 1, 3}, 1, 32, 32, 1, 64},
        // Layer I joint stereo, mode extension 2: bound 12.
        {{1, 1, 1, 12, 0, 0, 0, 1, 2, 0, 0, 0}, 2, 32, 12, 2, 384},
        // Layer II 44.1 kHz 128 kbit/s stereo: table 0, 27 sub-bands.
        {{1, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 27, 27, 2, 128},
        // Layer II joint stereo bound 4 within 27 sub-bands.
        {{1, 2, 1, 8, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 27, 4, 2, 128},
        // Layer II 48 kHz 32 kbit/s mono: per-channel 32 -> table 2, 8 sub-bands.
        {{1, 2, 1, 1, 1, 0, 0, 3, 0, 0, 0, 0}, 1, 8, 8, 2, 32},
        // Layer II lower sampling frequencies: table 4, 30 sub-bands.
        {{0, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 30, 30, 1, 64},
    };
    for (const Case& c : cases) {
        CBitWriter w;
        PutSilentFrame(w, c.h);
        auto d = OpenBytes(w.Bytes());
        CMpegAudioDecoder& dec = *d.decoder;
        EXPECT_EQ(dec.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(dec.m_nId, c.h.id);
        EXPECT_EQ(dec.m_nLayer, c.h.layer);
        EXPECT_EQ(dec.m_nErrorProtection, c.h.protection == 0 ? 1 : 0);
        EXPECT_EQ(dec.m_nBitrateIndex, c.h.bitrateIndex);
        EXPECT_EQ(dec.m_nSamplingIndex, c.h.samplingIndex);
        EXPECT_EQ(dec.m_nPadding, c.h.padding);
        EXPECT_EQ(dec.m_nPrivate, c.h.privateBit);
        EXPECT_EQ(dec.m_nMode, c.h.mode);
        EXPECT_EQ(dec.m_nModeExt, c.h.modeExt);
        EXPECT_EQ(dec.m_nCopyright, c.h.copyright);
        EXPECT_EQ(dec.m_nOriginal, c.h.original);
        EXPECT_EQ(dec.m_nEmphasis, c.h.emphasis);
        EXPECT_EQ(dec.m_nChannels, c.channels);
        EXPECT_EQ(dec.m_nSbLimit, c.sbLimit);
        EXPECT_EQ(dec.m_nJsBound, c.jsBound);
        EXPECT_EQ(dec.m_nGranules, c.granules);
        EXPECT_EQ(dec.GetBitrate(), c.bitrate);
        // The whole frame was consumed: the reader stands at its end.
        EXPECT_EQ(dec.m_nFrameBits, 8 * FrameLengthBytes(c.h));
    }
}

TEST(FrameHeader, FrameLengths)
{
    struct Case
    {
        FrameHeaderFields h;
        int bytes;
    };
    const Case cases[] = {
        {{0, 3, 1, 8, 1, 0, 0, 0, 0, 0, 0, 0}, 192},  // MPEG-2 24 kHz 64 kbit/s
        {{1, 3, 1, 9, 1, 0, 0, 0, 0, 0, 0, 0}, 384},  // MPEG-1 48 kHz 128 kbit/s
        {{1, 1, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0}, 416}, // Layer I 44.1 kHz 384 kbit/s: 104 slots
        {{1, 3, 1, 9, 0, 1, 0, 0, 0, 0, 0, 0}, 418},  // 44.1 kHz 128 kbit/s with padding
        {{1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0}, 36},   // Layer I 32 kbit/s: 8 slots + 1 padding
        {{0, 3, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 36},   // MPEG-2 16 kHz 8 kbit/s
    };
    for (const Case& c : cases) {
        CBitWriter w;
        PutSilentFrame(w, c.h);
        PutSilentFrame(w, c.h);
        ASSERT_EQ(w.Bytes().size(), 2u * c.bytes);
        auto d = OpenBytes(w.Bytes());
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->m_nFrameBits, 8 * c.bytes);
        // The second frame is found right behind the first.
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->m_nFrameBits, 8 * c.bytes);
    }
}

// MPEG 2.5: eleven sync bits and the version bits 00; the lower sampling frequencies' bitrates
// and 576-sample Layer III frames at 11.025, 12 and 8 kHz.
TEST(FrameHeader, Mpeg25HeadersAndFrameLengths)
{
    struct Case
    {
        int samplingIndex, bitrateIndex, padding;
        int rate, bitrate, bytes;
    };
    const Case cases[] = {
        {2, 1, 0, 8000, 8, 72},     // 72 * 8000 / 8000
        {2, 2, 1, 8000, 16, 145},   // 144 + padding
        {0, 4, 0, 11025, 32, 208},  // 72 * 32000 / 11025 = 208.97
        {0, 4, 1, 11025, 32, 209},  //
        {1, 8, 0, 12000, 64, 384},  // 72 * 64000 / 12000
        {1, 14, 0, 12000, 160, 960} // the top bitrate of the lower sampling frequencies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        FrameHeaderFields h;
        h.mpeg25 = 1;
        h.id = 0;
        h.samplingIndex = c.samplingIndex;
        h.bitrateIndex = c.bitrateIndex;
        h.padding = c.padding;
        h.mode = 3;
        CBitWriter w;
        PutSilentFrame(w, h);
        PutSilentFrame(w, h);
        ASSERT_EQ(w.Bytes().size(), 2u * c.bytes);
        EXPECT_EQ(w.Bytes()[1] & 0xF8, 0xE0); // sync ends, version bits 00
        auto d = OpenBytes(w.Bytes());
        CMpegAudioDecoder& dec = *d.decoder;
        for (int nFrame = 0; nFrame < 2; ++nFrame) {
            EXPECT_EQ(dec.DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
            EXPECT_EQ(dec.m_nMpeg25, 1);
            EXPECT_EQ(dec.m_nId, 0);
            EXPECT_EQ(dec.m_nLayer, 3);
            EXPECT_EQ(dec.GetSamplingRate(), c.rate);
            EXPECT_EQ(dec.GetBitrate(), c.bitrate);
            EXPECT_EQ(dec.m_nGranules, 1);
            EXPECT_EQ(dec.m_nSamples, 576);
            EXPECT_EQ(dec.m_nFrameBits, 8 * c.bytes);
        }
        EXPECT_EQ(dec.DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    }

    // MPEG-2 frames right after MPEG 2.5 ones are read as MPEG-2 again: a change of format,
    // confirmed by the frame after it.
    FrameHeaderFields mpeg2;
    mpeg2.id = 0;
    mpeg2.samplingIndex = 1;
    mpeg2.bitrateIndex = 8;
    FrameHeaderFields mpeg25 = mpeg2;
    mpeg25.mpeg25 = 1;
    CBitWriter w;
    PutSilentFrame(w, mpeg25);
    PutSilentFrame(w, mpeg25);
    PutSilentFrame(w, mpeg2);
    PutSilentFrame(w, mpeg2);
    auto d = OpenBytes(w.Bytes());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->GetSamplingRate(), 12000);
    }
    const uint32_t nFormat25 = d.decoder->FrameFormat();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->m_nMpeg25, 0);
        EXPECT_EQ(d.decoder->GetSamplingRate(), 24000);
    }
    // Same id, layer and sampling index, but another format.
    EXPECT_NE(d.decoder->FrameFormat(), nFormat25);
}

// The version bits 01 are reserved: such a header is passed over and the search goes on.
TEST(SyncSearch, ReservedVersionIsNoHeader)
{
    FrameHeaderFields reserved;
    reserved.mpeg25 = 1;
    reserved.id = 1;
    CBitWriter w;
    PutHeader(w, reserved);
    w.Put(0, 32);
    PutSilentFrame(w, FrameHeaderFields{});
    auto d = OpenBytes(w.Bytes());
    EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
    EXPECT_EQ(d.decoder->m_nMpeg25, 0);
    EXPECT_EQ(d.decoder->m_nId, 1);
    EXPECT_EQ(d.decoder->GetSamplingRate(), 44100);
    EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
}

TEST(SyncSearch, SkipsJunkAtBytePositionsOnly)
{
    FrameHeaderFields h;
    struct Case
    {
        std::vector<uint8_t> junk;
        bool found; // the silent frame after the junk is found
        const char* what;
    };
    const Case cases[] = {
        {{0x00, 0x12, 0x34, 0x56}, true, "plain junk"},
        // A sync word whose header has the reserved layer starts no frame; the search goes on
        // one byte further and finds the real frame.
        {{0x00, 0x01, 0xFF, 0xF0, 0x00}, true, "sync word of a reserved layer"},
        // Sync-like bits at a position that is not a byte boundary are never taken.
        {{0x00, 0x0F, 0xFF, 0x00}, true, "unaligned ones"},
    };
    for (const Case& c : cases) {
        CBitWriter w;
        w.Append(c.junk);
        PutSilentFrame(w, h);
        auto d = OpenBytes(w.Bytes());
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << c.what;
        EXPECT_EQ(d.decoder->m_nLayer, 3) << c.what;
        EXPECT_EQ(d.decoder->m_nBitrateIndex, 9) << c.what;
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED) << c.what;
    }
}

TEST(SyncSearch, FindsTheFrameAfterAnyByte)
{
    // Whatever bit the last byte passed over ends in, the frame right behind it is found: the
    // header that follows it confirms it, so no rule about the bit before it is needed.
    for (uint32_t nJunk : {0x5502u, 0x5501u, 0x55FFu}) {
        CBitWriter w;
        w.Put(nJunk, 16);
        PutSilentFrame(w, FrameHeaderFields{});
        PutSilentFrame(w, FrameHeaderFields{});
        auto d = OpenBytes(w.Bytes());
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << std::hex << nJunk;
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << std::hex << nJunk;
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED)
            << std::hex << nJunk;
    }
}

TEST(FrameResult, HeadersWithReservedFieldsStartNoFrame)
{
    // A header with a reserved field is passed over before anything of its frame is read: the
    // frame right behind its four bytes is found and decodes, and so does the one after it.
    FrameHeaderFields joint;
    joint.layer = 4;
    joint.mode = 1;
    FrameHeaderFields reservedCrc;
    reservedCrc.layer = 4;
    reservedCrc.protection = 0;
    FrameHeaderFields reservedRate;
    reservedRate.layer = 1;
    reservedRate.samplingIndex = 3;
    FrameHeaderFields badIndex;
    badIndex.layer = 1;
    badIndex.bitrateIndex = 15;
    struct Case
    {
        FrameHeaderFields h;
        const char* what;
    };
    const Case cases[] = {
        {joint, "reserved layer, joint stereo"},
        {reservedCrc, "reserved layer with a CRC word"},
        {reservedRate, "reserved sampling index"},
        {badIndex, "bitrate index 15"},
    };
    for (const Case& c : cases) {
        CBitWriter w;
        PutHeader(w, c.h);
        PutSilentFrame(w, FrameHeaderFields{});
        PutSilentFrame(w, FrameHeaderFields{});
        auto d = OpenBytes(w.Bytes());
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << c.what;
        EXPECT_EQ(d.decoder->m_nLayer, 3) << c.what;
        EXPECT_EQ(d.decoder->m_nBitrateIndex, 9) << c.what;
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED) << c.what;
        EXPECT_EQ(d.decoder->m_nStreamEnd, 0) << c.what;
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED) << c.what;
    }
}

TEST(FrameResult, EndOfInput)
{
    {
        auto d = OpenBytes({});
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
        EXPECT_NE(d.decoder->m_nStreamEnd, 0);
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    }
    {
        auto d = OpenBytes({0xFF});
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
        EXPECT_NE(d.decoder->m_nStreamEnd, 0);
    }
    {
        // A frame cut short right behind a whole one is completed from zeros: result 1 with the
        // end flagged.
        CBitWriter w;
        PutSilentFrame(w, FrameHeaderFields{});
        PutSilentFrame(w, FrameHeaderFields{});
        auto bytes = w.Bytes();
        bytes.resize(bytes.size() - 200);
        auto d = OpenBytes(bytes);
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->m_nStreamEnd, 0);
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_NE(d.decoder->m_nStreamEnd, 0);
    }
    {
        // Two whole frames: both decode, then the search ends.
        CBitWriter w;
        PutSilentFrame(w, FrameHeaderFields{});
        PutSilentFrame(w, FrameHeaderFields{});
        auto d = OpenBytes(w.Bytes());
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->m_nStreamEnd, 0);
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED);
        EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
        EXPECT_NE(d.decoder->m_nStreamEnd, 0);
    }
}

TEST(FrameResult, LastFramePlaysWhereverTheFileEnds)
{
    // A few frames, then none to three stray bytes; zero bytes in front move the file's end over
    // the lowest bytes of the input buffer, where the reader once stopped early. Every frame
    // plays (decoded without the end flagged), and then the input ends.
    const int nFrameBytes = FrameLengthBytes(FrameHeaderFields{});
    const int FRAMES = (CMpegAudioDecoder::INBUF_SIZE - 100) / nFrameBytes;
    const int nAudio = FRAMES * nFrameBytes;
    for (int nTrailing = 0; nTrailing <= 3; ++nTrailing) {
        for (int nEnd = CMpegAudioDecoder::INBUF_SIZE - 6;
             nEnd <= CMpegAudioDecoder::INBUF_SIZE + 1; ++nEnd) {
            CBitWriter w;
            w.PadToBytes(static_cast<size_t>(nEnd - nAudio - nTrailing));
            for (int i = 0; i < FRAMES; ++i)
                PutSilentFrame(w, FrameHeaderFields{});
            w.PadToBytes(static_cast<size_t>(nEnd), 0x55);
            auto d = OpenBytes(w.Bytes());
            for (int i = 0; i < FRAMES; ++i) {
                ASSERT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_DECODED)
                    << nEnd << " " << nTrailing << " " << i;
                ASSERT_EQ(d.decoder->m_nStreamEnd, 0) << nEnd << " " << nTrailing << " " << i;
            }
            EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED)
                << nEnd << " " << nTrailing;
        }
    }
}

TEST(SyncSearch, LongSearchKeepsTheBitCountSmall)
{
    // The bit count of the frame being read does not grow while the search passes over input:
    // it would overflow after 2^31 bits (268 MB) without a sync word. Started near the limit
    // here, it must not wrap.
    auto d = OpenBytes(std::vector<uint8_t>(20000, 0x12));
    d.decoder->m_nFrameBits = 0x7FFFFFF8;
    EXPECT_EQ(d.decoder->DecodeFrame(), CMpegAudioDecoder::FRAME_INPUT_ENDED);
    EXPECT_GE(d.decoder->m_nFrameBits, 0);
    EXPECT_LT(d.decoder->m_nFrameBits, 64);
}

TEST(SelectAllocTable, ChoosesByRateAndBitratePerChannel)
{
    struct Case
    {
        int id, samplingIndex, bitrateIndex, mode;
        int table, sbLimit;
    };
    // Layer II bitrates by index (MPEG-1): 0 32 48 56 64 80 96 112 128 160 192 224 256 320 384;
    // mode 3 is one channel, 0 two.
    const Case cases[] = {
        {1, 1, 3, 3, 0, 27},  // 48 kHz, 56 kbit/s mono
        {1, 1, 2, 3, 2, 8},   // 48 kHz, 48 mono
        {1, 1, 5, 0, 2, 8},   // 48 kHz, 80 stereo: 40 per channel
        {1, 1, 8, 0, 0, 27},  // 48 kHz, 128 stereo: 64 per channel
        {1, 1, 1, 3, 2, 8},   // 48 kHz, 32 mono
        {1, 0, 8, 0, 0, 27},  // 44.1 kHz 128 stereo: 64 per channel
        {1, 0, 5, 3, 0, 27},  // 44.1 kHz 80 mono
        {1, 0, 6, 3, 1, 30},  // 44.1 kHz 96 mono
        {1, 0, 14, 0, 1, 30}, // 44.1 kHz 384 stereo: 192 per channel
        {1, 0, 2, 3, 2, 8},   // 44.1 kHz 48 mono
        {1, 2, 2, 3, 3, 12},  // 32 kHz 48 mono
        {1, 0, 0, 0, 1, 30},  // 44.1 kHz free format: its own table, whatever the bitrate
        {1, 2, 0, 0, 1, 30},  // 32 kHz free format
        {1, 1, 0, 3, 0, 27},  // 48 kHz free format
        {0, 0, 8, 0, 4, 30},  // lower sampling frequencies
        {1, 3, 8, 0, 0, 27},  // reserved rate: treated as 44.1 kHz
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<CMpegAudioDecoder>();
        d->m_nId = c.id;
        d->m_nLayer = 2;
        d->m_nSamplingIndex = c.samplingIndex;
        d->m_nBitrateIndex = c.bitrateIndex;
        d->m_nMode = c.mode;
        d->m_nChannels = c.mode == 3 ? 1 : 2;
        EXPECT_EQ(d->SelectAllocTable(), c.sbLimit)
            << c.id << " " << c.samplingIndex << " " << c.bitrateIndex;
        EXPECT_EQ(d->m_nAllocTableNo, c.table);
        EXPECT_NE(d->m_pAllocTable, nullptr);
    }
}
