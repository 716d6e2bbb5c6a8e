// CVideoEncoder: a CVideoFile written on a thread of its own, fed with pictures from the
// program's thread and sound from the sink's thread through queues of fixed size. A producer
// whose queue is full waits, so a render holds only a few pictures and about a second of sound
// however long it runs; the encoders themselves run on their own threads beside it.
//
// After a failure (a full disk) the file takes nothing more; what is handed in is dropped at
// once, so no producer waits on it, and Failure() says why.
#pragma once

#include "export/VideoFile.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CVideoEncoder
{
public:
    CVideoEncoder();
    ~CVideoEncoder(); // ends the thread; an unfinished file is left as it is
    CVideoEncoder(const CVideoEncoder&) = delete;
    CVideoEncoder& operator=(const CVideoEncoder&) = delete;

    // Opens the file (on the calling thread) and starts writing. False with the reason.
    bool Open(const SVideoSettings& settings, QString* pError);
    bool IsOpen() const { return m_bOpen; }
    // Takes the next picture (copied; Format_RGB32; its top left part of the file's size is
    // used). It is written by the ShowPicture calls that follow; a picture given before that
    // was never shown is replaced.
    void NextPicture(const QImage& picture);
    // Queues nFrames more frames of the picture given last (black before the first).
    void ShowPicture(int64_t nFrames);
    // Queues nPairs of interleaved 16-bit stereo sound.
    void AddSound(const int16_t* pPairs, int nPairs);
    // Writes everything queued, finishes the file and ends the thread. False with the reason.
    bool Finish(QString* pError);

    // Gives the file up: the writer ends and nothing more is written (the caller removes it).
    void Abandon();

    bool HasFailed() const { return m_bFailed; }
    QString Failure() const;

private:
    struct SPictureJob
    {
        int64_t nFrames = 0;
        bool bNewPicture = false; // picture is new; else the last one written is repeated
        QImage picture;           // allocated at Open, reused
    };
    void Run();
    // Takes what waits (sound first) and writes it; false when nothing was waiting.
    bool WriteSomething(std::unique_lock<std::mutex>& lock);
    void NoteFailure();

    CVideoFile m_file;
    bool m_bOpen = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeWriter;
    std::condition_variable m_wakeProducers;
    std::vector<SPictureJob> m_pictures; // a ring of jobs
    int m_nFirstPicture = 0;
    int m_nPictures = 0;            // jobs queued for the writer
    bool m_bPicturePending = false; // the slot after them holds a picture not yet shown
    std::vector<int16_t> m_sound;   // a ring of interleaved pairs
    size_t m_nFirstSoundPair = 0;
    size_t m_nSoundPairs = 0;
    std::vector<int16_t> m_soundPiece; // the writer's copy of what it writes
    bool m_bFinishing = false;
    std::atomic<bool> m_bFailed{false};
    QString m_strFailure;
};
