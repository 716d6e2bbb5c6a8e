// The application's answering dialog provider.
#include "app/AnsweringDialogs.h"

#include <QApplication>

// Both providers exist from the start, so SetUnattended only has to flip a flag and can do so
// between two boxes.
CAnsweringDialogs::CAnsweringDialogs(std::shared_ptr<CDialogProvider> pFallback)
    : m_pFallback(std::move(pFallback)), m_pUnattended(MakeHeadlessDialogs())
{}

bool CAnsweringDialogs::ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                                   QString* pPath)
{
    return m_pFallback->ChooseFile(pParent, bOpen, strFilter, pPath);
}

bool CAnsweringDialogs::ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths)
{
    return m_pFallback->ChooseFiles(pParent, strFilter, pPaths);
}

bool CAnsweringDialogs::AskLine(QWidget* pParent, const QString& strCaption,
                                const QString& strPrompt, QString* pText)
{
    return m_pFallback->AskLine(pParent, strCaption, strPrompt, pText);
}

bool CAnsweringDialogs::ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen)
{
    return m_pFallback->ChooseColor(pParent, crInitial, pcrChosen);
}

int CAnsweringDialogs::ShowMessageBox(QWidget* pOwner, const QString& strText,
                                      const QString& strCaption, UINT nType)
{
    // Counted before the branch, so boxes answered without a user count as well.
    ++m_nMessageBoxes;
    if (m_bUnattended)
        return m_pUnattended->ShowMessageBox(pOwner, strText, strCaption, nType);
    return m_pFallback->ShowMessageBox(pOwner, strText, strCaption, nType);
}

std::shared_ptr<CDialogProvider> MakeDefaultDialogs()
{
    // The cast yields null both with no application object and with one that has no widgets; the
    // platform name is then not asked for.
    const bool bWidgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    const QString strPlatform = bWidgets ? QGuiApplication::platformName() : QString();
    // These two Qt platforms show nothing on a screen, so a real dialog there would wait for an
    // answer nobody can give.
    const bool bDisplay = bWidgets && strPlatform != QLatin1String("offscreen") &&
                          strPlatform != QLatin1String("minimal");
    return bDisplay ? MakeQtDialogs() : MakeHeadlessDialogs();
}

CAnsweringDialogs& ApplicationDialogs()
{
    if (auto* pDialogs = dynamic_cast<CAnsweringDialogs*>(&GetDialogProvider()))
        return *pDialogs;
    // The new front gets fresh default dialogs as its fallback, not the provider installed until
    // now.
    auto pDialogs = std::make_shared<CAnsweringDialogs>(MakeDefaultDialogs());
    SetDialogProvider(pDialogs);
    // The local pointer ends here, so the reference relies on the installed provider's own share
    // of the object.
    return *pDialogs;
}
