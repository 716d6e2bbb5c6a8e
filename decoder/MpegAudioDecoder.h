// CMpegAudioDecoder: decodes MPEG audio (MPEG-1, the MPEG-2 lower sampling frequencies and their
// MPEG 2.5 extension down to 8 kHz, Layers I, II and III) one frame at a time, in double precision,
// to 16-bit stereo PCM, and keeps the Layer III spectral lines of the last frame for the
// colour-music picture.
//
// One decoder decodes at a time: the hybrid filterbank keeps program-wide state
// (s_dHybridOut, s_nOverlapHalf). All calls come from one thread.
//
// Members are public in the style of the program's plain classes: the view reads the header
// fields, the PCM and the spectral lines directly, and the tests drive each step on its own. The
// class shows first what its callers use, then the decoder's own workings and state.
#pragma once

#include "decoder/FrameShape.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CByteStream;
class CMpegStreamIndex;

// Sounds one tone: frequency in Hz, duration in ms; returns when the tone has ended.
using BeepFunction = void (*)(int nFrequency, int nDuration);

// Installs the tone function that Close uses; null restores the silent default.
void SetDecoderBeep(BeepFunction pBeep);

// Layer III side information of one granule and channel, fields in bitstream names.
struct GranuleInfo
{
    int part2_3_length;
    int big_values;
    int global_gain;
    int scalefac_compress;
    int window_switching_flag;
    int block_type;
    int mixed_block_flag;
    int table_select[3];
    int subblock_gain[3];
    int region0_count;
    int region1_count;
    int preflag;
    int scalefac_scale;
    int count1table_select;
};

struct Layer3ChannelInfo
{
    int scfsi[4];
    GranuleInfo gr[2];
};

struct Layer3SideInfo
{
    int main_data_begin;
    int private_bits;
    Layer3ChannelInfo ch[2];
};

// Scale factors of one channel: long bands l[0..21] (l[22] unused), short s[window][band].
struct Layer3Scalefactors
{
    int l[23];
    int s[3][13];
};

// A Huffman code table. The tree is an array of nNodes two-byte nodes, node 0 the root: a node
// whose first byte is 0 is a leaf holding the value in its second byte; any other node holds
// the forward steps taken on a 0 bit and on a 1 bit (steps of 250 or more chain onwards).
struct HuffTable
{
    int nQuad;    // 1 for the count1 tables (32, 33)
    int nXSize;   // values of the first coordinate
    int nYSize;   // values of the second coordinate
    int nLinbits; // escape length, 0 = no escape
    int nNodes;   // 0 = the table codes nothing
    const unsigned char* pTree;
};

// One entry of a Layer II bit-allocation table row (entry 0 holds nbal in `bits`).
struct AllocEntry
{
    int levels;
    int bits;
    int grouping;
    int nClass;
};

constexpr int L2_ALLOC_ROW = 16;
using AllocTable = const AllocEntry (*)[L2_ALLOC_ROW];

class CMpegAudioDecoder
{
public:
    // ==================================================================================
    // What the view and the tools use
    //
    // A caller opens a file (Open) or a stream (OpenStream), decodes it one frame at a time
    // (DecodeFrame; SeekFrame moves a file to another frame), reads after each decoded frame its
    // header fields, its PCM and its spectral lines from the members of this part, and ends with
    // Close. Everything after this part is the decoder's own.

    CMpegAudioDecoder();
    virtual ~CMpegAudioDecoder();
    CMpegAudioDecoder(const CMpegAudioDecoder&) = delete;
    CMpegAudioDecoder& operator=(const CMpegAudioDecoder&) = delete;

    // Input buffer bytes: the look-ahead must hold the run of frames that confirms a header
    // (two frames and the third header), also for free-format frames beyond the bitrate tables
    // (up to 5760 bytes at 640 kbit/s and 8 kHz).
    static constexpr int INBUF_SIZE = 16384;
    // Bytes a stream must hold before a frame is taken from it: the refills one frame can cause
    // (the look-ahead that confirms it, and one more while it is read), each of a whole buffer.
    static constexpr int STREAM_RESERVE_BYTES = 2 * INBUF_SIZE;
    // Bytes the search for a frame passes over without finding one to play before it gives the
    // stream up: far more than damage or junk between frames ever spans, far less than the
    // zeros of a file still being written or a device that never ends.
    static constexpr long long SEARCH_LIMIT_BYTES = 4LL << 20;
    static constexpr int MAX_PATH_BYTES = 10000; // Open refuses paths of this length or longer
    // Spectral lines per granule and channel: 32 sub-bands of 18 lines.
    static constexpr int GRANULE_LINES = 576;

