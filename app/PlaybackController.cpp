// The playback controller: the queue, the requests it passes to the view, and the view's events
// turned into signals.
#include "app/PlaybackController.h"

#include "app/FileReadThread.h"
#include "app/PlaylistFile.h"
#include "platform/Dialogs.h"
#include "view/VirelmoView.h"

#include <QDir>

#include <algorithm>

CPlaybackController::CPlaybackController(CVirelmoView* pView, QObject* pParent)
    : QObject(pParent), m_pView(pView)
{
    if (m_pView)
        m_pView->SetPlaybackListener(this);
}

CPlaybackController::~CPlaybackController()
{
    if (m_pView)
        m_pView->SetPlaybackListener(nullptr);
}

SOpenResult CPlaybackController::OpenFile(const QString& strPath, bool bQuiet)
{
    m_lastOpen = SOpenResult();
    m_bQuietOpens = bQuiet;
    PlayFiles({strPath});
    m_bQuietOpens = false;
    return m_lastOpen;
}

bool CPlaybackController::PlayFiles(const QStringList& files)
{
    // A new queue ends the one playing now: that stops as the stop command stops it.
    m_entryTitles.clear();
    m_fetchedEntries.clear();
    m_queue.SetFiles(ExpandGivenFiles(files));
    ReadQueueGains();
    MakeOrder();
    emit QueueChanged();
    return MoveInQueue(StepInOrder(-1, +1), +1, false);
}

bool CPlaybackController::PlayQueueFile(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_queue.Count())
        return false;
    return MoveInQueue(nIndex, +1, IsPlaying());
}

QStringList CPlaybackController::ExpandGivenFiles(const QStringList& files)
{
    QStringList notes;
    QList<QPair<QString, QString>> skipped;
    const QStringList entries = ExpandPlaylists(files, &m_entryTitles, &notes, &skipped);
    for (const auto& [strPath, strReason] : skipped)
        NoteSkippedFile(strPath, strReason);
    for (const QString& strNote : notes)
        emit QueueNote(strNote);
    return entries;
}

int CPlaybackController::AppendFiles(const QStringList& files)
{
    const QStringList entries = ExpandGivenFiles(files);
    if (entries.isEmpty())
        return -1;
    const int nFirst = m_queue.Count();
    m_queue.Append(entries);
    if (m_eReplayGainMode != EReplayGainMode::Off)
        RequestGains(entries);
    MakeOrder();
    // The end of the last file has gone to the device with nothing to follow it: the queue
    // goes on with the new files once the device has closed.
    if (m_bResumeAfterClose && m_nResumeIndex < 0)
        m_nResumeIndex = nFirst;
    FollowDecodedFile();
    emit QueueChanged();
    return nFirst;
}

void CPlaybackController::EnqueueFiles(const QStringList& files)
{
    const int nFirst = AppendFiles(files);
    if (nFirst >= 0 && !IsPlaying())
        MoveInQueue(nFirst, +1, false);
}

void CPlaybackController::RemoveQueueFile(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_queue.Count())
        return;
    m_queue.RemoveAt(nIndex);
    MakeOrder();
    emit QueueChanged();
}

void CPlaybackController::MoveQueueFile(int nFrom, int nTo)
{
    m_queue.Move(nFrom, nTo);
    MakeOrder();
    FollowDecodedFile();
    emit QueueChanged();
}

QString CPlaybackController::EntryTitle(const QString& strPath) const
{
    return m_entryTitles.value(strPath);
}

bool CPlaybackController::IsQueuePlaying() const
{
    return m_pView && m_queue.Current() >= 0 && m_pView->PathName() == m_queue.CurrentFile();
}

void CPlaybackController::Next()
{
    MoveInQueue(StepInOrder(m_queue.Current(), +1), +1, true);
}

void CPlaybackController::Previous()
{
    MoveInQueue(StepInOrder(m_queue.Current(), -1), -1, true);
}

void CPlaybackController::RestartOrPrevious()
{
    if (CanSeek() && Position() > RESTART_SECONDS)
        SeekTo(0.0);
    else
        Previous();
}

