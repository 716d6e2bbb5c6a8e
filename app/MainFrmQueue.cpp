// The queue's commands: the open dialog with several files, the next and the previous file.
// The queue itself is the playback controller's.
#include "app/MainFrm.h"

#include "app/AppResource.h"
#include "framework/CommandTable.h"
#include "platform/Dialogs.h"
#include "platform/StreamAddress.h"

// Turns the frame's playback commands into calls on the playback controller, which Player() gives
// and which may be null. The command handlers ask it to act, and their update handlers query it
// afresh each time to enable or check the menu entry, so no copy of the playback state is kept
// here. The table near the end pairs command ids with these handlers, and the three functions
// after it pass an id on to that table. Beyond the controller, the handlers use only the last
// stream address and the queue window.
void CMainFrame::OnOpenMp3Files()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT,
                    QString::fromUtf8(MPEG_OPEN_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    if (CPlaybackController* pPlayer = Player())
        pPlayer->PlayFiles(dlg.GetPathNames());
}

void CMainFrame::OnOpenStream()
{
    // The dialog edits a copy, so cancelling leaves the remembered address as it was.
    QString strAddress = m_strLastStreamAddress;
    if (!GetDialogProvider().AskLine(this, QString::fromUtf8("Открыть адрес потока"),
                                     QString::fromUtf8("Адрес (http или https):"), &strAddress))
        return;
    // Stored before the check below, so an address that is refused is offered again for correction
    // the next time.
    m_strLastStreamAddress = strAddress;
    // Only an address: a path typed here would be opened as a file without the file dialog.
    if (ClassifyAddress(strAddress) != EAddressKind::STREAM) {
        AfxMessageBox(UnsupportedAddressText(strAddress), MB_OK);
        return;
    }
    // Fetched only now, after the modal dialogs: they run an event loop, and no controller pointer
    // is held across it.
    if (CPlaybackController* pPlayer = Player())
        pPlayer->PlayFiles({strAddress});
}

void CMainFrame::OnUpdateOpenStream(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Player() != nullptr);
}

void CMainFrame::OnNextFile()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Next();
}

void CMainFrame::OnPreviousFile()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Previous();
}

void CMainFrame::OnUpdateNextFile(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    // HasNext follows the order of play, not the list. With the queue repeated, a single file has
    // itself as the next one, so the command stays enabled.
    pCmdUI->Enable(pPlayer && pPlayer->HasNext());
}

void CMainFrame::OnUpdatePreviousFile(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer && pPlayer->HasPrevious());
}

void CMainFrame::OnPlay()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Play();
}

void CMainFrame::OnUpdatePlay(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    // The same two cases in which Play() does something: a held playback, or nothing playing while
    // the queue has a current file (index 0 or above).
    pCmdUI->Enable(pPlayer && (pPlayer->IsPaused() ||
                               (!pPlayer->IsPlaying() && pPlayer->Queue().Current() >= 0)));
}

void CMainFrame::OnPlayOrPause()
{
    CPlaybackController* pPlayer = Player();
    // A held playback still counts as playing, so ID_PAUSE is sent for it too and lets it go on.
    // ID_PLAY is left for when nothing plays or there is no controller.
    if (pPlayer && pPlayer->IsPlaying())
        SendCommand(ID_PAUSE);
    else
        SendCommand(ID_PLAY);
}

void CMainFrame::OnViewQueue()
{
    if (Player() && m_pQueueWindow)
        m_pQueueWindow->setVisible(!m_pQueueWindow->isVisible());
}

void CMainFrame::OnUpdateViewQueue(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Player() && m_pQueueWindow);
    // Asks the window itself, so the check mark also holds when something other than this command
    // showed or hid it.
    pCmdUI->SetCheck(m_pQueueWindow && m_pQueueWindow->isVisible() ? 1 : 0);
}

void CMainFrame::OnShuffle()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->SetShuffled(!pPlayer->IsShuffled());
}

void CMainFrame::OnUpdateShuffle(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer != nullptr);
    pCmdUI->SetCheck(pPlayer && pPlayer->IsShuffled() ? 1 : 0);
}