    // ---- Opening, decoding, seeking, closing ----

    // Starts a stream: resets the frame state, opens the path (bytes, UTF-8) and allocates a
    // fresh input buffer. Reads nothing yet. False when the path is too long, the file cannot
    // be opened or the buffer cannot be had; m_nOpenError then says why.
    bool Open(const std::string& strPath);
    // Starts a stream that is read from pStream instead of a file (StreamInput.cpp), as Open
    // starts a file: nothing is read yet. pStream must remain live while this decoder reads it,
    // up to the next Open, OpenStream or Close. Such a stream cannot be positioned: SeekInput
    // and SeekFrame refuse. False when no input buffer can be had (m_nOpenError is ENOMEM).
    bool OpenStream(CByteStream* pStream);
    // True while the stream of OpenStream holds too few bytes for DecodeFrame to take the next
    // frame whole (STREAM_RESERVE_BYTES) and more may come; DecodeFrame then returns
    // FRAME_NEED_INPUT and reads nothing. Always false for a file.
    bool InputIsWaiting() const;
    // What DecodeFrame returns. FRAME_RESERVED_LAYER is never returned: a header with a reserved
    // field is passed over like any other byte that starts no frame; the value keeps its number
    // for callers that count results by number.
    enum EFrameResult
    {
        FRAME_NOT_USABLE = 0,     // a Layer III frame whose data could not be decoded
        FRAME_DECODED = 1,        // a frame decoded; its PCM and spectral lines are ready
        FRAME_RESERVED_LAYER = 2, // never returned
        FRAME_INPUT_ENDED = 3,    // the input ended during the search for a frame
        FRAME_NEED_INPUT = 4      // a stream waits for more bytes (InputIsWaiting); try again
    };
    // Decodes the next frame; returns one of EFrameResult.
    int DecodeFrame();
    // Positions the stream of index (made for the file this decoder has open) so that the next
    // DecodeFrame decodes frame nFrame (0 = the first frame of audio; clamped to the stream),
    // exactly as decoding the stream from its start would: the frames before it that its bit
    // reservoir and filter state need are decoded first, and not played. False when the input
    // cannot be positioned.
    bool SeekFrame(const CMpegStreamIndex& index, long long nFrame);
    // Forgets what decoding earlier streams left behind (filter memories, the program-wide ones
    // too, the bit reservoir, the state kept from frame to frame), so that the next stream
    // decodes exactly as in a decoder just made. The input and the tables are left alone.
    void ResetStreamState();
    // Closes the file, frees the input buffer and sounds 1000, 2000, 1000, 2000 Hz for 40 ms.
    void Close();

    // ---- The frame just decoded: its header ----
    // Set by DecodeFrame from the header of each frame it takes.

    // Bitrate of the current header in kbit/s (0 for free format, bitrate index 15 and the
    // reserved layer).
    int GetBitrate() const;
    // Sampling rate of the current header in Hz (0 for the reserved index).
    int GetSamplingRate() const;
    // Header of the current frame: the 32 bits as read, then each field.
    uint32_t m_nHeaderWord;
    int m_nId;
    // 1 when the header's two version bits are 00 (MPEG 2.5: 11.025, 12 and 8 kHz, decoded as the
    // lower sampling frequencies are); m_nId is 0 then. 0 for MPEG-1 and MPEG-2.
    int m_nMpeg25;
    int m_nLayer;
    int m_nErrorProtection;
    int m_nBitrateIndex;
    int m_nSamplingIndex;
    int m_nPadding;
    int m_nPrivate;
    int m_nMode;
    int m_nModeExt;
    int m_nCopyright;
    int m_nOriginal;
    int m_nEmphasis;

    // Derived from the header.
    int m_nChannels;
    int m_nJsBound;
    int m_nSbLimit;

    // ---- The stream's state and the caller's settings ----