bool CPlaybackController::MoveInQueue(int nIndex, int nStep, bool bWithinQueue)
{
    // A playback running now is stopped by the open; within the queue its close is no end of
    // playback, as the queue goes on.
    m_eMove = bWithinQueue ? EMove::WithinQueue : EMove::NewQueue;
    m_nJoinIndex = -1;
    m_bResumeAfterClose = false;
    m_bJoinGainHeld = false;
    bool bPlaying = false;
    // Each file is tried once at most, also when the order goes round.
    int nTries = 0;
    for (int i = nIndex; !bPlaying && i >= 0 && i < m_queue.Count() && nTries < m_queue.Count();
         i = StepInOrder(i, nStep), ++nTries)
        bPlaying = OpenQueueFile(i);
    const bool bClosedForMove = m_eMove == EMove::ClosedWithinQueue;
    m_eMove = EMove::None;
    // Nothing after the playback that was stopped: that was the end after all.
    if (!bPlaying && bClosedForMove && m_pView)
        m_pView->FinishPlayback();
    return bPlaying;
}

void CPlaybackController::SetShuffled(bool bOn)
{
    if (bOn == m_bShuffled)
        return;
    m_bShuffled = bOn;
    MakeOrder();
    FollowDecodedFile();
    emit ModesChanged();
}

void CPlaybackController::SetRepeat(ERepeat eRepeat)
{
    if (eRepeat == m_eRepeat)
        return;
    m_eRepeat = eRepeat;
    FollowDecodedFile();
    emit ModesChanged();
}

void CPlaybackController::MakeOrder()
{
    m_order.resize(static_cast<size_t>(m_queue.Count()));
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = static_cast<int>(i);
    if (!m_bShuffled || m_order.empty())
        return;
    std::shuffle(m_order.begin(), m_order.end(), m_random);
    // What plays now stays where the order starts.
    const auto it = std::find(m_order.begin(), m_order.end(), m_queue.Current());
    if (it != m_order.end())
        std::iter_swap(m_order.begin(), it);
}

int CPlaybackController::StepInOrder(int nIndex, int nStep) const
{
    const int nCount = static_cast<int>(m_order.size());
    if (nCount == 0)
        return -1;
    const auto it = std::find(m_order.begin(), m_order.end(), nIndex);
    int nPos =
        it == m_order.end() ? (nStep > 0 ? -1 : nCount) : static_cast<int>(it - m_order.begin());
    nPos += nStep;
    if (m_eRepeat == ERepeat::Queue)
        nPos = (nPos % nCount + nCount) % nCount;
    return nPos >= 0 && nPos < nCount ? m_order[static_cast<size_t>(nPos)] : -1;
}

bool CPlaybackController::OpenQueueFile(int nIndex)
{
    if (!m_pView)
        return false;
    m_queue.SetCurrent(nIndex);
    emit QueueChanged();
    const QString strPath = m_queue.CurrentFile();
    // A single file is opened as the open command opens it, message boxes and all; of several,
    // one that fails must not stop the others. Each plays as it would alone: nothing of the
    // file before it reaches its first frames.
    const bool bQuiet = m_bQuietOpens || m_queue.Count() > 1;
    m_pView->SetNextStreamTitle(m_entryTitles.value(strPath));
    const SOpenResult result = m_pView->OpenFile(
        strPath, {.bQuiet = bQuiet, .bFreshStream = true, .bJoinsNext = IsFollowed(nIndex)});
    // A stream tells the listener of its open only once it has buffered; until then its start
    // is what the open came to.
    if (m_pView->IsStreaming())
        m_lastOpen = result;
    if (bQuiet && !result.IsPlaying())
        NoteSkippedFile(strPath, result.Reason(AfxGetAppTitle()));
    // A file without a single frame may open the device, which closes again at once; its
    // close moves the queue on.
    return result.IsPlaying() || m_pView->IsDeviceOpen();
}

bool CPlaybackController::IsFollowed(int nIndex) const
{
    return m_eRepeat == ERepeat::File || StepInOrder(nIndex, +1) >= 0;
}

int CPlaybackController::DecodedIndex() const
{
    if (!m_pView || !IsPlaying() || IsStream())
        return -1;
    // The file joined and not yet heard is the one decoded; the queue may have been edited
    // since the join, so it is looked for again where it is not at its index any more.
    const QString& strJoined = m_pView->JoinedPathName();
    if (strJoined.isEmpty())
        return IsQueuePlaying() ? m_queue.Current() : -1;
    if (m_nJoinIndex >= 0 && m_nJoinIndex < m_queue.Count() &&
        m_queue.Files().at(m_nJoinIndex) == strJoined)
        return m_nJoinIndex;
    return static_cast<int>(m_queue.Files().indexOf(strJoined));
}

