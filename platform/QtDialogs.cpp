// The dialog provider that shows real Qt dialogs and message boxes.
#include "platform/Dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// Turns requests phrased in Win32 terms (filter strings, COLORREF, MB_ flags) into modal Qt
// dialogs and turns the answers back. The asking methods return false on a cancel and leave the
// caller's output as it was. Both file choosers record the folder of an accepted path, and later
// file dialogs start there, so an object must be kept between calls for that to work.
class CQtDialogs : public CDialogProvider
{
public:
    bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter, QString* pPath) override
    {
        const QString strQtFilter = QtFilterFromMfc(strFilter);
        // *pPath is read as well as written: a save proposes the name it holds, while an open
        // ignores it.
        const QString strPath =
            bOpen ? QFileDialog::getOpenFileName(pParent, QStringLiteral("Open"), m_strLastFolder,
                                                 strQtFilter)
                  : QFileDialog::getSaveFileName(pParent, QStringLiteral("Save As"),
                                                 ProposedSavePath(*pPath), strQtFilter);
        // Qt returns an empty string on cancel; leaving here also keeps the remembered folder.
        if (strPath.isEmpty())
            return false;
        NoteChosen(strPath);
        *pPath = strPath;
        return true;
    }

    bool ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths) override
    {
        const QStringList paths = QFileDialog::getOpenFileNames(
            pParent, QStringLiteral("Open"), m_strLastFolder, QtFilterFromMfc(strFilter));
        if (paths.isEmpty())
            return false;
        // The first path alone sets the folder for the next dialog; the list is known not to be
        // empty here.
        NoteChosen(paths.front());
        *pPaths = paths;
        return true;
    }

    bool AskLine(QWidget* pParent, const QString& strCaption, const QString& strPrompt,
                 QString* pText) override
    {
        bool bOk = false;
        // *pText is the initial text. The answer is trimmed before the test below, so an answer of
        // blanks alone counts as a cancel.
        const QString strText =
            QInputDialog::getText(pParent, strCaption, strPrompt, QLineEdit::Normal, *pText, &bOk)
                .trimmed();
        if (!bOk || strText.isEmpty())
            return false;
        *pText = strText;
        return true;
    }

    bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) override
    {
        // COLORREF keeps red in its lowest byte, unlike Qt's packed colours, so the channels are
        // passed one by one.
        const QColor initial(GetRValue(crInitial), GetGValue(crInitial), GetBValue(crInitial));
        const QColor chosen = QColorDialog::getColor(initial, pParent);
        // An invalid colour is how Qt reports a cancel; black is valid and passes.
        if (!chosen.isValid())
            return false;
        *pcrChosen = RGB(static_cast<BYTE>(chosen.red()), static_cast<BYTE>(chosen.green()),
                         static_cast<BYTE>(chosen.blue()));
        return true;
    }

    int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                       UINT nType) override
    {
        QMessageBox box(pOwner);
        box.setWindowTitle(strCaption);
        box.setText(strText);
        // nType packs icon and buttons in separate bit fields, so each is masked out before
        // comparing: MB_YESNO | MB_ICONQUESTION matches one case in each switch.
        switch (nType & MB_ICONMASK) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        switch (nType & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        // MB_OK arrives here, as does a type not listed above.
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Ok:
            return IDOK;
        default:
            // Closed with Escape or the window's close button.
            return (nType & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        }
    }

private:
    // The next file dialog starts in the folder of the last file chosen in this run; nothing of
    // it is kept on disk.
    void NoteChosen(const QString& strPath) { m_strLastFolder = QFileInfo(strPath).absolutePath(); }

    // Where a save dialog starts: a free name in the last folder, when a name is proposed.
    QString ProposedSavePath(const QString& strName) const
    {
        // Without a name the dialog gets just the folder, which may still be empty.
        if (strName.isEmpty())
            return m_strLastFolder;
        // Before the first choice the current directory stands in, so that the name is checked and
        // joined against the same definite folder.
        const QString strFolder = m_strLastFolder.isEmpty() ? QDir::currentPath() : m_strLastFolder;
        return QDir(strFolder).filePath(UnusedFileName(strFolder, strName));
    }

    // Empty until a file is chosen; open and save dialogs share it.
    QString m_strLastFolder;
};

} // namespace

// Each call makes a provider with a folder memory of its own; copies of the returned pointer share
// one.
std::shared_ptr<CDialogProvider> MakeQtDialogs()
{
    return std::make_shared<CQtDialogs>();
}