    // The end-of-input flag as it stood when DecodeFrame last returned: non-zero once the input
    // has ended, where a caller stops; 0 after Open.
    int m_nStreamEnd;
    // Why the last Open failed, as an errno value (ENAMETOOLONG, EINVAL for a path holding a
    // NUL byte, EISDIR for a folder, ENOMEM, or what opening the file gave); 0 after success.
    int m_nOpenError;
    // Whether Layer I and II frames compute spectral lines for the picture (m_dSpectrum,
    // m_nSpectrumGranules). A caller that shows no picture, such as a decoder to a file, turns
    // it off to save the transform; those frames then report no granules and leave m_dSpectrum
    // as it is. The PCM is the same either way; true after construction.
    bool m_bLayer12Lines;

    // ---- The frame's PCM and spectral lines ----

    int m_nSamples;                // stereo pairs in m_pcmBuffer for the current frame
    int16_t m_pcmBuffer[2 * 1152]; // interleaved left, right

    // Layer III lines kept for the view: [granule][channel][18 * sb + k].
    double m_dSpectrum[2][2][GRANULE_LINES];
    int m_nSpectrumGranules;
    int m_nSpectrumChannels;

    // ==================================================================================
    // The decoder's own workings
    //
    // What DecodeFrame and the operations above are made of, and the state they keep from frame
    // to frame. Public so that the tests can drive each step on its own; callers outside the
    // decoder and its tests leave them alone.

    // Headers in a row that confirm a frame found after passing over bytes: it and the two that
    // follow it, each where the one before ends (fewer where the audio ends after them).
    static constexpr int CONFIRMING_HEADERS = 3;
    // The same for a free-format stream, whose length the search measures from the data
    // itself: byte patterns that repeat (the dither of silent PCM, square waves) give runs of
    // three far more often. Fewer where the look-ahead cannot hold so many frames.
    static constexpr int FREE_FORMAT_CONFIRMING_HEADERS = 16;
    static constexpr int MAIN_DATA_SIZE = 4096;
    // Rows per synthesis column: 17 values and padding, so that every column starts on a
    // 64-byte boundary and the widest vectors load rows 0..7 and 8..15 without splitting a line.
    static constexpr int SYNTH_ROWS = 24;
    static constexpr int HUFF_LOOKUP_BITS = 10;   // bits decoded by one lookup in a code table
    static constexpr uint16_t HUFF_KIND = 0xC000; // the two bits that tell a lookup entry's kind
    static constexpr uint16_t HUFF_DONE = 0x8000; // a whole code word with its sign bits
    static constexpr uint16_t HUFF_LEAF = 0xC000; // a code word; signs or escapes lie beyond

    // ---- Reading the input ----

    // The next n bits (0..32), first bit most significant; other n return 0 and read nothing.
    // Takes the bits in one step where they are all in the buffer, else byte by byte
    // (GetBitsBytewise); both leave the same reader state.
    int GetBits(int n);
    int GetBitsBytewise(int n);
    // One-step read of n (1..56) bits into nResult; false, with nothing changed, when the bits
    // are not all in the buffer or a refill or the end of the input is near.
    bool GetBitsInBuffer(int n, uint64_t& nResult);
    // Copies up to nMax whole bytes of the input that are already in the buffer into pDest, in
    // file order, when the read position stands on a byte boundary; the reader then stands
    // where as many 8-bit reads would leave it. Returns how many were copied: 0 when a refill,
    // the end of the input or a bit offset lies ahead (the caller reads a byte with GetBits).
    int ReadBytesInBuffer(unsigned char* pDest, int nMax);
    // Refills the buffer from the input in one block read; a read that delivers fewer bytes than
    // asked records where the input ran out (m_nInEndPos).
    void FillInputBuffer();
    // Up to nBytes (more than 0) of the input in its order, from the stream of OpenStream or
    // the file; returns how many came.
    int ReadInput(unsigned char* pDest, int nBytes);
    // What Open and OpenStream start every stream with: the frame state cleared, no stream of
    // OpenStream; and a fresh input buffer with the reader at its start (false, m_nOpenError
    // ENOMEM, when none can be had).
    void StartNewStream();
    bool NewInputBuffer();
    // Moves the current byte and the unread bytes below it to the top of the buffer and fills
    // the rest from the file; the read position stays on the current byte.
    void MoveUnreadToTopAndFill();

    // ---- Header arithmetic ----

