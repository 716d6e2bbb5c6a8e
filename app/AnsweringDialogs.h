// CAnsweringDialogs: the application's dialog provider. It counts the message boxes the program
// shows and leaves every dialog and box to the provider it was made with, except in an
// unattended run: there no message box waits for an answer, as nobody is there to give one;
// each is printed to standard error as one line and gets its default answer at once.
#pragma once

#include "platform/Dialogs.h"

#include <memory>

class CAnsweringDialogs : public CDialogProvider
{
public:
    explicit CAnsweringDialogs(std::shared_ptr<CDialogProvider> pFallback);

    // While set, message boxes go to standard error instead of the provider made with.
    void SetUnattended(bool bUnattended) { m_bUnattended = bUnattended; }
    bool IsUnattended() const { return m_bUnattended; }
    // Message boxes shown (or printed) so far.
    int MessageBoxCount() const { return m_nMessageBoxes; }

    bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                    QString* pPath) override;
    bool ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths) override;
    bool AskLine(QWidget* pParent, const QString& strCaption, const QString& strPrompt,
                 QString* pText) override;
    bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) override;
    int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                       UINT nType) override;

private:
    std::shared_ptr<CDialogProvider> m_pFallback;
    std::shared_ptr<CDialogProvider> m_pUnattended; // prints each box and answers it
    bool m_bUnattended = false;
    int m_nMessageBoxes = 0;
};

// The provider the program uses when nothing else is installed: real dialogs on a display,
// headless ones otherwise.
std::shared_ptr<CDialogProvider> MakeDefaultDialogs();

// The installed provider when it is the application's own; otherwise installs one in front of
// the default dialogs (replacing whatever was installed) and returns that. Code that installs a
// provider of its own and wants it kept puts a CAnsweringDialogs in front of it.
CAnsweringDialogs& ApplicationDialogs();
