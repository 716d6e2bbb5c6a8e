// The video file's writing thread and its two queues.
#include "export/VideoEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Pictures that may wait: enough to keep the writer busy while the program paints the next.
constexpr int PICTURE_QUEUE = 4;
// Sound pairs that may wait: more than the ten frames the device holds, so the sink seldom
// waits.
constexpr size_t SOUND_QUEUE_PAIRS = 65536;
// The most the writer takes at once.
constexpr size_t SOUND_PIECE_PAIRS = 4608;

} // namespace

CVideoEncoder::CVideoEncoder() = default;

CVideoEncoder::~CVideoEncoder()
{
    Abandon();
}

void CVideoEncoder::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFinishing = true;
        m_bFailed = true; // the rest is not written, and no producer waits for room
        if (m_strFailure.isEmpty())
            m_strFailure = QStringLiteral("the render was given up");
    }
    m_wakeWriter.notify_all();
    m_wakeProducers.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CVideoEncoder::Open(const SVideoSettings& settings, QString* pError)
{
    if (!m_file.Open(settings, pError))
        return false;
    m_pictures.resize(PICTURE_QUEUE);
    for (SPictureJob& job : m_pictures) {
        job.picture = QImage(settings.nWidth, settings.nHeight, QImage::Format_RGB32);
        if (job.picture.isNull()) {
            *pError = QStringLiteral("out of memory");
            return false;
        }
    }
    m_sound.assign(2 * SOUND_QUEUE_PAIRS, 0);
    m_soundPiece.assign(2 * SOUND_PIECE_PAIRS, 0);
    m_bOpen = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CVideoEncoder::NextPicture(const QImage& picture)
{
    if (!m_bOpen)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The slot after the queued jobs takes it; a picture pending there is replaced.
    m_wakeProducers.wait(lock, [this] { return m_bFailed || m_nPictures < PICTURE_QUEUE; });
    if (m_bFailed)
        return;
    SPictureJob& job = m_pictures[(m_nFirstPicture + m_nPictures) % PICTURE_QUEUE];
    m_bPicturePending = true;
    lock.unlock();
    // Row by row: the picture given may space its rows further apart. The writer does not
    // touch a slot that is not queued.
    const int nRowBytes = std::min(picture.width(), job.picture.width()) * 4;
    const int nRows = std::min(picture.height(), job.picture.height());
    for (int y = 0; y < nRows; ++y)
        std::memcpy(job.picture.scanLine(y), picture.constScanLine(y), nRowBytes);
}

void CVideoEncoder::ShowPicture(int64_t nFrames)
{
    if (!m_bOpen || nFrames <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wakeProducers.wait(lock, [this] { return m_bFailed || m_nPictures < PICTURE_QUEUE; });
    if (m_bFailed)
        return;
    SPictureJob& job = m_pictures[(m_nFirstPicture + m_nPictures) % PICTURE_QUEUE];
    job.nFrames = nFrames;
    job.bNewPicture = m_bPicturePending;
    m_bPicturePending = false;
    ++m_nPictures;
    lock.unlock();
    m_wakeWriter.notify_one();
}

void CVideoEncoder::AddSound(const int16_t* pPairs, int nPairs)
{
    if (!m_bOpen)
        return;
    size_t nLeft = nPairs > 0 ? static_cast<size_t>(nPairs) : 0;
    while (nLeft > 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wakeProducers.wait(lock,
                             [this] { return m_bFailed || m_nSoundPairs < SOUND_QUEUE_PAIRS; });
        if (m_bFailed)
            return;
        // Into the free room, up to the ring's end.
        const size_t nEnd = (m_nFirstSoundPair + m_nSoundPairs) % SOUND_QUEUE_PAIRS;
        const size_t nTake =
            std::min({nLeft, SOUND_QUEUE_PAIRS - m_nSoundPairs, SOUND_QUEUE_PAIRS - nEnd});
        std::memcpy(&m_sound[2 * nEnd], pPairs, 4 * nTake);
        m_nSoundPairs += nTake;
        pPairs += 2 * nTake;
        nLeft -= nTake;
        lock.unlock();
        m_wakeWriter.notify_one();
    }
}

bool CVideoEncoder::WriteSomething(std::unique_lock<std::mutex>& lock)
{
    if (m_nSoundPairs > 0) {
        const size_t nTake =
            std::min({m_nSoundPairs, SOUND_PIECE_PAIRS, SOUND_QUEUE_PAIRS - m_nFirstSoundPair});
        std::memcpy(m_soundPiece.data(), &m_sound[2 * m_nFirstSoundPair], 4 * nTake);
        m_nFirstSoundPair = (m_nFirstSoundPair + nTake) % SOUND_QUEUE_PAIRS;
        m_nSoundPairs -= nTake;
        const bool bFailed = m_bFailed;
        lock.unlock();
        m_wakeProducers.notify_all();
        if (!bFailed && !m_file.WriteSound(m_soundPiece.data(), static_cast<int>(nTake)))
            NoteFailure();
        lock.lock();
        return true;
    }
    if (m_nPictures > 0) {
        SPictureJob& job = m_pictures[m_nFirstPicture];
        const bool bFailed = m_bFailed;
        lock.unlock();
        // The job's slot stays taken while it is read.
        bool bOk = true;
        if (!bFailed)
            bOk = job.bNewPicture ? m_file.WritePicture(job.picture.constBits(),
                                                        job.picture.bytesPerLine(), job.nFrames)
                                  : m_file.RepeatPicture(job.nFrames);
        if (!bOk)
            NoteFailure();
        lock.lock();
        m_nFirstPicture = (m_nFirstPicture + 1) % PICTURE_QUEUE;
        --m_nPictures;
        m_wakeProducers.notify_all();
        return true;
    }
    return false;
}

void CVideoEncoder::NoteFailure()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strFailure.isEmpty())
        m_strFailure = m_file.Failure();
    m_bFailed = true;
    m_wakeProducers.notify_all();
}

void CVideoEncoder::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wakeWriter.wait(lock,
                          [this] { return m_bFinishing || m_nSoundPairs > 0 || m_nPictures > 0; });
        if (!WriteSomething(lock) && m_bFinishing)
            return;
    }
}

bool CVideoEncoder::Finish(QString* pError)
{
    if (!m_bOpen) {
        *pError = QStringLiteral("the video file was never opened");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFinishing = true;
    }
    m_wakeWriter.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_bOpen = false;
    QString strError;
    if (!m_bFailed && !m_file.Finish(&strError))
        NoteFailure();
    *pError = Failure();
    return !m_bFailed;
}

QString CVideoEncoder::Failure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strFailure;
}