    // Chooses the Layer II allocation table of the current header; returns its sub-band limit.
    int SelectAllocTable();
    // Row of the rate and band tables for the current header: 0 the lower sampling frequencies
    // (MPEG-2), 1 MPEG-1, 2 MPEG 2.5.
    int RateRow() const { return m_nMpeg25 != 0 ? 2 : (m_nId & 1); }
    // Scale-factor band boundaries of the current header's rate: 23 long, then 14 short. The
    // reserved sampling index has no row of its own (its frames are refused before any band is
    // used); it gets the row of index 0.
    const int* SfbBounds() const;
    // Header bits that make a stream's format: the two version bits (MPEG-1, MPEG-2, MPEG 2.5),
    // the layer and the sampling index. Frames of one stream agree in them.
    static constexpr uint32_t HEADER_FORMAT_MASK = MPEG_FORMAT_MASK;
    // The current header's format bits (HEADER_FORMAT_MASK); never 0 for a valid header.
    uint32_t FrameFormat() const { return m_nHeaderWord & HEADER_FORMAT_MASK; }

    // ---- Finding frames: looking ahead without reading ----
    //
    // The search for a frame looks at the bytes after the read position before it reads any of
    // them, so a header that turns out to start no frame costs nothing but the one byte passed
    // over. The buffer is consumed from its top down: the byte after the read position (which
    // must stand on a byte boundary) is at index m_nInPos - 1, the one after that at
    // m_nInPos - 2, and so on down to index 0 or, once the file's end is in the buffer, down to
    // just above m_nInEndPos. EnsureLookAhead makes room when fewer bytes are there: it moves the
    // unread bytes to the top and fills the buffer below them, exactly as a read that runs low
    // would, so looking ahead never changes what GetBits delivers.

    // Makes up to nWanted bytes after the read position available and returns how many are
    // (fewer only where the input ends or the buffer is full); 0 off a byte boundary.
    int EnsureLookAhead(int nWanted);
    // Bytes after the read position that are in the buffer now.
    int LookAheadBytes() const;
    // The four bytes starting nAhead bytes after the read position, first byte on top; they
    // must be available (EnsureLookAhead).
    uint32_t LookAheadWord(int nAhead) const;
    // Reads and drops whole bytes without counting them as frame bits.
    void SkipInputBytes(int nBytes);
    // Sets the header fields from a 32-bit header (sync word included).
    void SetHeaderFields(uint32_t nWord);
    // False for the reserved version, a reserved layer, bitrate index 15 or a reserved sampling
    // index.
    bool HeaderIsValid() const;
    // 4 for Layer I (its padding adds a 4-byte slot), else 1.
    int SlotBytes() const;
    // Header, CRC word and Layer III side information: no frame is shorter.
    int MinimumFrameBytes() const;
    // Length of the current header's frame in bytes, padding included; for free format the
    // stream's measured length (0 while it is not known for this format).
    int FrameBytes() const;
    // Bitrate in kbit/s that the measured free-format frame length gives (0 when not known).
    int FreeFormatBitrate() const;
    // Bitrate in kbit/s of frames of the current header's kind that are nBytes long.
    int BitrateOfFrameBytes(int nBytes) const;
    // Free format: the distance from the header nWord at the read position to the next header
    // of the same format, less this frame's padding; 0 when none is found in the buffer at a
    // distance that gives 8 to 640 kbit/s.
    int MeasureFreeFormat(uint32_t nWord);
    // The byte nAhead bytes after the read position; it must be available (EnsureLookAhead).
    int LookAheadByte(int nAhead) const { return m_pInBuf[m_nInPos - 1 - nAhead]; }
    // Whether the nLength bytes from nAhead bytes after the read position are pBytes.
    bool LookAheadHolds(int nAhead, const char* pBytes, int nLength);
    // The nBytes (1..4) bytes from nAhead on as a little-endian number; they must be available.
    uint32_t LookAheadLittleEndian(int nAhead, int nBytes) const;

    // ---- Finding frames: what a header must prove (FrameConfirm.cpp) ----

