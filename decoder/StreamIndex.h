// CMpegStreamIndex: how long an MPEG audio file plays and where its frames lie, found without
// decoding anything. The length comes from the Xing/Info or VBRI header that encoders put in the
// first frame of a file where there is one; else, for a stream of one bitrate, from the size of
// the audio and that bitrate; else from a walk over the frame headers, which reads each header
// and steps over the rest of its frame. Every stream is walked, so that seeks land on the frame
// asked for; the walk runs in steps of a given number of bytes, so a long file can be walked a
// little at a time beside the playback.
//
// The index opens the file on its own. Its first frame is the one a decoder's search takes (the
// same confirmation of a header by the frames after it), so its frames are the decoder's. All
// calls come from one thread.
#pragma once

#include "decoder/FrameShape.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The samples an encoder put around the sound, as its tags tell them: the delay before the first
// sample of the sound and the padding after the last, both counted as the encoder counts them
// (the decoder's own delay not included). A gapless player trims them (GaplessTrim).
struct SEncoderGap
{
    enum class ESource
    {
        None,     // the file tells nothing of them
        LameTag,  // the LAME tag of the information frame
        ITunSmpb, // an iTunSMPB comment in the ID3v2 tag
    };
    ESource eSource = ESource::None;
    int nDelay = 0;              // samples per channel before the sound
    int nPadding = 0;            // samples per channel after it
    long long nSoundSamples = 0; // the sound's length where the tag gives it (iTunSMPB), else 0
};

// Reads the text of an iTunSMPB comment (fields of hexadecimal digits: reserved, delay, padding,
// the sound's length) into gap; false, with gap unchanged, when it is not one.
bool ParseITunSmpb(const std::string& strText, SEncoderGap& gap);

// The ReplayGain fields of a LAME tag: the "radio" gain is a track gain, the "audiophile" gain
// an album gain, both in dB; the peak is the largest sample as a fraction of full scale.
struct SLameReplayGain
{
    bool bTrackGain = false;
    double dTrackGainDb = 0.0;
    bool bAlbumGain = false;
    double dAlbumGainDb = 0.0;
    bool bPeak = false;
    double dPeak = 0.0;
};

// What a gapless player plays of a stream's decoded output: all samples from nSkipStart on
// (the information frame, the encoder's delay and the decoder's own delay), less the last
// nDropEnd (the encoder's padding, less the decoder's delay). Both 0 when nothing is known.
struct SGaplessTrim
{
    long long nSkipStart = 0;
    long long nDropEnd = 0;
};

class CMpegStreamIndex
{
public:
    enum class ESource
    {
        None,            // nothing opened, or no frame found
        Xing,            // the Xing/Info header of the first frame
        Vbri,            // the VBRI header of the first frame
        ConstantBitrate, // the size of the audio and the bitrate of the first frame
        HeaderWalk,      // the frames walked one by one
    };

    CMpegStreamIndex() = default;
    ~CMpegStreamIndex();
    CMpegStreamIndex(const CMpegStreamIndex&) = delete;
    CMpegStreamIndex& operator=(const CMpegStreamIndex&) = delete;

    // Opens the file at strPath (bytes, UTF-8), finds the audio between its tags and the first
    // frame, where the decoder's search finds it, and reads a Xing/Info or VBRI header there.
    // The walk is started; Walk goes on with it. False, with Source() None, when the file cannot
    // be read or the decoder finds no frame in it.
    bool Open(const std::string& strPath);
    // Forgets the file and everything found in it.
    void Close();
    // Walks the frame headers over at most nMaxBytes more of the file. True once the index is
    // complete: the walk has reached the end of the audio.
    bool Walk(long long nMaxBytes);
    // Walks on until FrameOffset(nFrame) is exact or the walk is complete.
    void WalkTo(long long nFrame);
    bool IsComplete() const { return m_file == nullptr || !m_bWalking; }

