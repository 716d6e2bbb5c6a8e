// The framework's document behaviour.
#include "framework/Document.h"

#include "framework/CommandTable.h"
#include "framework/FrameWnd.h"
#include "framework/FrameworkResource.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The framework's filter when the document names no file type.
const char* const ALL_FILES_FILTER = "All Files (*.*)|*.*||";

} // namespace

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& strPathName)
{
    QFile file(strPathName);
    QString strReason;
    if (QFileInfo(strPathName).isDir())
        strReason = QStringLiteral("It is a folder, not a file.");
    else if (!file.open(QIODevice::ReadOnly))
        strReason = file.errorString();
    if (!strReason.isEmpty()) {
        AfxMessageBox(QStringLiteral("Failed to open document.\n\n%1\n%2")
                          .arg(QDir::toNativeSeparators(strPathName), strReason),
                      MB_OK | MB_ICONERROR);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE); // while loading
    Serialize(&file, false);
    file.close();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& strPathName)
{
    QSaveFile file(strPathName);
    bool bOk = file.open(QIODevice::WriteOnly);
    if (bOk) {
        Serialize(&file, true);
        bOk = file.commit();
    }
    if (!bOk) {
        AfxMessageBox(QStringLiteral("Failed to save document.\n\n%1\n%2")
                          .arg(QDir::toNativeSeparators(strPathName), file.errorString()),
                      MB_OK | MB_ICONERROR);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(QIODevice* /*pFile*/, bool /*bStoring*/) {}

BOOL CDocument::SaveModified()
{
    return TRUE;
}

namespace {

const CCommandTable<CDocument>::SEntry s_documentCommandEntries[] = {
    {ID_FILE_SAVE, &CDocument::OnFileSave},
};

const CCommandTable<CDocument> s_documentCommands(s_documentCommandEntries);

} // namespace

bool CDocument::OnCmdMsg(UINT nID)
{
    return s_documentCommands.Run(this, nID);
}

bool CDocument::HasCommandHandler(UINT nID)
{
    return s_documentCommands.Handles(nID);
}

void CDocument::OnFileSave()
{
    // Always through the save dialog, also for a document opened from a file: that file was
    // only opened for reading (typically a sound file), and writing the empty document over it
    // without asking would destroy it.
    // The dialog proposes the title's name (without the extension of a file it came from),
    // free in its folder, so that confirming at once replaces nothing.
    const QString strName = m_strTitle.isEmpty() ? QStringLiteral("Untitled")
                                                 : QFileInfo(m_strTitle).completeBaseName();
    CFileDialog dlg(FALSE, nullptr, strName.toUtf8().constData(), 0,
                    QString::fromLatin1(ALL_FILES_FILTER), m_pFrame);
    if (dlg.DoModal() != IDOK)
        return;
    const QString strPathName = dlg.GetPathName();
    if (OnSaveDocument(strPathName))
        SetPathName(strPathName);
}

void CDocument::SetTitle(const QString& strTitle)
{
    m_strTitle = strTitle;
    if (m_pFrame)
        m_pFrame->OnUpdateFrameTitle();
}

void CDocument::SetPathName(const QString& strPathName)
{
    m_strPathName = QFileInfo(strPathName).absoluteFilePath();
    SetTitle(QFileInfo(strPathName).fileName());
}
