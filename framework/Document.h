// CDocument: what the framework's document does for a document that holds nothing of its own
// - a title and a path, New, Open (the file is opened and read through Serialize) and Save
// (written through Serialize after a save dialog). The frame that shows the document is told
// when its title changes.
#pragma once

#include "platform/WinTypes.h"

#include <QString>

class CFrameWnd;
class QIODevice;

class CDocument
{
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Starts an empty document: no contents, no path, not modified.
    virtual BOOL OnNewDocument();
    // Opens strPathName for reading and lets Serialize load from it. FALSE, after a message box
    // saying why, when the file cannot be read; the document is then unchanged.
    virtual BOOL OnOpenDocument(const QString& strPathName);
    // Writes the document to strPathName through Serialize; the old file is replaced only once
    // the new one is complete. FALSE, after a message box, when it cannot be written.
    virtual BOOL OnSaveDocument(const QString& strPathName);
    virtual void DeleteContents() {}
    // Loads from or stores to pFile; the base stores and loads nothing.
    virtual void Serialize(QIODevice* pFile, bool bStoring);
    // Always TRUE: a document that is never modified has nothing to save before it is closed.
    virtual BOOL SaveModified();

    // The document's own commands (Save); false when nID is not one of them.
    bool OnCmdMsg(UINT nID);
    static bool HasCommandHandler(UINT nID);
    // Save: asks for a file in a save dialog and writes the document there. Cancelling the
    // dialog changes nothing.
    void OnFileSave();

    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& strTitle);
    const QString& GetPathName() const { return m_strPathName; }
    // Sets the path and, from its file name, the title.
    void SetPathName(const QString& strPathName);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // The frame whose caption shows the title (null: none).
    void SetFrame(CFrameWnd* pFrame) { m_pFrame = pFrame; }

private:
    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;
    CFrameWnd* m_pFrame = nullptr;
};
