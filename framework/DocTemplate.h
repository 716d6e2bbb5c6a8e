// CSingleDocTemplate: makes and keeps the one document, the one frame and the view inside it,
// and runs New and Open on them as a single-document program does: the same frame and view are
// reused for every document, and the view's initial update runs for each new one.
#pragma once

#include "platform/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>

class CDocument;
class CFrameWnd;
class CResourceTables;
class CView;
class QWidget;

class CSingleDocTemplate
{
public:
    // How the template makes its document, frame and view (the "runtime classes").
    using DocumentClass = std::function<std::unique_ptr<CDocument>()>;
    using FrameClass = std::function<std::unique_ptr<CFrameWnd>()>;
    using ViewClass = std::function<CView*(QWidget* pParent, CDocument* pDocument)>;

    // nIDResource names the frame's menu, toolbar, accelerators and document strings in
    // resources, which must outlive the template.
    CSingleDocTemplate(UINT nIDResource, const CResourceTables& resources, DocumentClass fnDocument,
                       FrameClass fnFrame, ViewClass fnView);
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    // New (strPathName empty) or Open. Makes the document and the frame the first time. On
    // failure returns null: a frame made by this call is destroyed again, and an existing
    // document is left as it was.
    CDocument* OpenDocumentFile(const QString& strPathName, bool bMakeVisible = true);

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }

    // The size the view's client area gets when the frame is made (empty: a default that fits
    // the screen).
    void SetInitialViewSize(int nWidth, int nHeight);

private:
    void SetDefaultTitle(CDocument* pDocument);

    UINT m_nIDResource;
    const CResourceTables& m_resources;
    DocumentClass m_fnDocument;
    FrameClass m_fnFrame;
    ViewClass m_fnView;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    // The document outlives the frame, whose view refers to it.
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
