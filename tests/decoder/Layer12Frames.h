// Synthetic Layer I and Layer II frames for the decoder tests: a plain model of one frame
// (allocations, scale factors, codes), a writer that lays it out as a bitstream with an
// independently computed CRC word, the sub-band samples the model stands for (from the closed
// form of the quantisers, not from the decoder's formulas), and the PCM that a fresh decoder's
// synthesis makes of them.
#pragma once

#include "BitWriter.h"
#include "TestFiles.h"
#include "decoder/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace l12 {

constexpr int SUBBANDS = 32;
constexpr int ROUNDS = 12;

// One block handed to the synthesis: 32 sub-band samples per channel.
using SubbandBlock = std::array<std::array<double, SUBBANDS>, 2>;

// ---- Bit fields with CRC coverage ------------------------------------------------------------

// Fields of a frame body in stream order; those marked protected feed the check word.
struct FieldList
{
    std::vector<std::pair<uint32_t, int>> fields;
    std::vector<int> crcBits;

    void Put(uint32_t value, int n, bool bProtected = false)
    {
        fields.emplace_back(value, n);
        if (bProtected) {
            for (int i = n - 1; i >= 0; --i) {
                crcBits.push_back(static_cast<int>((value >> i) & 1u));
            }
        }
    }
    void WriteTo(CBitWriter& w) const
    {
        for (const auto& [value, n] : fields) {
            w.Put(value, n);
        }
    }
};

// CRC-16, polynomial x^16 + x^15 + x^2 + 1, register preset to all ones, bits fed one by one.
inline int ReferenceCrc16(const std::vector<int>& bits)
{
    unsigned crc = 0xFFFF;
    for (int bit : bits) {
        const bool bTop = (crc & 0x8000u) != 0;
        crc = (crc << 1) & 0xFFFFu;
        if (bTop != (bit != 0)) {
            crc ^= 0x8005u;
        }
    }
    return static_cast<int>(crc);
}

inline void PutProtectedHeaderFields(FieldList& f, const FrameHeaderFields& h)
{
    f.Put(h.bitrateIndex, 4, true);
    f.Put(h.samplingIndex, 2, true);
    f.Put(h.padding, 1, true);
    f.Put(h.privateBit, 1, true);
    f.Put(h.mode, 2, true);
    f.Put(h.modeExt, 2, true);
    f.Put(h.copyright, 1, true);
    f.Put(h.original, 1, true);
    f.Put(h.emphasis, 2, true);
}

// ---- Header arithmetic -----------------------------------------------------------------------

// The frame's length from the shared header arithmetic, as a size.
inline size_t FrameBytes(const FrameHeaderFields& h)
{
    return static_cast<size_t>(FrameLengthBytes(h));
}

// The whole frame: header, the check word over the protected fields of body and audio when the
// header asks for one (spoilt when bBadCrc), the audio data, and zero bytes to the frame's length.
inline std::vector<uint8_t> AssembleFrame(const FrameHeaderFields& h, bool bBadCrc,
                                          const FieldList& body, const FieldList& audio)
{
    std::vector<int> crcBits = body.crcBits;
    crcBits.insert(crcBits.end(), audio.crcBits.begin(), audio.crcBits.end());

    CBitWriter w;
    PutHeader(w, h);
    if (h.protection == 0) {
        w.Put(ReferenceCrc16(crcBits) ^ (bBadCrc ? 0x0100 : 0), 16);
    }
    audio.WriteTo(w);
    EXPECT_LE(w.BitCount(), FrameBytes(h) * 8) << "the test frame does not fit its length";
    w.PadToBytes(FrameBytes(h));
    return w.Bytes();
}

inline int Channels(const FrameHeaderFields& h)
{
    return h.mode == 3 ? 1 : 2;
}

// First sub-band that both channels share, capped at the number of coded sub-bands.
inline int JointBound(const FrameHeaderFields& h, int nSbLimit)
{
    if (h.mode != 1) {
        return nSbLimit;
    }
    return std::min(4 * (h.modeExt + 1), nSbLimit);
}

inline double ScaleFactor(int index)
{
    return 2.0 * std::pow(2.0, -index / 3.0);
}

// Value of code c of a symmetric quantiser with L levels: -(L-1)/L ... (L-1)/L in steps of 2/L.
inline double QuantiserValue(int c, int nLevels)
{
    return (2.0 * c - (nLevels - 1)) / nLevels;
}