    // How much a header found by the search must prove before its frame is taken.
    enum EConfirm
    {
        CONFIRM_NONE = 0, // where the last frame ended, of its stream's kind: nothing
        CONFIRM_NEXT = 1, // after a slip of a few bytes: the next header (or the end) follows
        CONFIRM_RUN = 2,  // otherwise: FrameRunFollows and FrameFieldsAreLegal
    };
    // The header bits that frames of one stream share: the format (HEADER_FORMAT_MASK) and
    // whether the frame holds one channel or two.
    static uint32_t StreamKind(uint32_t nWord);
    // The length of the frame whose header lies nAhead bytes after the read position when it
    // continues the stream of header nWord (of its kind, a valid header, free format when nWord
    // is, then nFreeFormatBytes long without padding); 0 where the audio ends there instead (the
    // input ends within three bytes, or a tag begins); -1 otherwise.
    int FollowingFrameBytes(uint32_t nWord, int nAhead, int nFreeFormatBytes);
    // Whether the frame of header nWord that begins nAhead bytes after the read position,
    // nFrameBytes long, starts a run of CONFIRMING_HEADERS frames of its stream (free format:
    // FREE_FORMAT_CONFIRMING_HEADERS), each where the one before it ends; or, of a fixed
    // bitrate, a shorter run that the end of the audio follows or, after the first frame, the
    // end of the input cuts off; or one that (bChangeEnds) a stream of another kind follows
    // whose own run is there (StreamChangesAt).
    bool FrameRunFollows(uint32_t nWord, int nAhead, int nFrameBytes, int nFreeFormatBytes,
                         bool bChangeEnds);
    // Whether a stream of fixed bitrate begins nAhead bytes after the read position: a header
    // whose frame starts a run of its own kind (FrameRunFollows).
    bool StreamChangesAt(int nAhead);
    // Whether an ID3v1, APE, Lyrics3 or ID3v2 tag begins nAhead bytes after the read position.
    bool TagStartsAt(int nAhead);
    // Whether the fields of the frame at the read position (its header in the header fields,
    // nFrameBytes long) are what an encoder can write: for Layers I and II, allocations within
    // the table, scale-factor indices and sample codes that exist, the check word where there
    // is one, all within the frame. Layer III frames pass. Overwrites the derived fields and
    // the Layer I/II allocations.
    bool FrameFieldsAreLegal(int nFrameBytes, int nFreeFormatBytes);
    // The length of the frame whose header nWord (already in the header fields) lies at the
    // read position when it is to be taken after proving nConfirm (EConfirm), else 0. A
    // free-format length measured here is returned in nFreeFormatBytes.
    int AcceptFrame(uint32_t nWord, int nConfirm, int& nFreeFormatBytes);
    // Sets m_nChannels, m_nSbLimit (choosing the Layer II table), m_nJsBound and m_nGranules
    // from the header fields.
    void SetDerivedFields();
    // At the start of a stream: false for a file of another kind (WAV of PCM, FLAC, Ogg, MP4,
    // ...; ContainerSignature.cpp); a RIFF/WAVE file of MPEG audio is entered at its data.
    bool EnterContainer();
    // Ends the stream: the input counts as ended; returns FRAME_INPUT_ENDED.
    int GiveUpStream();
    // The search of DecodeFrame, from the read position (on a byte boundary): finds the next
    // frame to take, leaves the read position at its header with nWord, the header fields and
    // the stream's kind and free-format length set, and returns its length in bytes; 0 when the
    // input ends or the search gives the stream up first (m_nStreamEnd set).
    int FindFrame(uint32_t& nWord);
    // The byte offset in the file of the header of the frame the next DecodeFrame takes,
    // searched as DecodeFrame searches (FindFrame), so that whoever places frames by their
    // offsets starts where the decoder does; -1 when there is none or no file is open. After it,
    // DecodeFrame decodes that frame.
    long long NextFrameOffset();

    // ---- Seeking (FrameSeek.cpp) ----
    // Moves the input to byte nOffset of the file, whose audio ends at nAudioEnd (-1: at the
    // end of the file), and starts reading afresh there with an empty bit reservoir. False,
    // with nothing changed, when no stream is open or the file cannot be positioned.
    bool SeekInput(long long nOffset, long long nAudioEnd);
    // How many frames before nFrame SeekFrame decodes.
    long long PrimingFrames(const CMpegStreamIndex& index, long long nFrame) const;

    // ---- Layer III (frame driver, side information, reservoir, scale factors) ----
    void DecodeLayer3();
    int ReadSideInfo();
    int GetMainDataSize();
    // Appends the next nBytes bytes of the input to the main-data store, as nBytes 8-bit reads.
    void StoreMainData(int nBytes);
    int GetMainBits(int n);
    void ReadLsfScalefactors(int gr, int ch);
    void ResetMainData();
    // Reads the MPEG-1 scale factors of (gr, ch) into m_scalefac[ch].
    void ReadScalefactors(int gr, int ch);
    // Spreads m_lsfScalefac into m_scalefac[ch] by the block shape of (gr, ch), and for the
    // right channel the limits of the values into m_intensityIllegal.
    void DistributeLsfScalefactors(int gr, int ch);