    ESource Source() const { return m_eSource; }
    // The first frame's shape; every frame of the stream has its layer, version and rate.
    const SMpegFrameShape& FirstFrame() const { return m_first; }
    // Frames of audio (an information frame not counted): as the information frame gives them,
    // else as walked; while the walk goes on, the estimate from the bitrate or, where the
    // bitrate varies, from the bytes walked so far.
    long long FrameCount() const;
    // The length in seconds (FrameCount frames of SamplesPerFrame at the sampling rate).
    double Seconds() const;
    // Byte offset in the file of the first frame of audio (after an information frame) and of
    // the end of the audio (before a trailing ID3v1 tag).
    long long AudioStart() const { return m_nFirstAudio; }
    long long AudioEnd() const { return m_nAudioEnd; }
    // Where to look for frame nFrame (0 = the first frame of audio; clamped to 0..FrameCount):
    // its exact offset once walked, else one taken from the table of contents or the bitrate,
    // which lies at or a little before or after the frame's start. Past the last frame of a
    // complete walk: where that frame ends.
    long long FrameOffset(long long nFrame) const;
    // True when FrameOffset gives every frame's exact start: the walk is complete.
    bool OffsetsAreExact() const { return m_eSource != ESource::None && !m_bWalking; }
    // True when the first frame is an information frame (Xing/Info or VBRI) rather than audio.
    bool HasInformationFrame() const { return m_nFirstAudio > m_nFirstFrame; }
    // The encoder's delay and padding from the LAME tag or, where there is none, from an
    // iTunSMPB comment; the ReplayGain fields of the LAME tag.
    const SEncoderGap& EncoderGap() const { return m_gap; }
    const SLameReplayGain& LameReplayGain() const { return m_lameGain; }
    // What a gapless player trims of the decoded output, from EncoderGap; nothing for streams
    // without it and for Layers I and II, whose encoders write neither tag.
    SGaplessTrim GaplessTrim() const;

private:
    bool ReadInformationFrame();
    bool ReadXing(const std::vector<uint8_t>& frame, int nAt);
    bool ReadVbri(const std::vector<uint8_t>& frame, int nAt);
    // Whether nFrames frames of the first frame's kind can fill the audio after the
    // information frame: a count the file's size cannot hold is a damaged header.
    bool FrameCountFitsFile(long long nFrames) const;
    void ReadLameTag(const std::vector<uint8_t>& frame, size_t nAt);
    // The iTunSMPB comment of the ID3v2 tag at the start of the file, where no LAME tag gave
    // the gap.
    void ReadGapComment();
    bool LooksConstant();
    // The four bytes at nOffset as a big-endian word; false where the audio ends before them.
    bool WordAt(long long nOffset, uint32_t& nWord);
    // Fills the read-ahead block from nOffset on; false when nothing could be read.
    bool Load(long long nOffset);
    // The next header of the stream's format at or after nOffset that the one after it
    // confirms; -1 when none is found before the end of the audio or within the decoder's
    // search limit (CMpegAudioDecoder::SEARCH_LIMIT_BYTES).
    long long Resynchronise(long long nOffset);
    // The length of the frame of header nWord where it continues the stream (its format; free
    // format at the measured length); 0 where it cannot.
    int StreamFrameBytes(uint32_t nWord) const;
    // Free format: the mean length of the first frames, padding included.
    double FreeFormatMeanFrameBytes();

    FILE* m_file = nullptr;
    ESource m_eSource = ESource::None;
    SMpegFrameShape m_first;
    uint32_t m_nFirstWord = 0;  // the first frame's header
    int m_nFreeFormatBytes = 0; // free format: the frame length without padding; else 0
    long long m_nFirstFrame = 0;
    long long m_nFirstAudio = 0;
    long long m_nAudioEnd = 0;
    long long m_nFrames = 0;
    long long m_nXingBytes = 0;       // the stream's bytes as the Xing/VBRI header gives them
    std::vector<uint8_t> m_toc;       // Xing: 100 entries, the byte position of each percent
    std::vector<long long> m_vbriToc; // VBRI: offsets of every m_nVbriFramesPerEntry-th frame
    int m_nVbriFramesPerEntry = 0;
    double m_dConstantFrameBytes = 0.0; // constant bitrate or free format: bytes per frame
    SEncoderGap m_gap;
    SLameReplayGain m_lameGain;

    // The walk: the offset of each frame walked so far and where the next header should be.
    bool m_bWalking = false;
    std::vector<long long> m_frameOffsets;
    long long m_nWalkPos = 0;

    // Read-ahead block of the file.
    std::vector<uint8_t> m_block;
    long long m_nBlockStart = 0;
    size_t m_nBlockBytes = 0;
};
