// The dialog provider, its headless and scripted forms, and the MFC-shaped wrappers.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

std::shared_ptr<CDialogProvider> s_pProvider;

// Answers without a user: both choosers return false and leave their out-parameters untouched,
// which the wrappers below turn into IDCANCEL.
class CHeadlessDialogs : public CDialogProvider
{
public:
    bool ChooseFile(QWidget*, bool, const QString&, QString*) override { return false; }
    bool ChooseColor(QWidget*, COLORREF, COLORREF*) override { return false; }
    int ShowMessageBox(QWidget*, const QString& strText, const QString& strCaption,
                       UINT nType) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(MessageBoxLine(strText, strCaption)));
        std::fflush(stderr);
        return DefaultMessageBoxAnswer(nType);
    }
};

} // namespace

void SetDialogProvider(std::shared_ptr<CDialogProvider> pProvider)
{
    // A reference obtained from GetDialogProvider must not be kept across this call, since the old
    // provider is destroyed here if nobody else shares it.
    s_pProvider = std::move(pProvider);
}

CDialogProvider& GetDialogProvider()
{
    if (!s_pProvider) {
        // Qt widgets need a QApplication, not just a core or GUI application, so without one the
        // platform name is not even asked for.
        const bool bWidgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
        const QString strPlatform = bWidgets ? QGuiApplication::platformName() : QString();
        const bool bDisplay = bWidgets && strPlatform != QLatin1String("offscreen") &&
                              strPlatform != QLatin1String("minimal");
        // The choice is made once and kept: a QApplication created after the first call changes
        // nothing until SetDialogProvider is given null.
        s_pProvider = bDisplay ? MakeQtDialogs() : MakeHeadlessDialogs();
    }
    return *s_pProvider;
}

std::shared_ptr<CDialogProvider> MakeHeadlessDialogs()
{
    return std::make_shared<CHeadlessDialogs>();
}

int DefaultMessageBoxAnswer(UINT nType)
{
    // The mask drops the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24, and masking with 0x0F
    // leaves 0x04, so the answer is IDYES.
    switch (nType & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

QString MessageBoxLine(const QString& strText, const QString& strCaption)
{
    // Line breaks and the empty line between a box's sentences become single spaces.
    QStringList lines = strText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& strLine : lines)
        strLine = strLine.trimmed();
    // The split dropped only lines that were already empty; a line of blanks becomes empty by
    // trimming and must go too, or the join would leave a double space.
    lines.removeAll(QString());
    return strCaption + QStringLiteral(": ") + lines.join(QLatin1Char(' '));
}

QString QtFilterFromMfc(const QString& strFilter)
{
    // Pairs of description and patterns separated by '|', ended by "||".
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList filters;
    // "Text|*.txt||" splits into "Text", "*.txt" and two empty parts; the first pair gives "Text
    // (*.txt)", and the empty name at i = 2 ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString strName = parts[i].trimmed();
        if (strName.isEmpty())
            break;
        // The description often repeats the patterns in brackets; Qt reads them from there.
        if (strName.endsWith(QLatin1Char(')'))) {
            // Only the last bracket is cut off, so "Text (old) (*.txt)" keeps "Text (old)" as its
            // name.
            const int nOpen = strName.lastIndexOf(QLatin1Char('('));
            if (nOpen >= 0)
                strName = strName.left(nOpen).trimmed();
        }
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& strPattern : patterns) {
            strPattern = strPattern.trimmed();
            if (strPattern == QLatin1String("*.*"))
                strPattern = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(strName, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString AfxGetAppTitle()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::applicationDisplayName();
    return QCoreApplication::applicationName();
}

int AfxMessageBox(const QString& strText, UINT nType)
{
    return GetDialogProvider().ShowMessageBox(nullptr, strText, AfxGetAppTitle(), nType);
}

int MessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption, UINT nType)
{
    return GetDialogProvider().ShowMessageBox(
        pOwner, strText, strCaption.isEmpty() ? AfxGetAppTitle() : strCaption, nType);
}

bool CDialogProvider::AskLine(QWidget*, const QString&, const QString&, QString*)
{
    return false;
}

bool CDialogProvider::ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths)
{
    // Starts empty, so the one-file dialog gets no proposed name; *pPaths is written only after
    // the user confirms.
    QString strPath;
    if (!ChooseFile(pParent, true, strFilter, &strPath))
        return false;
    *pPaths = QStringList{strPath};
    return true;
}

QString UnusedFileName(const QString& strFolder, const QString& strName)
{
    const QDir folder(strFolder);
    if (!QFileInfo::exists(folder.filePath(strName)))
        return strName;
    const QFileInfo name(strName);
    // The suffix is what follows the last dot, so "a.tar.gz" is numbered as "a.tar 2.gz", and a
    // name without a dot gets the number at its end.
    const QString strSuffix =
        name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    const QString strBase = strName.left(strName.size() - strSuffix.size());
    QString strCandidate;
    for (int n = 2; n < 100000; ++n) {
        strCandidate = QStringLiteral("%1 %2%3").arg(strBase).arg(n).arg(strSuffix);
        if (!QFileInfo::exists(folder.filePath(strCandidate)))
            break;
    }
    return strCandidate;
}

// Multiple selection is kept only for an open dialog and the proposed name only for a save dialog,
// so DoModal need not check the combination again.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* /*lpszDefExt*/, const char* lpszFileName,
                         DWORD dwFlags, const QString& strFilter, QWidget* pParentWnd)
    : m_bOpen(bOpenFileDialog != FALSE),
      m_bMultiSelect(m_bOpen && (dwFlags & OFN_ALLOWMULTISELECT) != 0), m_strFilter(strFilter),
      m_pParent(pParentWnd),
      m_strProposedName(m_bOpen || !lpszFileName ? QString() : QString::fromUtf8(lpszFileName))
{}

INT_PTR CFileDialog::DoModal()
{
    if (m_bMultiSelect) {
        QStringList paths;
        // An empty list counts as cancelled even if the provider reports success, because first()
        // below needs at least one path.
        if (!GetDialogProvider().ChooseFiles(m_pParent, m_strFilter, &paths) || paths.isEmpty())
            return IDCANCEL;
        m_paths = paths;
        m_strPath = paths.first();
        return IDOK;
    }
    // The provider works on a local copy, so a cancelled dialog leaves the paths of an earlier
    // DoModal as they were.
    QString strPath = m_strProposedName;
    if (!GetDialogProvider().ChooseFile(m_pParent, m_bOpen, m_strFilter, &strPath))
        return IDCANCEL;
    m_strPath = strPath;
    m_paths = QStringList{strPath};
    return IDOK;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD /*dwFlags*/, QWidget* pParentWnd)
    : m_crInitial(clrInit), m_pParent(pParentWnd), m_crColor(clrInit)
{}

INT_PTR CColorDialog::DoModal()
{
    // m_crInitial never changes, so each DoModal starts from the constructor's colour; after a
    // cancel, GetColor still returns the last confirmed colour, or the initial one.
    COLORREF crChosen = m_crInitial;
    if (!GetDialogProvider().ChooseColor(m_pParent, m_crInitial, &crChosen))
        return IDCANCEL;
    m_crColor = crChosen;
    return IDOK;
}