    // ---- Layer III Huffman decoding and requantisation ----
    // One code word with its escape and sign bits. Decodes from several bits at a time where
    // the main data hold the whole code word; otherwise, and for tables other than
    // m_huffTables, it walks the tree a bit at a time (HuffmanDecodeBitwise). Both give the
    // same values, reader positions and errors.
    void HuffmanDecode(const HuffTable& h, int& x, int& y, int& v, int& w);
    // The tree walk that reads one bit per step; the reference for HuffmanDecode.
    void HuffmanDecodeBitwise(const HuffTable& h, int& x, int& y, int& v, int& w);
    void DecodeSpectrum(int part2Start, double xr[GRANULE_LINES], int gr, int ch);
    // Second stage of DecodeSpectrum: m_nQuant of (gr, ch) into xr.
    void RequantiseSpectrum(double xr[GRANULE_LINES], int gr, int ch);
    double Pow43(int a) const;
    void ProcessStereo(const double xr[2][GRANULE_LINES], double lr[2][GRANULE_LINES], int gr);
    void LsfIntensityFactors(int p, int ioSel, int i, double k0[GRANULE_LINES],
                             double k1[GRANULE_LINES]);

    // ---- Layer III reordering, alias reduction, hybrid filterbank ----
    void ReorderAntialias(const double xr[GRANULE_LINES], double hy[GRANULE_LINES], int gr, int ch);
    void ImdctLong(double in[18], const double prev[18], double next[18], const double win[36],
                   double* out);
    void ImdctShort(const double in[18], const double prev[18], double next[18],
                    const double win[36], double* out);
    // Selects the overlap halves of ch and transforms all 32 sub-bands of hy into
    // s_dHybridOut[ch].
    void HybridFilterbank(const double hy[GRANULE_LINES], int gr, int ch);

    // ---- Polyphase synthesis and PCM store ----
    // pColA and pColB point at row 0 of a column of a synthesis table; consecutive rows are
    // nRowStride values apart (1 in m_dSynthBuf).
    void Dct32(double* pColA, double* pColB, const double* S, int nRowStride = 16);
    void Synthesize(const double* S, int ch);
    void StorePcm();
    // The most blocks SynthesizeBlocks takes at once: a Layer III granule's time slots.
    static constexpr int MAX_SYNTH_BLOCKS = 18;
    // Synthesize and StorePcm for nBlocks consecutive blocks (at most MAX_SYNTH_BLOCKS) of the
    // left channel, pLeft[b], and the right, pRight[b]; a null pRight gives the right channel
    // the left's samples. The same samples as block by block, in less time.
    void SynthesizeBlocks(const double (*pLeft)[32], const double (*pRight)[32], int nBlocks);

    // ---- Layers I and II ----
    void DecodeLayer1();
    void DecodeLayer2();
    void UpdateCrc(int nValue, int nBits, int& nCrc) const;
    void ComputeCrcLayer1();
    void ComputeCrcLayer2();
    // Synthesizes parts 0 .. nParts - 1 of m_dL12Sample for the decoded channels (a single
    // channel is copied to the right), appends their pairs to m_pcmBuffer and hands them to the
    // spectral lines.
    void SynthesizeLayer12Blocks(int nParts);

    // ---- Spectral lines of Layers I and II for the picture ----
    // Layer I and II sub-band samples are collected into granules of 18 per sub-band and
    // transformed into Layer III's line layout (an MDCT whose inverse is the hybrid filterbank).
    // Builds the transform's window and cosine tables (constructor).
    void BuildLayer12SpectrumTables();
    // Builds the Layer II requantisation and grouping tables (constructor).
    void BuildLayer2Tables();
    // Forgets the collected samples: a new stream starts from silence.
    void ResetLayer12Spectrum();
    // ResetStreamState without the program-wide memories: what the constructor starts from.
    void ResetOwnStreamState();
    // Starts a Layer I or II frame: no granule published yet, the frame's channel count.
    void BeginLayer12Spectrum();
    // Takes part nPart of m_dL12Sample (the block the synthesis gets); when a granule is
    // complete, publishes its lines in m_dSpectrum and counts it in m_nSpectrumGranules.
    void AddLayer12SpectrumBlock(int nPart);
    void TransformLayer12Granule(int nSlot);
    // Ends a Layer I or II frame: a frame that completed one granule shows it in both slots.
    void EndLayer12Spectrum();

