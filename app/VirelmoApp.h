// CVirelmoApp: the application object. InitInstance starts the program in the framework's
// order: the application's settings key, the profile settings (read only; no recent-file
// list), the document template, the shell command of the command line (New, or Open of a file
// given there) and the main window. Its own commands are About, New, Open and Exit.
//
// Exactly one exists while the program runs; it needs a QApplication and must be made after it.
#pragma once

#include "framework/WinApp.h"

#include <QString>

#include <memory>

class CDocument;
class CMainFrame;
class CSingleDocTemplate;
class CVirelmoView;

// What the command line asks of the framework: a new document, or the given file opened as
// the document.
struct CCommandLineInfo
{
    enum EShellCommand
    {
        FileNew,
        FileOpen
    };
    EShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
};

class CVirelmoApp : public CWinApp
{
public:
    CVirelmoApp();
    ~CVirelmoApp() override;
    CVirelmoApp(const CVirelmoApp&) = delete;
    CVirelmoApp& operator=(const CVirelmoApp&) = delete;

    // Starts the program; FALSE when the main window or the shell command failed, in which
    // case the program should end.
    BOOL InitInstance(const CCommandLineInfo& cmdInfo);
    // The client size the view gets when the main window is made (0 x 0: a default). Must be
    // called before InitInstance.
    void SetInitialViewSize(int nWidth, int nHeight);

    // The application's commands; false when nID is not one of them.
    bool OnCmdMsg(UINT nID) override;
    static bool HasCommandHandler(UINT nID);
    bool HandlesCommand(UINT nID) const override { return HasCommandHandler(nID); }
    void OnAppAbout();
    void OnFileNew();
    // Asks for a file in the framework's open dialog and opens it as the (empty) document.
    void OnFileOpen();
    void OnAppExit();

    CMainFrame* GetMainWnd() const { return m_pMainWnd; }
    CVirelmoView* GetView() const;
    CDocument* GetDocument() const;

    // Settings as read at start: the print-preview page count (the one standard profile
    // setting) and the number of recent files kept (none).
    int GetNumPreviewPages() const { return m_nNumPreviewPages; }
    UINT GetMaxMRU() const { return m_nMaxMRU; }

private:
    void SetRegistryKey(const QString& strRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU);
    BOOL ProcessShellCommand(const CCommandLineInfo& cmdInfo);
    CDocument* OpenDocumentFile(const QString& strPathName);

    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    CMainFrame* m_pMainWnd = nullptr;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    int m_nNumPreviewPages = 0;
    UINT m_nMaxMRU = 0;
};
