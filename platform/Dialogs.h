// Message boxes and the open-file and colour dialogs, behind one replaceable provider.
//
// The program uses them through MFC-shaped wrappers (CFileDialog, CColorDialog, AfxMessageBox,
// MessageBox). The installed provider decides what the user sees: real Qt dialogs, a headless
// one that cancels dialogs, answers message boxes with their first button and prints each one
// to stderr as a line, or one a test installs.
// All of this runs on the GUI thread.
#pragma once

#include "platform/Gdi.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Message box types and answers.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog flag: more than one file may be chosen.
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;

class CDialogProvider
{
public:
    virtual ~CDialogProvider() = default;
    // Asks for a file to open (bOpen) or save; strFilter is in MFC form ("Text|*.txt||").
    // For a save, *pPath holds on entry the file name proposed (empty: none). True with *pPath
    // set when the user confirms.
    virtual bool ChooseFile(QWidget* pParent, bool bOpen, const QString& strFilter,
                            QString* pPath) = 0;
    // Asks for one or more files to open. True with *pPaths set (at least one path, in the
    // order the dialog gives them) when the user confirms. By default the one-file dialog.
    virtual bool ChooseFiles(QWidget* pParent, const QString& strFilter, QStringList* pPaths);
    // Asks for one line of text (an address): strCaption above, strPrompt beside the line,
    // which starts with *pText. True with *pText set to what was typed when the user confirms
    // a line that is not empty. By default nothing is asked (false).
    virtual bool AskLine(QWidget* pParent, const QString& strCaption, const QString& strPrompt,
                         QString* pText);
    // Asks for a colour starting from crInitial. True with *pcrChosen set when confirmed.
    virtual bool ChooseColor(QWidget* pParent, COLORREF crInitial, COLORREF* pcrChosen) = 0;
    // Shows a message box of the given MB_ type; returns the ID of the button pressed.
    virtual int ShowMessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
                               UINT nType) = 0;
};

// Installs the provider (null: choose the default again). The default shows Qt dialogs when a
// QApplication runs on a real display, and is headless otherwise.
void SetDialogProvider(std::shared_ptr<CDialogProvider> pProvider);
CDialogProvider& GetDialogProvider();

std::shared_ptr<CDialogProvider> MakeQtDialogs();
std::shared_ptr<CDialogProvider> MakeHeadlessDialogs();

// The answer a message box of this type gets when nobody chooses: its first button.
int DefaultMessageBoxAnswer(UINT nType);
// A message box as one line of text: its caption, a colon and its text with the line breaks
// made spaces. How the box is printed to standard error where nobody can answer it.
QString MessageBoxLine(const QString& strText, const QString& strCaption);
// An MFC filter ("All Files (*.*)|*.*||") in Qt's form ("All Files (*)"); "*.*" becomes "*",
// which on Linux also matches names without a dot.
QString QtFilterFromMfc(const QString& strFilter);

// strName in strFolder when no file has that name there, else the first of "strName 2",
// "strName 3", ... (before the name's extension) that is free: the name a save dialog proposes,
// so that confirming it at once replaces nothing.
QString UnusedFileName(const QString& strFolder, const QString& strName);

// The application's title: the caption of AfxMessageBox (Qt's application display name).
QString AfxGetAppTitle();

// A message box with the application's title as caption.
int AfxMessageBox(const QString& strText, UINT nType = MB_OK);
// A message box owned by pOwner; an empty caption means the application's title.
int MessageBox(QWidget* pOwner, const QString& strText, const QString& strCaption,
               UINT nType = MB_OK);

class CFileDialog
{
public:
    // Only the arguments the program uses are honoured: open or save, the file name a save
    // dialog proposes, the filter, and OFN_ALLOWMULTISELECT for an open dialog.
    explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                         const char* lpszFileName = nullptr, DWORD dwFlags = 0,
                         const QString& strFilter = QString(), QWidget* pParentWnd = nullptr);
    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The (first) file chosen.
    QString GetPathName() const { return m_strPath; }
    // Every file chosen, in the dialog's order.
    QStringList GetPathNames() const { return m_paths; }

private:
    bool m_bOpen;
    bool m_bMultiSelect;
    QString m_strFilter;
    QWidget* m_pParent;
    QString m_strProposedName;
    QString m_strPath;
    QStringList m_paths;
};

class CColorDialog
{
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, QWidget* pParentWnd = nullptr);
    // IDOK when a colour was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_crColor; }

private:
    COLORREF m_crInitial;
    QWidget* m_pParent;
    COLORREF m_crColor;
};