namespace {

// Turns eRepeat on, or off when it is on.
void ToggleRepeat(CPlaybackController* pPlayer, CPlaybackController::ERepeat eRepeat)
{
    // The controller holds one repeat mode at a time, so turning one on replaces the other. From
    // Queue, the file command gives File, and the same command again gives None, not Queue.
    if (pPlayer)
        pPlayer->SetRepeat(pPlayer->Repeat() == eRepeat ? CPlaybackController::ERepeat::None
                                                        : eRepeat);
}

} // namespace

void CMainFrame::OnRepeatQueue()
{
    ToggleRepeat(Player(), CPlaybackController::ERepeat::Queue);
}

void CMainFrame::OnUpdateRepeatQueue(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer != nullptr);
    pCmdUI->SetCheck(pPlayer && pPlayer->Repeat() == CPlaybackController::ERepeat::Queue);
}

void CMainFrame::OnRepeatFile()
{
    ToggleRepeat(Player(), CPlaybackController::ERepeat::File);
}

void CMainFrame::OnUpdateRepeatFile(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer != nullptr);
    pCmdUI->SetCheck(pPlayer && pPlayer->Repeat() == CPlaybackController::ERepeat::File);
}

void CMainFrame::OnMute()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->ToggleMute();
}

void CMainFrame::OnUpdateMute(CCmdUI* pCmdUI)
{
    const CPlaybackController* pPlayer = Player();
    pCmdUI->Enable(pPlayer != nullptr);
    // Muted means a volume of 0, so the mark also shows when the volume was turned down to nothing
    // without this command.
    pCmdUI->SetCheck(pPlayer && pPlayer->IsMuted() ? 1 : 0);
}

namespace {

// The frame's own commands: the queue's, and ReplayGain's.
const CCommandTable<CMainFrame>::SEntry s_frameCommandEntries[] = {
    {ID_OPEN_MP3_FILES, &CMainFrame::OnOpenMp3Files},
    {ID_OPEN_STREAM, &CMainFrame::OnOpenStream, &CMainFrame::OnUpdateOpenStream},
    {ID_NEXT_FILE, &CMainFrame::OnNextFile, &CMainFrame::OnUpdateNextFile},
    {ID_PREVIOUS_FILE, &CMainFrame::OnPreviousFile, &CMainFrame::OnUpdatePreviousFile},
    {ID_PLAY, &CMainFrame::OnPlay, &CMainFrame::OnUpdatePlay},
    {ID_PLAY_OR_PAUSE, &CMainFrame::OnPlayOrPause},
    {ID_MUTE, &CMainFrame::OnMute, &CMainFrame::OnUpdateMute},
    {ID_VIEW_QUEUE, &CMainFrame::OnViewQueue, &CMainFrame::OnUpdateViewQueue},
    {ID_SHUFFLE, &CMainFrame::OnShuffle, &CMainFrame::OnUpdateShuffle},
    {ID_REPEAT_QUEUE, &CMainFrame::OnRepeatQueue, &CMainFrame::OnUpdateRepeatQueue},
    {ID_REPEAT_FILE, &CMainFrame::OnRepeatFile, &CMainFrame::OnUpdateRepeatFile},
    {ID_REPLAYGAIN_OFF, &CMainFrame::OnReplayGainOff, &CMainFrame::OnUpdateReplayGainOff},
    {ID_REPLAYGAIN_TRACK, &CMainFrame::OnReplayGainTrack, &CMainFrame::OnUpdateReplayGainTrack},
    {ID_REPLAYGAIN_ALBUM, &CMainFrame::OnReplayGainAlbum, &CMainFrame::OnUpdateReplayGainAlbum},
};

// One table serves every frame, as the frame is passed with each call. Rows without a third
// member, such as ID_PLAY_OR_PAUSE, have no update handler.
const CCommandTable<CMainFrame> s_frameCommands(s_frameCommandEntries);

} // namespace

bool CMainFrame::OnFrameCmdMsg(UINT nID)
{
    return s_frameCommands.Run(this, nID);
}

bool CMainFrame::OnUpdateFrameCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    return s_frameCommands.Update(this, nID, pCmdUI);
}

bool CMainFrame::FrameHandlesCommand(UINT nID) const
{
    // Needs only the id and no frame, so nothing is run or changed by asking.
    return s_frameCommands.Handles(nID);
}
