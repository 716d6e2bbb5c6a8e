// CScriptedDialogs: a dialog provider for tests. It answers dialogs and message boxes from
// queues and records every dialog and every message box shown.
#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class CScriptedDialogs : public CDialogProvider
{
public:
    enum class EKind
    {
        File,
        Color,
        Cancel
    };
    struct SMessageBox
    {
        QString strCaption;
        QString strText;
        UINT nType;
    };
    struct SDialog
    {
        EKind eKind; // File or Color: what was shown
        QString strFilter;
        COLORREF crInitial;
        bool bAnswered;         // false when the queue was empty or held the other kind of answer
        bool bMultiple = false; // a file dialog that lets more than one file be chosen
        QString strProposed;    // the file name a save dialog proposed
    };

    // Queue the next dialog's answer. A dialog with no matching answer is cancelled.
    void AnswerFile(const QString& strPath);
    // Several files at once, for a dialog that lets more than one be chosen (a one-file
    // dialog gets the first).
    void AnswerFiles(const QStringList& paths);
    void AnswerColor(COLORREF crColor);
    // The next line asked for (AskLine); without one it is cancelled. The prompts asked with
    // are kept.
    void AnswerLine(const QString& strText) { m_lineAnswers.push_back(strText); }
    const QStringList& LinePrompts() const { return m_linePrompts; }
    void AnswerCancel();
    // Queue the next message box's answer (by default every box gets its first button).
    void AnswerMessageBox(int nId);

    const std::vector<SMessageBox>& MessageBoxes() const { return m_messageBoxes; }
    QStringList MessageBoxTexts() const;
    const std::vector<SDialog>& Dialogs() const { return m_dialogs; }

    bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                    QString* pPath) override;
    bool ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths) override;
    bool AskLine(QWidget* pParent, const QString& strCaption, const QString& strPrompt,
                 QString* pText) override;
    bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) override;
    int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                       UINT nType) override;

private:
    struct SAnswer
    {
        EKind eKind;
        QString strPath;
        COLORREF crColor;
        QStringList paths; // every file of the answer (strPath is the first)
    };
    std::deque<SAnswer> m_answers;
    std::deque<int> m_messageBoxAnswers;
    std::deque<QString> m_lineAnswers;
    QStringList m_linePrompts;
    std::vector<SMessageBox> m_messageBoxes;
    std::vector<SDialog> m_dialogs;
};