// Small deterministic generator for codes and scale factors.
struct Lcg
{
    uint32_t state;
    uint32_t Next(uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// ---- Layer I ---------------------------------------------------------------------------------

struct Layer1Frame
{
    FrameHeaderFields h;
    int alloc[2][SUBBANDS] = {}; // channel 1 from the bound on is not written
    int scf[2][SUBBANDS] = {};
    int code[ROUNDS][2][SUBBANDS] = {}; // channel 1 from the bound on is not written
    bool bBadCrc = false;

    Layer1Frame() { h.layer = 1; }
    int Bound() const { return JointBound(h, SUBBANDS); }
    // Allocation and code as the stream carries them (shared ones from channel 0).
    int AllocOf(int ch, int sb) const { return alloc[sb < Bound() ? ch : 0][sb]; }
    int CodeOf(int r, int ch, int sb) const { return code[r][sb < Bound() ? ch : 0][sb]; }
};

inline std::vector<uint8_t> WriteLayer1(const Layer1Frame& f)
{
    const int nCh = Channels(f.h);
    const int nBound = f.Bound();
    FieldList body;
    PutProtectedHeaderFields(body, f.h);
    FieldList audio;
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < (sb < nBound ? nCh : 1); ++ch) {
            audio.Put(f.alloc[ch][sb], 4, true);
        }
    }
    for (int sb = 0; sb < SUBBANDS; ++sb) {
        for (int ch = 0; ch < nCh; ++ch) {
            if (f.AllocOf(ch, sb) != 0) {
                audio.Put(f.scf[ch][sb], 6);
            }
        }
    }
    for (int r = 0; r < ROUNDS; ++r) {
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            for (int ch = 0; ch < (sb < nBound ? nCh : 1); ++ch) {
                const int a = f.alloc[ch][sb];
                if (a != 0) {
                    audio.Put(f.code[r][ch][sb], a + 1);
                }
            }
        }
    }
    return AssembleFrame(f.h, f.bBadCrc, body, audio);
}

// The twelve blocks the frame stands for.
inline std::vector<SubbandBlock> ExpectedLayer1(const Layer1Frame& f)
{
    std::vector<SubbandBlock> blocks(ROUNDS);
    for (int r = 0; r < ROUNDS; ++r) {
        for (int ch = 0; ch < 2; ++ch) {
            for (int sb = 0; sb < SUBBANDS; ++sb) {
                const int a = f.AllocOf(ch, sb);
                blocks[r][ch][sb] = a == 0
                                        ? 0.0
                                        : QuantiserValue(f.CodeOf(r, ch, sb), (1 << (a + 1)) - 1) *
                                              ScaleFactor(f.scf[ch][sb]);
            }
        }
    }
    return blocks;
}

// Codes in 0 .. 2^nb - 2 and scale factors 6..40 for every allocated sub-band.
inline void FillLayer1(Layer1Frame& f, uint32_t seed)
{
    Lcg g{seed};
    for (int ch = 0; ch < 2; ++ch) {
        for (int sb = 0; sb < SUBBANDS; ++sb) {
            f.scf[ch][sb] = 6 + static_cast<int>(g.Next(35));
            const int a = f.alloc[ch][sb];
            for (int r = 0; r < ROUNDS; ++r) {
                f.code[r][ch][sb] = a == 0 ? 0 : static_cast<int>(g.Next((1u << (a + 1)) - 1));
            }
        }
    }
}

// ---- Layer II --------------------------------------------------------------------------------

// One allocation table as the standard prints it: per sub-band the entries 0 .. 2^nbal - 1.
using RefAllocTable = std::vector<std::vector<AllocEntry>>;

// Reads table nTable from the plain-text copy of the standard's allocation tables.
inline RefAllocTable LoadAllocTable(int nTable)
{
    std::ifstream in(std::string(VIRELMO_SOURCE_DIR) + "/tools/tables/layer2_alloc.txt");
    EXPECT_TRUE(in.good()) << "allocation table text missing";
    RefAllocTable table;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int t, sb, a;
        AllocEntry e{};
        fields >> t >> sb >> a >> e.levels >> e.bits >> e.grouping >> e.nClass;
        if (t != nTable) {
            continue;
        }
        if (static_cast<int>(table.size()) <= sb) {
            table.resize(sb + 1);
        }
        table[sb].push_back(e);
    }
    return table;
}

