// The ReplayGain commands: the mode the player takes the files' gains in, one of three.
#include "app/MainFrm.h"

void CMainFrame::SetReplayGainMode(EReplayGainMode eMode)
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->SetReplayGainMode(eMode);
    // Off, the gain line of the file playing no longer holds.
    if (eMode == EReplayGainMode::Off && !m_strGainLine.isEmpty()) {
        m_strGainLine.clear();
        if (m_pPlayer && m_pPlayer->IsPlaying())
            ShowNowPlaying();
    }
}

void CMainFrame::UpdateReplayGainMode(CCmdUI* pCmdUI, EReplayGainMode eMode)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer != nullptr);
    pCmdUI->SetCheck(pPlayer && pPlayer->ReplayGainMode() == eMode ? 1 : 0);
}

void CMainFrame::OnReplayGainOff()
{
    SetReplayGainMode(EReplayGainMode::Off);
}

void CMainFrame::OnReplayGainTrack()
{
    SetReplayGainMode(EReplayGainMode::Track);
}

void CMainFrame::OnReplayGainAlbum()
{
    SetReplayGainMode(EReplayGainMode::Album);
}

void CMainFrame::OnUpdateReplayGainOff(CCmdUI* pCmdUI)
{
    UpdateReplayGainMode(pCmdUI, EReplayGainMode::Off);
}

void CMainFrame::OnUpdateReplayGainTrack(CCmdUI* pCmdUI)
{
    UpdateReplayGainMode(pCmdUI, EReplayGainMode::Track);
}

void CMainFrame::OnUpdateReplayGainAlbum(CCmdUI* pCmdUI)
{
    UpdateReplayGainMode(pCmdUI, EReplayGainMode::Album);
}
