/*
 * Answers file, color, line and message-box requests from queues that a test fills beforehand, and
 * records what was asked. File and color dialogs share one queue, so their answers must be queued
 * in the order the dialogs appear, while line prompts and message boxes each draw on a queue of
 * their own. Nothing here waits: an empty queue gives a cancel, or the default button for a
 * message box.
 */
#include "ScriptedDialogs.h"

void CScriptedDialogs::AnswerFile(const QString& strPath)
{
    m_answers.push_back({EKind::File, strPath, 0, QStringList{strPath}});
}

void CScriptedDialogs::AnswerFiles(const QStringList& paths)
{
    // An empty list still queues a File answer: value(0) then yields an empty path instead of
    // failing.
    m_answers.push_back({EKind::File, paths.value(0), 0, paths});
}

void CScriptedDialogs::AnswerColor(COLORREF crColor)
{
    m_answers.push_back({EKind::Color, QString(), crColor, QStringList()});
}

void CScriptedDialogs::AnswerCancel()
{
    m_answers.push_back({EKind::Cancel, QString(), 0, QStringList()});
}

void CScriptedDialogs::AnswerMessageBox(int nId)
{
    m_messageBoxAnswers.push_back(nId);
}

QStringList CScriptedDialogs::MessageBoxTexts() const
{
    QStringList texts;
    for (const SMessageBox& box : m_messageBoxes)
        texts << box.strText;
    return texts;
}

bool CScriptedDialogs::ChooseFile(QWidget*, bool, const QString& strFilter, QString* pPath)
{
    // A queued Cancel counts as answered though nothing is chosen; only an empty queue or a Color
    // answer leaves this false.
    const bool bAnswered = !m_answers.empty() && m_answers.front().eKind != EKind::Color;
    const bool bChosen = !m_answers.empty() && m_answers.front().eKind == EKind::File;
    // Copied before the answer overwrites *pPath, which carries the proposed name in and the
    // chosen one out.
    const QString strProposed = *pPath;
    if (bChosen)
        *pPath = m_answers.front().strPath;
    // An answer of the wrong kind is used up too, so one mismatch does not block the queue for
    // later dialogs.
    if (!m_answers.empty())
        m_answers.pop_front();
    m_dialogs.push_back({EKind::File, strFilter, 0, bAnswered, false, strProposed});
    return bChosen;
}

bool CScriptedDialogs::ChooseFiles(QWidget*, const QString& strFilter, QStringList* pPaths)
{
    const bool bAnswered = !m_answers.empty() && m_answers.front().eKind != EKind::Color;
    const bool bChosen = !m_answers.empty() && m_answers.front().eKind == EKind::File;
    if (bChosen)
        *pPaths = m_answers.front().paths;
    if (!m_answers.empty())
        m_answers.pop_front();
    m_dialogs.push_back({EKind::File, strFilter, 0, bAnswered, true, QString()});
    return bChosen;
}

bool CScriptedDialogs::AskLine(QWidget*, const QString& strCaption, const QString& strPrompt,
                               QString* pText)
{
    m_linePrompts << strCaption + QStringLiteral(": ") + strPrompt;
    if (m_lineAnswers.empty())
        return false;
    *pText = m_lineAnswers.front();
    m_lineAnswers.pop_front();
    return true;
}

bool CScriptedDialogs::ChooseColor(QWidget*, COLORREF crInitial, COLORREF* pcrChosen)
{
    const bool bAnswered = !m_answers.empty() && m_answers.front().eKind != EKind::File;
    const bool bChosen = !m_answers.empty() && m_answers.front().eKind == EKind::Color;
    if (bChosen)
        *pcrChosen = m_answers.front().crColor;
    if (!m_answers.empty())
        m_answers.pop_front();
    m_dialogs.push_back({EKind::Color, QString(), crInitial, bAnswered, false, QString()});
    return bChosen;
}

int CScriptedDialogs::ShowMessageBox(QWidget*, const QString& strText, const QString& strCaption,
                                     UINT nType)
{
    // Recorded before the answer is looked up, so boxes that fall back to the default are listed
    // as well.
    m_messageBoxes.push_back({strCaption, strText, nType});
    if (m_messageBoxAnswers.empty())
        return DefaultMessageBoxAnswer(nType);
    const int nId = m_messageBoxAnswers.front();
    m_messageBoxAnswers.pop_front();
    return nId;
}
