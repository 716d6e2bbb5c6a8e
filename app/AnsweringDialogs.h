// CAnsweringDialogs: the application's dialog provider. It answers the next open-file and colour
// dialogs from queues that the program fills itself (a file given with --play, a file dropped on
// the window, a colour given with --background) and leaves every other dialog and every message
// box to the provider it was made with. A command that asks for its file through the dialog then
// runs exactly as if the user had chosen that file there. In an unattended run no message box
// waits for an answer: each is printed to standard error as one line and gets its default
// answer at once.
#pragma once

#include "Dialogs.h"

#include <deque>
#include <memory>
#include <vector>

class CAnsweringDialogs : public CDialogProvider
{
public:
    explicit CAnsweringDialogs(std::shared_ptr<CDialogProvider> pFallback);

    void AnswerFile(const QString& strPath) { m_files.push_back(strPath); }
    void AnswerColor(COLORREF crColor) { m_colors.push_back(crColor); }
    // Answers still waiting for their dialog.
    size_t PendingFileAnswers() const { return m_files.size(); }
    size_t PendingColorAnswers() const { return m_colors.size(); }
    void ClearAnswers();
    // While set, message boxes go to standard error instead of the provider made with.
    void SetUnattended(bool bUnattended) { m_bUnattended = bUnattended; }
    bool IsUnattended() const { return m_bUnattended; }
    // Message boxes shown (or printed) so far.
    int MessageBoxCount() const { return m_nMessageBoxes; }

    // While capturing, message boxes are not shown: each is kept and answered with its
    // default (a queue of files notes a file it skips in one line rather than stopping at a box).
    struct SMessage
    {
        QString strCaption;
        QString strText;
    };
    void SetCapturingMessages(bool bOn) { m_bCapturing = bOn; }
    std::vector<SMessage> TakeCapturedMessages();

    bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                    QString* pPath) override;
    bool ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths) override;
    bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) override;
    int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                       UINT nType) override;

private:
    std::shared_ptr<CDialogProvider> m_pFallback;
    std::shared_ptr<CDialogProvider> m_pUnattended; // prints each box and answers it
    bool m_bUnattended = false;
    int m_nMessageBoxes = 0;
    std::deque<QString> m_files;
    std::deque<COLORREF> m_colors;
    bool m_bCapturing = false;
    std::vector<SMessage> m_captured;
};

// The provider the program uses when nothing else is installed: real dialogs on a display,
// headless ones otherwise.
std::shared_ptr<CDialogProvider> MakeDefaultDialogs();

// The installed provider when it is the application's own; otherwise installs one in front of
// the default dialogs (replacing whatever was installed) and returns that. Code that installs a
// provider of its own and wants it kept puts a CAnsweringDialogs in front of it.
CAnsweringDialogs& ApplicationDialogs();