struct Layer2Frame
{
    FrameHeaderFields h;
    int alloc[2][SUBBANDS] = {}; // channel 1 from the bound on is not written
    int scfsi[2][SUBBANDS] = {};
    int scfWritten[2][SUBBANDS][3] = {};   // the indices in stream order (3, 2, 1 or 2 of them)
    int code[ROUNDS][2][3][SUBBANDS] = {}; // split codes; channel 1 from the bound on unused
    bool bBadCrc = false;

    Layer2Frame() { h.layer = 2; }
};

inline int ScfCount(int scfsi)
{
    static const int counts[4] = {3, 2, 1, 2};
    return counts[scfsi];
}

// Scale-factor index of one third of the frame under the frame's selection information.
inline int EffectiveScf(const Layer2Frame& f, int ch, int part, int sb)
{
    const int* w = f.scfWritten[ch][sb];
    switch (f.scfsi[ch][sb]) {
    case 0:
        return w[part];
    case 1:
        return part < 2 ? w[0] : w[1];
    case 2:
        return w[0];
    default:
        return part == 0 ? w[0] : w[1];
    }
}

struct Layer2Layout
{
    const RefAllocTable& table;
    int nSbLimit;
    int nBound;
    int nCh;
    Layer2Layout(const Layer2Frame& f, const RefAllocTable& t)
        : table(t), nSbLimit(static_cast<int>(t.size())), nBound(JointBound(f.h, nSbLimit)),
          nCh(Channels(f.h))
    {}
    int AllocOf(const Layer2Frame& f, int ch, int sb) const
    {
        return sb < nSbLimit ? f.alloc[sb < nBound ? ch : 0][sb] : 0;
    }
    int CodeOf(const Layer2Frame& f, int r, int ch, int part, int sb) const
    {
        return f.code[r][sb < nBound ? ch : 0][part][sb];
    }
    // Bits of one round's codes.
    int RoundBits(const Layer2Frame& f) const
    {
        int nBits = 0;
        for (int sb = 0; sb < nSbLimit; ++sb) {
            for (int ch = 0; ch < (sb < nBound ? nCh : 1); ++ch) {
                const int a = f.alloc[ch][sb];
                if (a != 0) {
                    const AllocEntry& e = table[sb][a];
                    nBits += e.grouping == 3 ? 3 * e.bits : e.bits;
                }
            }
        }
        return nBits;
    }
};

inline std::vector<uint8_t> WriteLayer2(const Layer2Frame& f, const RefAllocTable& table)
{
    const Layer2Layout lay(f, table);
    FieldList body;
    PutProtectedHeaderFields(body, f.h);
    FieldList audio;
    for (int sb = 0; sb < lay.nSbLimit; ++sb) {
        for (int ch = 0; ch < (sb < lay.nBound ? lay.nCh : 1); ++ch) {
            const int nbal = table[sb][0].bits;
            EXPECT_LT(f.alloc[ch][sb], 1 << nbal) << "allocation too wide for sub-band " << sb;
            audio.Put(f.alloc[ch][sb], nbal, true);
        }
    }
    for (int sb = 0; sb < lay.nSbLimit; ++sb) {
        for (int ch = 0; ch < lay.nCh; ++ch) {
            if (lay.AllocOf(f, ch, sb) != 0) {
                audio.Put(f.scfsi[ch][sb], 2, true);
            }
        }
    }
    for (int sb = 0; sb < lay.nSbLimit; ++sb) {
        for (int ch = 0; ch < lay.nCh; ++ch) {
            if (lay.AllocOf(f, ch, sb) != 0) {
                for (int i = 0; i < ScfCount(f.scfsi[ch][sb]); ++i) {
                    audio.Put(f.scfWritten[ch][sb][i], 6);
                }
            }
        }
    }
    for (int r = 0; r < ROUNDS; ++r) {
        for (int sb = 0; sb < lay.nSbLimit; ++sb) {
            for (int ch = 0; ch < (sb < lay.nBound ? lay.nCh : 1); ++ch) {
                const int a = f.alloc[ch][sb];
                if (a == 0) {
                    continue;
                }
                const AllocEntry& e = table[sb][a];
                const int* c[3] = {&f.code[r][ch][0][sb], &f.code[r][ch][1][sb],
                                   &f.code[r][ch][2][sb]};
                if (e.grouping == 3) {
                    for (int part = 0; part < 3; ++part) {
                        audio.Put(*c[part], e.bits);
                    }
                } else {
                    const uint32_t L = e.levels;
                    audio.Put(*c[0] + L * (*c[1] + L * *c[2]), e.bits);
                }
            }
        }
    }
    return AssembleFrame(f.h, f.bBadCrc, body, audio);
}

