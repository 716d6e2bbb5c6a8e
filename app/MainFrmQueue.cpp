// The queue of files: several files play one after the other. The end of one starts the next
// without the closing signal in between; a file that cannot be played is skipped with a line in
// the status bar; the next and previous commands move through the list.
#include "MainFrm.h"

#include "AnsweringDialogs.h"
#include "AppResource.h"
#include "CommandTable.h"
#include "Dialogs.h"

#include <QDir>
#include <QStatusBar>

bool CMainFrame::PlayFiles(const QStringList& files)
{
    // A new queue ends the one playing now: that stops as the stop command stops it.
    m_queue.SetFiles(files);
    return MoveInQueue(0, +1, false);
}

bool CMainFrame::IsQueuePlaying() const
{
    const CVirelmoView* pView = GetActiveView();
    return pView && m_queue.Current() >= 0 && pView->m_strPathName == m_queue.CurrentFile();
}

bool CMainFrame::MoveInQueue(int nIndex, int nStep, bool bWithinQueue)
{
    // A playback running now is stopped by the open command; within the queue its close is no
    // end of playback, as the queue goes on.
    m_bQueueMoving = true;
    m_bMovingWithinQueue = bWithinQueue;
    m_bClosedForMove = false;
    bool bPlaying = false;
    for (int i = nIndex; !bPlaying && i >= 0 && i < m_queue.Count(); i += nStep)
        bPlaying = OpenQueueFile(i);
    m_bQueueMoving = false;
    // Nothing after the playback that was stopped: that was the end after all.
    if (!bPlaying && m_bClosedForMove) {
        if (CVirelmoView* pView = GetActiveView())
            pView->FinishPlayback();
    }
    return bPlaying;
}

bool CMainFrame::OpenQueueFile(int nIndex)
{
    CVirelmoView* pView = GetActiveView();
    if (!pView)
        return false;
    // The end of the file asks the queue for the next one.
    pView->SetContinuationHook(
        [this](bool bStreamEnded) { return ContinuePlayback(bStreamEnded); });
    m_queue.SetCurrent(nIndex);
    const QString strPath = m_queue.CurrentFile();
    // Each file of the queue plays as it would alone: nothing of the file before it (filter
    // memories, bit reservoir) reaches its first frames. A playback still running is stopped
    // by the open command before it decodes again.
    pView->m_decoder.ResetStreamState();
    // A single file is opened as the open command opens it, message boxes and all; of several,
    // one that fails must not stop the others.
    CAnsweringDialogs& dialogs = ApplicationDialogs();
    const bool bQuiet = m_queue.Count() > 1;
    dialogs.SetCapturingMessages(bQuiet);
    const bool bAsked = OpenMp3File(strPath);
    dialogs.SetCapturingMessages(false);
    const std::vector<CAnsweringDialogs::SMessage> messages = dialogs.TakeCapturedMessages();

    if (bAsked && pView->IsDeviceOpen()) {
        // A file without a single frame opens the device, which closes again at once. A single
        // file is told in the view's box when it closes; of several, the line says it.
        pView->SetReportsNoMpegAudio(!bQuiet);
        if (bQuiet && !pView->FoundFirstFrame())
            NoteSkippedFile(strPath, QString::fromUtf8("Входной битстрим пуст."));
        return true;
    }
    if (!bQuiet)
        return false;
    QString strReason = QString::fromUtf8("не удалось открыть");
    if (!messages.empty()) {
        // The open command's own words: its caption, or the first line of its text when the
        // box has the application's title.
        const CAnsweringDialogs::SMessage& message = messages.front();
        strReason = message.strCaption.isEmpty() || message.strCaption == AfxGetAppTitle()
                        ? message.strText.section(QLatin1Char('\n'), 0, 0)
                        : message.strCaption;
    }
    NoteSkippedFile(strPath, strReason);
    return false;
}

void CMainFrame::NoteSkippedFile(const QString& strPath, const QString& strReason)
{
    const QString strLine = QString::fromUtf8("Файл пропущен: %1 - %2")
                                .arg(QDir::toNativeSeparators(strPath), strReason);
    if (m_statusBar)
        m_statusBar->showMessage(strLine);
    if (m_fnQueueNote)
        m_fnQueueNote(strLine);
}

bool CMainFrame::ContinuePlayback(bool bStreamEnded)
{
    if (m_bQueueMoving) {
        if (!m_bMovingWithinQueue)
            return false;
        m_bClosedForMove = true;
        return true;
    }
    if (!bStreamEnded || !IsQueuePlaying())
        return false;
    // Opened from within the close notification: the device has gone, so the open command
    // finds nothing to stop and opens the next file at once.
    return MoveInQueue(m_queue.Current() + 1, +1);
}

void CMainFrame::OnOpenMp3Files()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT,
                    QString::fromUtf8(MPEG_OPEN_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    PlayFiles(dlg.GetPathNames());
}

void CMainFrame::OnNextFile()
{
    MoveInQueue(m_queue.Current() + 1, +1);
}

void CMainFrame::OnPreviousFile()
{
    MoveInQueue(m_queue.Current() - 1, -1);
}

void CMainFrame::OnUpdateNextFile(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_queue.HasNext());
}

void CMainFrame::OnUpdatePreviousFile(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_queue.HasPrevious());
}

namespace {

// The frame's own commands: the queue's.
const CCommandTable<CMainFrame>::SEntry s_frameCommandEntries[] = {
    {ID_OPEN_MP3_FILES, &CMainFrame::OnOpenMp3Files},
    {ID_NEXT_FILE, &CMainFrame::OnNextFile, &CMainFrame::OnUpdateNextFile},
    {ID_PREVIOUS_FILE, &CMainFrame::OnPreviousFile, &CMainFrame::OnUpdatePreviousFile},
};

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
    return s_frameCommands.Handles(nID);
}