void CPlaybackController::FollowDecodedFile()
{
    const int nIndex = DecodedIndex();
    if (nIndex >= 0 && IsFollowed(nIndex))
        m_pView->HoldEndForJoin();
}

void CPlaybackController::NoteSkippedFile(const QString& strPath, const QString& strReason)
{
    ++m_nFilesSkipped;
    emit FileSkipped(strPath, QString::fromUtf8("Файл пропущен: %1 - %2")
                                  .arg(QDir::toNativeSeparators(strPath), strReason));
}

QString CPlaybackController::CurrentFile() const
{
    return m_pView ? m_pView->PathName() : QString();
}

bool CPlaybackController::IsPlaying() const
{
    return m_pView && m_pView->IsPlaying();
}

bool CPlaybackController::IsPaused() const
{
    return m_pView && m_pView->IsPaused();
}

double CPlaybackController::Position() const
{
    return IsPlaying() ? m_pView->ElapsedSeconds() : 0.0;
}

double CPlaybackController::Length() const
{
    return IsPlaying() ? m_pView->TotalSeconds() : 0.0;
}

bool CPlaybackController::CanSeek() const
{
    return m_pView && m_pView->CanSeek();
}

bool CPlaybackController::IsStream() const
{
    return m_pView && m_pView->IsStreaming();
}

QString CPlaybackController::StreamTitle() const
{
    return m_pView ? m_pView->StreamTitleLine() : QString();
}

QString CPlaybackController::StreamStation() const
{
    return m_pView ? m_pView->StreamStation() : QString();
}

void CPlaybackController::Play()
{
    if (IsPaused())
        Resume();
    else if (!IsPlaying() && m_queue.Current() >= 0)
        MoveInQueue(m_queue.Current(), +1, false);
}

void CPlaybackController::Pause()
{
    if (IsPlaying() && !IsPaused())
        m_pView->OnPause();
}

void CPlaybackController::Resume()
{
    if (IsPlaying() && IsPaused())
        m_pView->OnPause();
}

void CPlaybackController::TogglePause()
{
    if (IsPlaying())
        m_pView->OnPause();
}

void CPlaybackController::Stop()
{
    if (IsPlaying())
        m_pView->OnStopPlayback();
}

void CPlaybackController::SeekTo(double dSeconds)
{
    if (CanSeek())
        m_pView->SeekToSeconds(dSeconds);
}

void CPlaybackController::SeekBy(double dSeconds)
{
    if (CanSeek())
        m_pView->SeekBySeconds(dSeconds);
}

double CPlaybackController::Volume() const
{
    return m_pView ? m_pView->Volume() : 1.0;
}

void CPlaybackController::SetVolume(double dVolume)
{
    if (m_pView)
        m_pView->SetVolume(dVolume);
}

void CPlaybackController::ToggleMute()
{
    if (!IsMuted()) {
        m_dVolumeBeforeMute = Volume();
        SetVolume(0.0);
    } else {
        SetVolume(m_dVolumeBeforeMute > 0.0 ? m_dVolumeBeforeMute : 1.0);
    }
}

void CPlaybackController::OnFileOpened(const QString& strPath, const SOpenResult& result)
{
    m_lastOpen = result;
    // A stream tells its open once it has buffered, after the queue's move is over; one of
    // several that failed then is noted as any file the queue skips.
    const bool bLaterOpenInQueue = m_eMove == EMove::None && IsQueuePlaying();
    if (bLaterOpenInQueue && !result.IsPlaying() && m_queue.Count() > 1)
        NoteSkippedFile(strPath, result.Reason(AfxGetAppTitle()));
    // The open command with one file chosen: that file is the queue now.
    if (m_eMove == EMove::None && !bLaterOpenInQueue) {
        m_queue.SetFiles({strPath});
        m_queue.SetCurrent(0);
        MakeOrder();
        emit QueueChanged();
    }
    AnnounceFile(strPath, result.IsPlaying(), true);
}

void CPlaybackController::AnnounceFile(const QString& strPath, bool bStarted, bool bApplyGain)
{
    if (strPath != m_strTrack) {
        m_strTrack = strPath;
        emit TrackChanged(strPath);
    }
    if (bStarted) {
        ++m_nFilesPlayed;
        if (bApplyGain)
            ApplyGainAtStart(strPath);
        emit Started(strPath);
    }
}