// The 36 blocks the frame stands for: round 0 parts 0, 1, 2, round 1 ...
inline std::vector<SubbandBlock> ExpectedLayer2(const Layer2Frame& f, const RefAllocTable& table)
{
    const Layer2Layout lay(f, table);
    std::vector<SubbandBlock> blocks;
    for (int r = 0; r < ROUNDS; ++r) {
        for (int part = 0; part < 3; ++part) {
            SubbandBlock b{};
            for (int ch = 0; ch < 2; ++ch) {
                for (int sb = 0; sb < lay.nSbLimit; ++sb) {
                    const int a = lay.AllocOf(f, ch, sb);
                    if (a != 0) {
                        b[ch][sb] =
                            QuantiserValue(lay.CodeOf(f, r, ch, part, sb), table[sb][a].levels) *
                            ScaleFactor(EffectiveScf(f, ch, r / 4, sb));
                    }
                }
            }
            blocks.push_back(b);
        }
    }
    return blocks;
}

// A varied allocation over every coded sub-band (all groupings and classes of a row occur
// somewhere), trimmed to fit the frame: the widest entries are lowered to allocation 1 first,
// then the top sub-bands are dropped. Scale-factor patterns cycle through 0..3; codes and
// scale factors come from the seed.
inline void FillLayer2(Layer2Frame& f, const RefAllocTable& table, uint32_t seed)
{
    const Layer2Layout lay(f, table);
    for (int ch = 0; ch < 2; ++ch) {
        for (int sb = 0; sb < lay.nSbLimit; ++sb) {
            const int nEntries = static_cast<int>(table[sb].size());
            f.alloc[ch][sb] = (sb * 5 + ch * 3 + 1) % nEntries;
        }
    }
    auto fits = [&] {
        int nSide = 0;
        for (int sb = 0; sb < lay.nSbLimit; ++sb) {
            for (int ch = 0; ch < lay.nCh; ++ch) {
                nSide += table[sb][0].bits;
                if (lay.AllocOf(f, ch, sb) != 0) {
                    nSide += 2 + 6 * 3;
                }
            }
        }
        return 48 + nSide + ROUNDS * lay.RoundBits(f) <= static_cast<int>(FrameBytes(f.h)) * 8;
    };
    while (!fits()) {
        int nWidest = 0, chW = -1, sbW = -1;
        for (int sb = 0; sb < lay.nSbLimit; ++sb) {
            for (int ch = 0; ch < (sb < lay.nBound ? lay.nCh : 1); ++ch) {
                const int a = f.alloc[ch][sb];
                if (a > 1) {
                    const AllocEntry& e = table[sb][a];
                    const int nBits = e.grouping == 3 ? 3 * e.bits : e.bits;
                    if (nBits > nWidest) {
                        nWidest = nBits, chW = ch, sbW = sb;
                    }
                }
            }
        }
        if (chW >= 0) {
            f.alloc[chW][sbW] = 1;
            continue;
        }
        for (int sb = lay.nSbLimit - 1; sb >= 0; --sb) {
            if (f.alloc[0][sb] != 0 || f.alloc[1][sb] != 0) {
                f.alloc[0][sb] = f.alloc[1][sb] = 0;
                break;
            }
        }
    }
    Lcg g{seed};
    for (int ch = 0; ch < 2; ++ch) {
        for (int sb = 0; sb < lay.nSbLimit; ++sb) {
            f.scfsi[ch][sb] = (sb + 2 * ch) % 4;
            for (int i = 0; i < 3; ++i) {
                f.scfWritten[ch][sb][i] = 6 + static_cast<int>(g.Next(35));
            }
            const int a = f.alloc[ch][sb];
            const int nLevels = a == 0 ? 1 : table[sb][a].levels;
            for (int r = 0; r < ROUNDS; ++r) {
                for (int part = 0; part < 3; ++part) {
                    f.code[r][ch][part][sb] = static_cast<int>(g.Next(nLevels));
                }
            }
        }
    }
}

// ---- Decoding and the reference synthesis ----------------------------------------------------

constexpr int DECODED = CMpegAudioDecoder::FRAME_DECODED;

struct DecodedFrames
{
    std::vector<int> results;              // DecodeFrame's result per frame
    std::vector<std::vector<int16_t>> pcm; // per frame, interleaved pairs
};

