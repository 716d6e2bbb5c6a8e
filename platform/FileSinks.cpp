// The sinks that need no sound card: null (discards) and wav:PATH (writes a WAV file). Each open
// device gets a thread that plays its buffers one at a time, in real time or as fast as they
// come, and returns them.
#include "platform/FileSinks.h"

#include "platform/FileNames.h"
#include "platform/WavFileWriter.h"
#include "platform/WaveOutQueue.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

std::atomic<bool> s_bSinkFailed{false};

// The WAV sink's file: the shared writer, marking the sink as failed at its first failure. A
// failed write while playing becomes the device's lasting fault, whose box gives the reason;
// failures to make or finish the file are reported on stderr.
class CWavFile
{
public:
    bool Create(const QString& strPath, const WAVEFORMATEX& format)
    {
        m_strPath = strPath;
        m_writer.Create(EncodeFileName(strPath).toStdString(),
                        static_cast<int>(format.nSamplesPerSec), format.nChannels,
                        format.wBitsPerSample);
        return Report();
    }

    // Continues the finished file strPath, which holds nDataBytes of data in this format.
    bool Resume(const QString& strPath, const WAVEFORMATEX& format, uint64_t nDataBytes)
    {
        m_strPath = strPath;
        m_writer.Resume(EncodeFileName(strPath).toStdString(),
                        static_cast<int>(format.nSamplesPerSec), format.nChannels,
                        format.wBitsPerSample, nDataBytes);
        return Report();
    }

    uint64_t DataBytes() const { return m_writer.DataBytes(); }

    // False once the file cannot be written, with the system's reason in *pstrFailure.
    bool Append(const char* pData, size_t nBytes, QString* pstrFailure)
    {
        if (m_writer.Append(pData, nBytes))
            return true;
        // Reported in the device's fault, not on stderr.
        m_bReported = true;
        s_bSinkFailed = true;
        const int nErrno = m_writer.FailureErrno();
        *pstrFailure = m_writer.Failure() == CWavFileWriter::EFailure::TooLong
                           ? QStringLiteral("Too much sound for one WAV file")
                       : nErrno != 0 ? QString::fromLocal8Bit(std::strerror(nErrno))
                                     : QStringLiteral("The file cannot be written");
        return false;
    }

    bool Finish()
    {
        m_writer.Finish();
        return Report();
    }

private:
    // Reports the writer's first failure once; false when there is one.
    bool Report()
    {
        const CWavFileWriter::EFailure eFailure = m_writer.Failure();
        if (eFailure == CWavFileWriter::EFailure::None)
            return true;
        if (!m_bReported) {
            const int nErrno = m_writer.FailureErrno();
            if (eFailure == CWavFileWriter::EFailure::IsInput) {
                qWarning("WAV output: %s is a file being played; it is not written over",
                         qPrintable(m_strPath));
                m_bReported = true;
                s_bSinkFailed = true;
                return false;
            }
            const char* pszWhat = eFailure == CWavFileWriter::EFailure::Create ? "cannot create"
                                  : eFailure == CWavFileWriter::EFailure::TooLong
                                      ? "too much sound for one WAV file:"
                                      : "cannot write";
            qWarning("WAV output: %s %s%s%s", pszWhat, qPrintable(m_strPath), nErrno ? ": " : "",
                     nErrno ? std::strerror(nErrno) : "");
            m_bReported = true;
            s_bSinkFailed = true;
        }
        return false;
    }

    QString m_strPath;
    CWavFileWriter m_writer;
    bool m_bReported = false;
};

// Plays one device's buffers on its own thread; with a WAV file, writes each played buffer.
class CPacedStream : public CWaveStream
{
public:
    // pInUse is cleared and *pnDataBytes set to the file's data size once finished (each may
    // be null).
    CPacedStream(CWaveOutQueue* pQueue, uint32_t nBytesPerSecond, std::unique_ptr<CWavFile> pFile,
                 std::atomic<bool>* pInUse, uint64_t* pnDataBytes = nullptr)
        : m_pQueue(pQueue), m_pFile(std::move(pFile)), m_pInUse(pInUse), m_pnDataBytes(pnDataBytes)
    {
        m_thread = std::thread([this, nBytesPerSecond] {
            const auto fnConsume = [this](const char* pData, size_t nBytes, QString* pstrFailure) {
                return !m_pFile || m_pFile->Append(pData, nBytes, pstrFailure);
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
        if (m_pFile && m_pnDataBytes)
            *m_pnDataBytes = m_pFile->DataBytes();
        if (m_pInUse)
            *m_pInUse = false;
        return m_bFinishedOk;
    }

private:
    CWaveOutQueue* m_pQueue;
    std::unique_ptr<CWavFile> m_pFile;
    std::atomic<bool>* m_pInUse;
    uint64_t* m_pnDataBytes;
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
        // A file that holds no sound yet takes the next device's format: a file without MPEG
        // audio opens its device in whatever format its search last took for a header, and
        // that must not shut out the files after it.
        if (m_bFileMade && m_nDataBytes > 0 && !SameFormat(format, m_format)) {
            m_bInUse = false;
            return WAVERR_BADFORMAT;
        }
        std::unique_ptr<CWavFile> pFile(new (std::nothrow) CWavFile);
        if (!pFile) {
            m_bInUse = false;
            return MMSYSERR_NOMEM;
        }
        if (!(m_bFileMade ? pFile->Resume(m_strPath, format, m_nDataBytes)
                          : pFile->Create(m_strPath, format))) {
            m_bInUse = false;
            return MMSYSERR_ERROR;
        }
        m_bFileMade = true;
        m_format = format;
        ppStream->reset(new (std::nothrow)
                            CPacedStream(pQueue, m_bFast ? 0 : format.nAvgBytesPerSec,
                                         std::move(pFile), &m_bInUse, &m_nDataBytes));
        if (!*ppStream) {
            m_bInUse = false;
            return MMSYSERR_NOMEM;
        }
        return MMSYSERR_NOERROR;
    }

private:
    static bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
    {
        return a.nSamplesPerSec == b.nSamplesPerSec && a.nChannels == b.nChannels &&
               a.wBitsPerSample == b.wBitsPerSample;
    }

    QString m_strPath;
    bool m_bFast;
    std::atomic<bool> m_bInUse{false};
    // The file made by the first device, its format and the data it holds after the last
    // close; later devices continue it.
    bool m_bFileMade = false;
    WAVEFORMATEX m_format{};
    uint64_t m_nDataBytes = 0;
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
