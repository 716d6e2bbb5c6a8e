/*
 * Reads 16-bit PCM WAV data into a WavAudio and turns single channels into doubles. ReadWav loads
 * the file and passes its bytes to ParseWav, which walks the RIFF chunks until it has read the
 * first data chunk; a fmt chunk must come before it. Failures go through Fail, so the caller gets
 * false, a message and an emptied WavAudio, never a half-filled one.
 */
#include "WavReader.h"

#include <cstdio>
#include <cstring>

namespace {

const uint16_t FORMAT_PCM = 1;
const uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// Assembling the value from single bytes makes it independent of the host's byte order and of
// alignment.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(WavAudio& audio, std::string& error, const std::string& message)
{
    audio = WavAudio{};
    error = message;
    return false;
}

} // namespace

bool ParseWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error)
{
    audio = WavAudio{};
    if (bytes.size() < 12)
        return Fail(audio, error,
                    "too short for a WAV header (" + std::to_string(bytes.size()) + " bytes)");
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(audio, error, "not a RIFF/WAVE file");

    bool bHaveFormat = false;
    // Chunks start after the 12-byte RIFF header. The size stored in that header is not consulted;
    // the vector's length sets the bounds.
    size_t nPos = 12;
    while (nPos + 8 <= bytes.size()) {
        const uint8_t* pChunk = bytes.data() + nPos;
        const std::string id(reinterpret_cast<const char*>(pChunk), 4);
        const size_t nSize = Le32(pChunk + 4);
        // Cannot wrap below zero, since the loop condition guarantees the 8 bytes of chunk header.
        const size_t nAvailable = bytes.size() - nPos - 8;
        const uint8_t* pBody = pChunk + 8;

        if (id == "fmt ") {
            // This check must precede the field reads below, which reach up to byte 15 of the
            // body.
            if (nSize < 16 || nSize > nAvailable)
                return Fail(audio, error, "fmt chunk too short or truncated");
            uint16_t nFormat = Le16(pBody);
            const int nChannels = Le16(pBody + 2);
            const uint32_t nRate = Le32(pBody + 4);
            const int nBlockAlign = Le16(pBody + 12);
            const int nBits = Le16(pBody + 14);
            // The extensible form names the real format in the first two bytes of its GUID.
            if (nFormat == FORMAT_EXTENSIBLE && nSize >= 40)
                nFormat = Le16(pBody + 24);
            if (nFormat != FORMAT_PCM || nBits != 16)
                return Fail(audio, error,
                            "not 16-bit integer PCM (format " + std::to_string(nFormat) + ", " +
                                std::to_string(nBits) + " bits)");
            // A block holds one 2-byte sample per channel, so stereo needs a block size of 4.
            // Requiring at least one channel also keeps the divisor in the data size check from
            // being zero.
            if (nChannels < 1 || nRate < 1 || nRate > 1000000 || nBlockAlign != 2 * nChannels)
                return Fail(audio, error,
                            "implausible format: " + std::to_string(nChannels) + " channels, " +
                                std::to_string(nRate) + " Hz, block size " +
                                std::to_string(nBlockAlign));
            audio.channels = nChannels;
            audio.sampleRate = static_cast<int>(nRate);
            bHaveFormat = true;
        } else if (id == "data") {
            // The channel count from fmt is needed to check that the data ends on a whole frame.
            if (!bHaveFormat)
                return Fail(audio, error, "data chunk before the fmt chunk");
            if (nSize > nAvailable)
                return Fail(audio, error,
                            "data chunk runs past the end of the file (" + std::to_string(nSize) +
                                " bytes declared, " + std::to_string(nAvailable) + " present)");
            // For stereo a frame is 4 bytes: 4002 bytes would leave half a frame and are refused,
            // while 4000 give 2000 samples. A size of zero passes and gives no samples.
            if (nSize % (2 * static_cast<size_t>(audio.channels)) != 0)
                return Fail(audio, error,
                            "data size " + std::to_string(nSize) +
                                " is not a whole number of sample frames");
            audio.samples.resize(nSize / 2);
            for (size_t i = 0; i < audio.samples.size(); ++i)
                audio.samples[i] = static_cast<int16_t>(Le16(pBody + 2 * i));
            // Anything after the first data chunk is left unread.
            return true;
        } else if (nSize > nAvailable) {
            return Fail(audio, error, "chunk '" + id + "' runs past the end of the file");
        }
        // Chunks are padded to an even length.
        nPos += 8 + nSize + (nSize & 1);
    }
    // Fewer than 8 bytes remain here, too few for another chunk header; the message names the
    // chunk that was not found.
    return Fail(audio, error, bHaveFormat ? "no data chunk" : "no fmt chunk");
}

bool ReadWav(const std::string& path, WavAudio& audio, std::string& error)
{
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return Fail(audio, error, path + ": cannot open");
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t nRead = 0;
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + nRead);
    // The read loop ends alike on end of file and on error, so the error flag is tested, and
    // before fclose makes the stream invalid.
    const bool bFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bFailed)
        return Fail(audio, error, path + ": read error");
    // ParseWav has already emptied audio on failure; only the path is added to its message.
    if (!ParseWav(bytes, audio, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<double> ChannelSamples(const WavAudio& audio, int channel)
{
    std::vector<double> out;
    // A channel the audio does not have gives an empty vector.
    if (channel < 0 || channel >= audio.channels)
        return out;
    const size_t nFrames = audio.Frames();
    out.resize(nFrames);
    // Samples are interleaved by frame: in stereo, channel 1 of frame 3 is sample 3 * 2 + 1 = 7.
    // Dividing by 32768 maps -32768 to -1.0 exactly, while 32767 stays just below 1.0.
    for (size_t i = 0; i < nFrames; ++i)
        out[i] = audio.samples[i * audio.channels + channel] / 32768.0;
    return out;
}