// Opens the bytes as a file and decodes nFrames frames; the decoder keeps the last frame's state.
inline DecodedFrames DecodeFrames(CMpegAudioDecoder& dec, const std::vector<uint8_t>& bytes,
                                  int nFrames)
{
    CTempFile file(bytes);
    DecodedFrames out;
    if (!dec.Open(file.Path())) {
        ADD_FAILURE() << "Open failed";
        return out;
    }
    for (int i = 0; i < nFrames; ++i) {
        out.results.push_back(dec.DecodeFrame());
        out.pcm.emplace_back(dec.m_pcmBuffer, dec.m_pcmBuffer + 2 * dec.m_nSamples);
    }
    dec.Close();
    return out;
}

// Decodes frame as the second frame of a stream, behind lead (a legal frame of the same
// header, such as SilentLayer1 or SilentLayer2 give): a frame found where the one before it
// ended is taken as it stands, forbidden fields and all, while the first frame of a stream must
// show legal ones. The decoder keeps the second frame's state.
inline DecodedFrames DecodeBehind(CMpegAudioDecoder& dec, std::vector<uint8_t> lead,
                                  const std::vector<uint8_t>& frame)
{
    lead.insert(lead.end(), frame.begin(), frame.end());
    return DecodeFrames(dec, lead, 2);
}

// A frame of header h without allocations (silence), its check word right.
inline std::vector<uint8_t> SilentLayer1(const FrameHeaderFields& h)
{
    Layer1Frame f;
    f.h = h;
    return WriteLayer1(f);
}

inline std::vector<uint8_t> SilentLayer2(const FrameHeaderFields& h, const RefAllocTable& table)
{
    Layer2Frame f;
    f.h = h;
    return WriteLayer2(f, table);
}

// PCM that a fresh decoder's synthesis makes of the blocks (a single channel is duplicated).
inline std::vector<int16_t> ReferencePcm(const std::vector<SubbandBlock>& blocks, int nChannels)
{
    auto ref = std::make_unique<CMpegAudioDecoder>();
    std::vector<int16_t> pcm;
    for (const SubbandBlock& b : blocks) {
        ref->Synthesize(b[0].data(), 0);
        if (nChannels == 2) {
            ref->Synthesize(b[1].data(), 1);
        } else {
            for (int j = 0; j < 32; ++j) {
                ref->m_dSynthOut[1][j] = ref->m_dSynthOut[0][j];
            }
        }
        ref->m_nSamples = 0;
        ref->StorePcm();
        pcm.insert(pcm.end(), ref->m_pcmBuffer, ref->m_pcmBuffer + 64);
    }
    return pcm;
}

// Equal within one step (the decoder's and the test's arithmetic may round differently before
// the truncation to 16 bits); also rejects an all-quiet reference, which would prove nothing.
inline void ExpectPcmMatches(const std::vector<int16_t>& got, const std::vector<int16_t>& want)
{
    ASSERT_EQ(got.size(), want.size());
    int nLoudest = 0;
    size_t nBad = 0, nFirstBad = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        nLoudest = std::max(nLoudest, std::abs(static_cast<int>(want[i])));
        if (std::abs(got[i] - want[i]) > 1) {
            if (nBad++ == 0) {
                nFirstBad = i;
            }
        }
    }
    EXPECT_EQ(nBad, 0u) << "first difference at sample " << nFirstBad << ": got "
                        << (nBad ? got[nFirstBad] : 0) << ", want " << (nBad ? want[nFirstBad] : 0);
    EXPECT_GT(nLoudest, 500) << "the reference is too quiet to show anything";
}

// Two decoded frames play what the synthesis makes of both frames' blocks, and a single channel
// comes out on both sides.
inline void ExpectTwoFramesPlay(std::vector<SubbandBlock> blocks,
                                const std::vector<SubbandBlock>& blocks2, const DecodedFrames& got,
                                int nChannels)
{
    blocks.insert(blocks.end(), blocks2.begin(), blocks2.end());
    std::vector<int16_t> pcm = got.pcm[0];
    pcm.insert(pcm.end(), got.pcm[1].begin(), got.pcm[1].end());
    ExpectPcmMatches(pcm, ReferencePcm(blocks, nChannels));
    if (nChannels == 1) {
        for (size_t i = 0; i < pcm.size(); i += 2) {
            ASSERT_EQ(pcm[i], pcm[i + 1]) << "pair " << i / 2;
        }
    }
}

} // namespace l12
