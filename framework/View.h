// CView: the framework's view, a widget that fills the frame's client area and shows a document.
// The frame routes commands to it first; the program's view overrides the handlers.
#pragma once

#include "framework/CmdUI.h"
#include "platform/WinTypes.h"

#include <QWidget>

class CDocument;

class CView : public QWidget
{
public:
    explicit CView(QWidget* pParent = nullptr) : QWidget(pParent) {}

    // The document the view shows; null until the template attaches it.
    void SetDocument(CDocument* pDocument) { m_pDocument = pDocument; }
    CDocument* GetDocument() const { return m_pDocument; }

    // Runs once the frame is shown, for every new document.
    virtual void OnInitialUpdate() {}
    // Runs the handler of command nID; false when the view has none.
    virtual bool OnCmdMsg(UINT /*nID*/) { return false; }
    // Runs the update handler of command nID on pCmdUI; false when the view has none.
    virtual bool OnUpdateCmdMsg(UINT /*nID*/, CCmdUI* /*pCmdUI*/) { return false; }
    // True when the view's message map has a handler for command nID.
    virtual bool HandlesCommand(UINT /*nID*/) const { return false; }

private:
    CDocument* m_pDocument = nullptr;
};
