// ReplayGain in playback: the gains of the queue's files, read off the GUI thread, and the
// factor of the mode chosen given to the view as each file starts.
#include "app/PlaybackController.h"

#include "app/FileReadThread.h"
#include "app/ReplayGainTags.h"
#include "view/VirelmoView.h"

#include <cmath>

namespace {

// Album gains within this of each other are the same album's: tags write them to 0.01 dB.
constexpr double SAME_ALBUM_GAIN_DB = 0.005;

} // namespace

QString CPlaybackController::ReplayGainText(double dGainDb)
{
    // Tenths of a dB, as the volume is shown; no "-0".
    const double dRounded = std::round(dGainDb * 10.0) / 10.0;
    return QString::fromUtf8("ReplayGain: %1 дБ").arg(dRounded == 0.0 ? 0.0 : dRounded, 0, 'f', 1);
}

void CPlaybackController::SetReplayGainMode(EReplayGainMode eMode)
{
    m_eReplayGainMode = eMode;
    if (!m_pView)
        return;
    m_pView->SetAwaitReplayGain(eMode != EReplayGainMode::Off);
    if (eMode == EReplayGainMode::Off) {
        m_bGainPending = false;
        m_pView->SetReplayGain(1.0);
        return;
    }
    RequestGains(m_queue.Files());
    // The file playing takes the new mode's gain from its next frame on: the file joined to it,
    // while that is decoded and not yet heard.
    if (IsPlaying() && !IsStream()) {
        m_strGainFile =
            m_pView->JoinedPathName().isEmpty() ? CurrentFile() : m_pView->JoinedPathName();
        m_bGainPending = true;
        RequestGains({m_strGainFile});
        ApplyPendingGain();
    }
}

void CPlaybackController::ReadQueueGains()
{
    m_gains.clear();
    m_gainsAsked.clear();
    if (m_pGainReader)
        m_pGainReader->Clear();
    if (m_eReplayGainMode != EReplayGainMode::Off)
        RequestGains(m_queue.Files());
}

void CPlaybackController::RequestGains(const QStringList& files)
{
    QStringList wanted;
    for (const QString& strPath : files) {
        if (!m_gains.contains(strPath) && !m_gainsAsked.contains(strPath)) {
            m_gainsAsked.insert(strPath);
            wanted << strPath;
        }
    }
    if (wanted.isEmpty())
        return;
    if (!m_pGainReader)
        m_pGainReader = std::make_unique<CFileReadThread<SReplayGain>>(
            ReadReplayGain,
            [this](const QString& strPath, const SReplayGain& gain) { OnGainRead(strPath, gain); },
            CFileReadThread<SReplayGain>::EWaiting::All);
    m_pGainReader->Request(wanted);
}

void CPlaybackController::OnGainRead(const QString& strPath, const SReplayGain& gain)
{
    m_gainsAsked.remove(strPath);
    m_gains.insert(strPath, gain);
    ApplyPendingGain();
}

void CPlaybackController::ApplyGainAtStart(const QString& strPath)
{
    if (!m_pView || m_eReplayGainMode == EReplayGainMode::Off)
        return;
    // A stream has no tags to read: it plays as sent.
    if (m_pView->IsStreaming()) {
        m_bGainPending = false;
        m_pView->SetReplayGain(1.0);
        return;
    }
    m_strGainFile = strPath;
    m_bGainPending = true;
    // A joined file's first frames are decoded at once, behind the sound still queued, and
    // cannot wait for the reader, which may still be on other files: its tags are read now.
    if (m_bJoiningGain && !m_gains.contains(strPath))
        m_gains.insert(strPath, ReadReplayGain(strPath));
    RequestGains({strPath});
    ApplyPendingGain();
}

void CPlaybackController::ApplyPendingGain()
{
    if (!m_bGainPending || !m_pView || m_eReplayGainMode == EReplayGainMode::Off)
        return;
    const auto it = m_gains.constFind(m_strGainFile);
    if (it == m_gains.constEnd())
        return;
    EReplayGainMode eMode = m_eReplayGainMode;
    if (eMode == EReplayGainMode::Album) {
        // The album's gain only when the whole queue shares it; a mix of albums plays each
        // file at its own level.
        RequestGains(m_queue.Files());
        bool bShared = it->dAlbumGainDb.has_value();
        for (const QString& strPath : m_queue.Files()) {
            const auto other = m_gains.constFind(strPath);
            if (other == m_gains.constEnd())
                return; // not all read yet
            bShared = bShared && other->dAlbumGainDb &&
                      std::fabs(*other->dAlbumGainDb - *it->dAlbumGainDb) <= SAME_ALBUM_GAIN_DB;
        }
        if (!bShared)
            eMode = EReplayGainMode::Track;
    }
    m_bGainPending = false;
    m_pView->SetReplayGain(ReplayGainFactor(*it, eMode));
    // A file joined and not yet heard is told of when it is.
    const double dGainDb = ReplayGainAppliedDb(*it, eMode);
    const bool bNotHeardYet =
        m_bJoiningGain || (!m_strGainFile.isEmpty() && m_strGainFile == m_pView->JoinedPathName());
    if (bNotHeardYet) {
        m_bJoinGainHeld = true;
        m_dJoinGainDb = dGainDb;
        return;
    }
    emit ReplayGainApplied(dGainDb);
}

void CPlaybackController::AnnounceJoinGain()
{
    if (!m_bJoinGainHeld)
        return;
    m_bJoinGainHeld = false;
    emit ReplayGainApplied(m_dJoinGainDb);
}
