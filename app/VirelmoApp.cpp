/*
 * Starts the program and routes its application-wide commands. InitInstance sets up the settings
 * and the document template, then runs the shell command, which makes the document and the frame.
 * New, Open and the command line all go through OpenDocumentFile, which also refreshes the main
 * window pointer that the other methods use. Until the first such call that pointer is null.
 */
#include "app/VirelmoApp.h"

#include "app/AboutDlg.h"
#include "app/AppIcon.h"
#include "app/AppResource.h"
#include "app/AppResources.h"
#include "app/MainFrm.h"
#include "app/VirelmoDoc.h"
#include "framework/CommandTable.h"
#include "framework/DocTemplate.h"
#include "platform/Dialogs.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QSettings>

namespace {

const char* const REGISTRY_KEY = "Local AppWizard-Generated Applications";
const char* const ALL_FILES_FILTER = "All Files (*.*)|*.*||";

} // namespace

CVirelmoApp::CVirelmoApp()
{
    // No name of its own: the application's name is its title in the string table.
    QCoreApplication::setApplicationName(LoadString(AFX_IDS_APP_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
}

CVirelmoApp::~CVirelmoApp()
{
    // Done in the destructor's body, so the template goes while this object's other members still
    // exist.
    m_pDocTemplate.reset();
}

// Only stores the size; InitInstance hands it to the template, so a later call changes nothing.
void CVirelmoApp::SetInitialViewSize(int nWidth, int nHeight)
{
    m_nViewWidth = nWidth;
    m_nViewHeight = nHeight;
}

BOOL CVirelmoApp::InitInstance(const CCommandLineInfo& cmdInfo)
{
    // Qt's widgets need no registration of common controls, and the base start-up has nothing
    // to do here.
    SetRegistryKey(QString::fromLatin1(REGISTRY_KEY));
    // Needs the organization name set just above and the application name set in the constructor:
    // a default QSettings finds its store by both.
    LoadStdProfileSettings(0);
    if (auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        pApp->setWindowIcon(AppIcon());

    // The template gets factories rather than objects, so document, frame and view classes are
    // named only here.
    m_pDocTemplate = std::make_unique<CSingleDocTemplate>(
        IDR_MAINFRAME, AppResources(),
        []() -> std::unique_ptr<CDocument> { return std::make_unique<CVirelmoDoc>(); },
        []() { return std::make_unique<CMainFrame>(); },
        [](QWidget* pParent, CDocument* pDocument) {
            auto* pView = new CVirelmoView(pParent);
            pView->SetDocument(pDocument);
            return pView;
        });
    // Must come before the shell command, which opens the first document and with it the frame.
    m_pDocTemplate->SetInitialViewSize(m_nViewWidth, m_nViewHeight);

    // On failure the window has not been shown and the caller gets FALSE.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    // The player hears of the view's playback from the start, also of the view's own commands.
    m_pMainWnd->Player();

    m_pMainWnd->show();
    m_pMainWnd->update();
    return TRUE;
}

void CVirelmoApp::SetRegistryKey(const QString& strRegistryKey)
{
    QCoreApplication::setOrganizationName(strRegistryKey);
}

void CVirelmoApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Read only: nothing is ever written back.
    m_nMaxMRU = nMaxMRU;
    const QSettings settings;
    m_nNumPreviewPages = settings.value(QStringLiteral("Settings/PreviewPages"), 0).toInt();
}

BOOL CVirelmoApp::ProcessShellCommand(const CCommandLineInfo& cmdInfo)
{
    // Opening a file is judged by the document returned; a new document by whether both document
    // and frame exist afterwards, since OnFileNew returns nothing.
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
        return OpenDocumentFile(cmdInfo.m_strFileName) ? TRUE : FALSE;
    OnFileNew();
    return m_pDocTemplate->GetDocument() && m_pMainWnd ? TRUE : FALSE;
}

// An empty path asks for a new document, as OnFileNew does. The frame is fetched again after each
// call, even when no document came back.
CDocument* CVirelmoApp::OpenDocumentFile(const QString& strPathName)
{
    CDocument* pDocument = m_pDocTemplate->OpenDocumentFile(strPathName);
    // The template makes its frame with the frame class given above.
    m_pMainWnd = static_cast<CMainFrame*>(m_pDocTemplate->GetFrame());
    return pDocument;
}

namespace {

const CCommandTable<CVirelmoApp>::SEntry s_appCommandEntries[] = {
    {ID_APP_ABOUT, &CVirelmoApp::OnAppAbout},
    {ID_FILE_NEW, &CVirelmoApp::OnFileNew},
    {ID_FILE_OPEN, &CVirelmoApp::OnFileOpen},
    {ID_APP_EXIT, &CVirelmoApp::OnAppExit},
};

// Both OnCmdMsg and HasCommandHandler ask this one table, so what is reported as handled and what
// is run cannot drift apart. A new command needs only an entry above.
const CCommandTable<CVirelmoApp> s_appCommands(s_appCommandEntries);

} // namespace

bool CVirelmoApp::OnCmdMsg(UINT nID)
{
    return s_appCommands.Run(this, nID);
}

bool CVirelmoApp::HasCommandHandler(UINT nID)
{
    return s_appCommands.Handles(nID);
}

void CVirelmoApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}

void CVirelmoApp::OnFileNew()
{
    OpenDocumentFile(QString());
}

void CVirelmoApp::OnFileOpen()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, 0, QString::fromLatin1(ALL_FILES_FILTER), m_pMainWnd);
    // Cancelling leaves the current document as it is.
    if (dlg.DoModal() != IDOK)
        return;
    OpenDocumentFile(dlg.GetPathName());
}

// Asks the window to close instead of quitting outright, so its close event still runs and may
// refuse.
void CVirelmoApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->close();
}

CVirelmoView* CVirelmoApp::GetView() const
{
    return m_pMainWnd ? m_pMainWnd->GetActiveView() : nullptr;
}

CDocument* CVirelmoApp::GetDocument() const
{
    // Null before InitInstance has made the template.
    return m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
}