void CPlaybackController::OnPlaybackPaused(bool bPaused)
{
    if (bPaused)
        emit Paused();
    else
        emit Resumed();
}

void CPlaybackController::OnPlaybackSeeked(double dSeconds)
{
    emit Seeked(dSeconds);
}

void CPlaybackController::OnVolumeChanged(double dVolume)
{
    emit VolumeChanged(dVolume);
}

bool CPlaybackController::OnDeviceClosed(bool bStreamEnded)
{
    // Where the end of the file offered for a join found the queue to go on; it holds for this
    // close only.
    const bool bResume = m_bResumeAfterClose;
    m_bResumeAfterClose = false;
    switch (m_eMove) {
    case EMove::WithinQueue:
    case EMove::ClosedWithinQueue:
        m_eMove = EMove::ClosedWithinQueue;
        return true;
    case EMove::NewQueue:
        return false;
    case EMove::None:
        break;
    }
    if (!bStreamEnded || !IsQueuePlaying())
        return false;
    if (bResume)
        return m_nResumeIndex >= 0 && MoveInQueue(m_nResumeIndex, +1, true);
    // Opened from within the close notification: the device has gone, so the open finds
    // nothing to stop and opens the next file at once.
    if (m_eRepeat == ERepeat::File)
        return MoveInQueue(m_queue.Current(), +1, true);
    return MoveInQueue(StepInOrder(m_queue.Current(), +1), +1, true);
}

bool CPlaybackController::OnStreamEnding()
{
    m_nJoinIndex = -1;
    m_bResumeAfterClose = false;
    if (m_eMove != EMove::None || !m_pView || !IsQueuePlaying() || IsStream())
        return false;
    // The next file in the order of play, or this one again; one that cannot be played is
    // noted and passed over, as when the queue moves on.
    int nIndex =
        m_eRepeat == ERepeat::File ? m_queue.Current() : StepInOrder(m_queue.Current(), +1);
    int nTries = 0;
    for (; nIndex >= 0 && nTries < m_queue.Count(); nIndex = StepInOrder(nIndex, +1), ++nTries) {
        const QString strPath = m_queue.Files().at(nIndex);
        // Its level from its first frame on.
        m_bJoinGainHeld = false;
        m_bJoiningGain = true;
        ApplyGainAtStart(strPath);
        const SOpenResult result = m_pView->JoinFile(
            strPath, {.bQuiet = true, .bFreshStream = true, .bJoinsNext = IsFollowed(nIndex)});
        m_bJoiningGain = false;
        if (result.IsPlaying()) {
            m_nJoinIndex = nIndex;
            return true;
        }
        // A stream, or a file at another rate, opens once the device has closed, as any file
        // of the queue does.
        if (result.eOutcome == EOpenOutcome::NotJoined)
            break;
        NoteSkippedFile(strPath, result.Reason(AfxGetAppTitle()));
    }
    // What opens after the close tells its own gain.
    m_bJoinGainHeld = false;
    m_bResumeAfterClose = true;
    m_nResumeIndex = nTries < m_queue.Count() ? nIndex : -1;
    return false;
}

void CPlaybackController::OnJoinedFileHeard(const QString& strPath)
{
    // The queue may have been edited since the join: the file is looked for again.
    int nIndex = m_nJoinIndex;
    m_nJoinIndex = -1;
    if (nIndex < 0 || nIndex >= m_queue.Count() || m_queue.Files().at(nIndex) != strPath)
        nIndex = m_queue.Files().indexOf(strPath);
    if (nIndex >= 0) {
        m_queue.SetCurrent(nIndex);
        emit QueueChanged();
    }
    m_lastOpen = SOpenResult{EOpenOutcome::Playing, QString(), QString()};
    // Its gain was given as it joined, and is told now.
    AnnounceJoinGain();
    AnnounceFile(strPath, true, false);
}

void CPlaybackController::OnPlaybackFinished()
{
    emit Stopped();
}

bool CPlaybackController::OnFileChosen(const QString& strPath)
{
    // A playlist chosen in the open dialog plays its entries as a queue.
    if (!IsPlaylistName(strPath))
        return false;
    PlayFiles({strPath});
    return true;
}

void CPlaybackController::OnStreamTitleChanged()
{
    // What plays is named anew, though the address is the same.
    emit TrackChanged(m_strTrack);
}
