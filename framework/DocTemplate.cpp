/*
 * Creates the document and the frame on the first New or Open and reuses them on later calls, with
 * the factories given to the constructor. OpenDocumentFile first lets an existing document refuse
 * through SaveModified, then builds what is lacking, ties the document to the frame, has the
 * document start empty or load the path, and finally runs the frame's initial update. A failure on
 * the way destroys only what that same call made.
 */
#include "framework/DocTemplate.h"

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/Resources.h"

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CResourceTables& resources,
                                       DocumentClass fnDocument, FrameClass fnFrame,
                                       ViewClass fnView)
    : m_nIDResource(nIDResource), m_resources(resources), m_fnDocument(std::move(fnDocument)),
      m_fnFrame(std::move(fnFrame)), m_fnView(std::move(fnView))
{}

CSingleDocTemplate::~CSingleDocTemplate()
{
    m_pFrame.reset();
    m_pDocument.reset();
}

void CSingleDocTemplate::SetInitialViewSize(int nWidth, int nHeight)
{
    m_nViewWidth = nWidth;
    m_nViewHeight = nHeight;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& strPathName, bool bMakeVisible)
{
    bool bCreated = false;
    if (!m_pDocument) {
        m_pDocument = m_fnDocument();
        bCreated = true;
    } else if (!m_pDocument->SaveModified()) {
        // A refusal returns before anything has been touched, so the current document stays open.
        return nullptr;
    }
    CDocument* pDocument = m_pDocument.get();

    bool bFrameCreated = false;
    if (!m_pFrame) {
        m_pFrame = m_fnFrame();
        if (!m_pFrame->LoadFrame(m_nIDResource, m_resources, pDocument, m_fnView, m_nViewWidth,
                                 m_nViewHeight)) {
            // SetFrame has not been called yet, so the document holds no pointer to this frame
            // that would need clearing.
            m_pFrame.reset();
            if (bCreated)
                m_pDocument.reset();
            return nullptr;
        }
        pDocument->SetFrame(m_pFrame.get());
        bFrameCreated = true;
    }

    // The document's frame pointer is cleared before the frame is destroyed, because an existing
    // document survives this call and would otherwise keep a dangling pointer.
    auto fail = [&]() -> CDocument* {
        if (bFrameCreated) {
            pDocument->SetFrame(nullptr);
            m_pFrame.reset();
        }
        if (bCreated)
            m_pDocument.reset();
        return nullptr;
    };

    if (strPathName.isEmpty()) {
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument())
            return fail();
    } else {
        if (!pDocument->OnOpenDocument(strPathName))
            return fail();
        // The path and title are set only after a successful load, so a failed open leaves the old
        // ones in place.
        pDocument->SetPathName(strPathName);
    }
    m_pFrame->InitialUpdateFrame(pDocument, bMakeVisible);
    return pDocument;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    QString strTitle = m_resources.GetDocString(m_nIDResource, EDocString::DocName);
    if (strTitle.isEmpty())
        strTitle = UntitledTitle();
    pDocument->SetTitle(strTitle);
}
