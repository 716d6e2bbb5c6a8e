// The sinks that need no sound card: null (discards) and wav:PATH (writes a WAV file). Each open
// device gets a thread that plays its buffers one at a time, in real time or as fast as they
// come, and returns them.
#include "WaveSink.h"

#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

std::atomic<bool> s_bSinkFailed{false};

void PutLe(unsigned char* p, uint32_t nValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<unsigned char>(nValue >> (8 * i));
}

// A PCM WAV file: a 44-byte header whose sizes are filled in when the file is finished.
class CWavFile
{
public:
    CWavFile() = default;
    CWavFile(const CWavFile&) = delete;
    CWavFile& operator=(const CWavFile&) = delete;
    ~CWavFile()
    {
        if (m_pFile)
            std::fclose(m_pFile);
    }

    bool Create(const QString& strPath, const WAVEFORMATEX& format)
    {
        m_strPath = strPath;
        m_format = format;
        m_pFile = std::fopen(QFile::encodeName(strPath).constData(), "wb");
        if (!m_pFile)
            return Fail("cannot create", errno);
        unsigned char header[HEADER_BYTES];
        MakeHeader(header, 0);
        if (std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
            return Fail("cannot write", errno);
        return true;
    }

    void Append(const char* pData, size_t nBytes)
    {
        if (m_bFailed || nBytes == 0)
            return;
        if (m_nDataBytes + nBytes > MAX_DATA_BYTES) {
            Fail("too much sound for one WAV file:", 0);
            return;
        }
        if (std::fwrite(pData, 1, nBytes, m_pFile) != nBytes) {
            Fail("cannot write", errno);
            return;
        }
        m_nDataBytes += nBytes;
    }

    bool Finish()
    {
        if (!m_pFile)
            return false;
        if (!m_bFailed) {
            unsigned char header[HEADER_BYTES];
            MakeHeader(header, static_cast<uint32_t>(m_nDataBytes));
            // RIFF chunks are padded to an even length.
            const bool bPad = (m_nDataBytes & 1) != 0;
            if ((bPad && std::fputc(0, m_pFile) == EOF) || std::fseek(m_pFile, 0, SEEK_SET) != 0 ||
                std::fwrite(header, 1, sizeof(header), m_pFile) != sizeof(header))
                Fail("cannot write", errno);
        }
        if (std::fclose(m_pFile) != 0 && !m_bFailed)
            Fail("cannot write", errno);
        m_pFile = nullptr;
        return !m_bFailed;
    }

private:
    static constexpr int HEADER_BYTES = 44;
    static constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - 36 - 1;

    // Reports the first failure on stderr; nErrno 0 means the reason is in pszWhat alone.
    bool Fail(const char* pszWhat, int nErrno)
    {
        if (!m_bFailed)
            qWarning("WAV output: %s %s%s%s", pszWhat, qPrintable(m_strPath), nErrno ? ": " : "",
                     nErrno ? std::strerror(nErrno) : "");
        m_bFailed = true;
        s_bSinkFailed = true;
        return false;
    }

    void MakeHeader(unsigned char* h, uint32_t nDataBytes) const
    {
        std::memset(h, 0, HEADER_BYTES);
        std::memcpy(h, "RIFF", 4);
        PutLe(h + 4, 36 + nDataBytes + (nDataBytes & 1), 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe(h + 16, 16, 4);
        PutLe(h + 20, m_format.wFormatTag, 2);
        PutLe(h + 22, m_format.nChannels, 2);
        PutLe(h + 24, m_format.nSamplesPerSec, 4);
        PutLe(h + 28, m_format.nAvgBytesPerSec, 4);
        PutLe(h + 32, m_format.nBlockAlign, 2);
        PutLe(h + 34, m_format.wBitsPerSample, 2);
        std::memcpy(h + 36, "data", 4);
        PutLe(h + 40, nDataBytes, 4);
    }

    QString m_strPath;
    WAVEFORMATEX m_format{};
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    uint64_t m_nDataBytes = 0;
};

// Plays one device's buffers on its own thread; with a WAV file, writes each played buffer.
class CPacedStream : public CWaveStream
{
public:
    CPacedStream(CWaveOutQueue* pQueue, uint32_t nBytesPerSecond, std::unique_ptr<CWavFile> pFile,
                 std::atomic<bool>* pInUse)
        : m_pQueue(pQueue), m_pFile(std::move(pFile)), m_pInUse(pInUse)
    {
        m_thread = std::thread([this, nBytesPerSecond] {
            const auto fnConsume = [this](const char* pData, size_t nBytes) {
                if (m_pFile)
                    m_pFile->Append(pData, nBytes);
            };
            while (m_pQueue->PlayNext(nBytesPerSecond, fnConsume)) {
            }
        });
    }
    ~CPacedStream() override { Finish(); }

    bool Finish() override
    {
        if (!m_thread.joinable())
            return m_bFinishedOk;
        m_pQueue->Stop();
        m_thread.join();
        m_bFinishedOk = !m_pFile || m_pFile->Finish();
        if (m_pInUse)
            *m_pInUse = false;
        return m_bFinishedOk;
    }

private:
    CWaveOutQueue* m_pQueue;
    std::unique_ptr<CWavFile> m_pFile;
    std::atomic<bool>* m_pInUse;
    std::thread m_thread;
    bool m_bFinishedOk = true;
};

class CNullSink : public CWaveSink
{
public:
    explicit CNullSink(bool bFast) : m_bFast(bFast) {}
    UINT DeviceCount() override { return 1; }
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        ppStream->reset(new (std::nothrow) CPacedStream(
            pQueue, m_bFast ? 0 : format.nAvgBytesPerSec, nullptr, nullptr));
        return *ppStream ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
    }

private:
    bool m_bFast;
};

class CWavSink : public CWaveSink
{
public:
    CWavSink(const QString& strPath, bool bFast) : m_strPath(strPath), m_bFast(bFast) {}
    UINT DeviceCount() override { return 1; }
    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        if (m_bInUse.exchange(true))
            return MMSYSERR_ALLOCATED;
        std::unique_ptr<CWavFile> pFile(new (std::nothrow) CWavFile);
        if (!pFile) {
            m_bInUse = false;
            return MMSYSERR_NOMEM;
        }
        if (!pFile->Create(m_strPath, format)) {
            m_bInUse = false;
            return MMSYSERR_ERROR;
        }
        ppStream->reset(new (std::nothrow) CPacedStream(
            pQueue, m_bFast ? 0 : format.nAvgBytesPerSec, std::move(pFile), &m_bInUse));
        if (!*ppStream) {
            m_bInUse = false;
            return MMSYSERR_NOMEM;
        }
        return MMSYSERR_NOERROR;
    }

private:
    QString m_strPath;
    bool m_bFast;
    std::atomic<bool> m_bInUse{false};
};

} // namespace

std::shared_ptr<CWaveSink> MakeNullSink(bool bFast)
{
    return std::make_shared<CNullSink>(bFast);
}

std::shared_ptr<CWaveSink> MakeWavSink(const QString& strPath, bool bFast)
{
    return std::make_shared<CWavSink>(strPath, bFast);
}

bool WaveSinkHasFailed()
{
    return s_bSinkFailed;
}