    // ---- Vector paths of the synthesis and the hybrid filterbank ----
    // Each path works on vectors of another width; every output value is formed by the same
    // operations in the same order on every path, so all paths give the same bits.
    enum VectorPath
    {
        VECTOR_PATH_SSE2 = 0,   // two doubles per vector, any x86-64 (and other processors)
        VECTOR_PATH_AVX2 = 1,   // four doubles per vector
        VECTOR_PATH_AVX512 = 2, // eight doubles per vector
    };
    // The widest path this processor and its operating system can run.
    static int WidestVectorPath();
    // Uses nPath, or the widest path available if nPath is wider; returns the path in use. The
    // constructor selects the widest; tests select narrower ones to compare.
    int SelectVectorPath(int nPath);

    // ---- The decoder's state: working memories, tables, input ----
    // What the steps above keep from frame to frame, and the tables the constructor builds.

    // Layer III working state and filter state.
    int m_nQuant[GRANULE_LINES];
    double m_dOverlap[2][2][GRANULE_LINES]; // [half][channel][18 * sb + i]
    // [channel][table][column][row]: each column holds one call's 17 matrixing values in a
    // contiguous run (row 17 is padding), so the windowing reads neighbouring rows together.
    alignas(64) double m_dSynthBuf[2][2][16][SYNTH_ROWS];
    int m_nSynthPos;
    // Where m_nSynthPos stood when the stream was opened (SeekFrame puts the ring where decoding
    // from there would have it).
    int m_nOpenSynthPos = 1;
    double m_dSynthOut[2][32];

    // Constant tables built by the constructor.
    double m_dPow43Interp[978];
    double m_dGainPow[256];
    double m_dSubblockGainPow[8];
    // 2^(-k/2); 64 entries, since the 5-bit scale factors of an intensity-coded right channel
    // at the lower sampling frequencies reach 2 x 31.
    double m_dScalefacPowShort[64];
    double m_dScalefacPowLong[72];
    double m_dIntensityTan[32];
    double m_dLsfIntensity[2][33];
    double m_dAliasC[8];
    double m_dAliasCs[8];
    double m_dAliasCa[8];
    double m_dImdctWin[4][36];
    double m_dImdctWinOdd[4][36];
    double m_dCos18[9];
    double m_dImdctTwiddle36[9];
    double m_dImdctTwiddle12[3];
    double m_dShortCos[2];
    double m_dDctCoef[31];
    double m_dSynthWinD[512];
    double m_dSynthWin[17][32];
    // m_dSynthWin[j][a] for rows j = 0..15, transposed to [a][j] for the windowing.
    alignas(64) double m_dSynthWinT[32][16];
    double m_dL12Scalefactor[64];
    double m_dL2C[17];
    double m_dL2D[17];
    // Layer II requantisation by table (BuildLayer2Tables): for the classes whose codes are at
    // most L2_TABLED_CODE_BITS wide, C (f + D) of every code, starting at m_nL2LevelStart[class]
    // (-1 for the wider classes); and the three base-L digits of every grouped word of 3, 5 and
    // 9 levels.
    static constexpr int L2_TABLED_CODE_BITS = 10;
    static constexpr int L2_TABLED_LEVELS = 2068; // 2^width summed over classes 0..10
    double m_dL2Level[L2_TABLED_LEVELS];
    int m_nL2LevelStart[17];
    uint8_t m_nL2Digits[3][1024][3];
    HuffTable m_huffTables[34];
    // Per table, the outcome of decoding each value of the next HUFF_LOOKUP_BITS bits:
    // - HUFF_DONE | bits used << 10 | the signed values, when the code word and its sign bits
    //   all lie within them and no escape follows: pairs hold x and y as 5-bit two's complement
    //   numbers (x in bits 0..4, y in 5..9), quadruples v, w, x, y as 2-bit ones (v in 0..1);
    // - HUFF_LEAF | code length << 8 | leaf value, when the code word does but not all its sign
    //   or escape bits;
    // - the node of the tree reached after all the bits (below 0x8000) otherwise.
    uint16_t m_nHuffLookup[34][1 << HUFF_LOOKUP_BITS];

    // Frame state.
    int m_nL12Code[2][3][32];
    int m_nL12Alloc[2][32];
    // Sub-band samples of the frame's parts [channel][part][sub-band], on a 64-byte boundary as
    // the synthesis reads them in whole vectors.
    alignas(64) double m_dL12Sample[2][3][32];
    int m_nL12ScfIndex[2][3][32];
    int m_nL2Scfsi[2][32];
    // Layer I/II sub-band samples on their way to spectral lines: two granules of 18 samples
    // [half][channel][i][sub-band]; half m_nL12SpecHalf is being collected (m_nL12SpecFill
    // samples of it are there), the other holds the previous granule; m_nL12SpecLive is 1 per
    // channel and sub-band where the previous granule has a sample other than zero. Cleared by
    // Open. On a 64-byte boundary: the transform reads eight sub-bands at a time.
    alignas(64) double m_dL12SpecBlock[2][2][18][32];
    int m_nL12SpecHalf;
    int m_nL12SpecFill;
    int m_nL12SpecLive[2][32];
    // The transform's tables (constructor): the sine window [i][lane] for eight neighbouring
    // sub-bands, even and (sign-alternating, to undo the frequency inversion) odd in turn; for the
    // 18-point DCT-IV, the cosines of its two 9-point sums [m][j] = cos((2m + 1) j pi/18), the odd
    // sum's factors and the output factors of the low and high halves (the transform's scale
    // included).
    double m_dL12MdctWin[36][8];
    double m_dL12Cos9[5][9];
    double m_dL12OddFactor[9];
    double m_dL12OutLow[9];
    double m_dL12OutHigh[9];
    int m_nCrcCalc;
    int m_nCrc;
    int m_nGranules;
    // The kind (StreamKind) of the last frame taken; 0 after Open. A header of another kind,
    // and so the first of a stream, must be confirmed by a run of frames (CONFIRM_RUN).
    uint32_t m_nStreamFormat;
    // Bytes the search passed over since the last frame decoded, or since Open or a seek.
    long long m_nSearchedBytes;
    // True from Open until the first search has looked at the start of the stream.
    bool m_bStreamStart;
    // Free format: the stream's frame length in bytes without padding, measured once at its
    // first free-format frame, and the format (FrameFormat) it belongs to; 0 when not known.
    // Cleared by Open.
    int m_nFreeFormatBytes;
    uint32_t m_nFreeFormatFormat;

    // Input.
    FILE* m_pFile;
    CByteStream* m_pByteStream; // the stream read instead of m_pFile (OpenStream); not owned
    unsigned char* m_pInBuf;    // owned; INBUF_SIZE bytes, filled from the top down
    int m_nInBufSize;
    int m_nFrameBits;
    int m_nInPos;
    int m_nBitsLeft;
    // Buffer index where the file ran out (its byte reads as zero), NO_END_POS while the file
    // may hold more. Once recorded, every remaining byte of the file is in the buffer above it.
    static constexpr int NO_END_POS = -1;
    int m_nInEndPos;
    int m_bInputEnd;
    // Bytes of the file still to be read before a trailing ID3v1 tag; -1 when there is none.
    long long m_nInputBytesLeft;
    // The vector path of the synthesis and the hybrid filterbank (VectorPath); set only through
    // SelectVectorPath, so that it never names a path the processor lacks.
    int m_nVectorPath;

    // Layer II table choice.
    AllocTable m_pAllocTable;
    int m_nAllocTableNo;

    // Layer III main-data store (bit reservoir), running indexes; store index = index mod 4096.
    unsigned char m_mainData[MAIN_DATA_SIZE];
    int m_nMainBitsRead;
    int m_nMainBitsLeft;
    int m_nMainReadPos;
    int m_nMainWritePos;
    int m_nFrameStart;
    int m_nLayer3Error;
    Layer3SideInfo m_sideInfo;
    Layer3Scalefactors m_scalefac[2];
    int m_sfbGroupLong[5];
    int m_sfbGroupShort[3];
    int m_lsfScalefac[45];
    // For each value of m_lsfScalefac, the largest value its bit count can hold (2^slen - 1).
    int m_lsfScalefacLimit[45];
    // Lower sampling frequencies, right channel: per band, the intensity position that marks the
    // band as not intensity coded (the largest value its scale factor can hold; -1 for the top
    // bands, which carry none). Set with the right channel's scale factors.
    Layer3Scalefactors m_intensityIllegal;

    // Program-wide filterbank state: one decoder decodes at a time.
    static double s_dHybridOut[2][18][32]; // [channel][time slot][sub-band]
    static int s_nOverlapHalf[2];
};
