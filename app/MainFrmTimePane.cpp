// The status bar's time pane: while a file plays, the place played to and the stream's length.
#include "app/MainFrm.h"

#include <QLabel>
#include <QStatusBar>

void CMainFrame::AddTimePane()
{
    m_pTimePane = new QLabel(m_statusBar);
    m_pTimePane->setObjectName(QStringLiteral("timePane"));
    m_pTimePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pTimePane->setAlignment(Qt::AlignCenter);
    // Wide enough from the start for the times of files under ten minutes, so that the
    // window's smallest width does not grow as a file starts.
    m_pTimePane->setMinimumWidth(
        m_pTimePane->fontMetrics().horizontalAdvance(QStringLiteral("0:00 / 0:00")) +
        2 * m_pTimePane->frameWidth() + 4);
    m_statusBar->addPermanentWidget(m_pTimePane);
}

void CMainFrame::UpdateTimePane()
{
    if (!m_pTimePane)
        return;
    const CVirelmoView* pView = GetActiveView();
    const QString strText = pView ? pView->PlayTimeText() : QString();
    if (m_pTimePane->text() != strText)
        m_pTimePane->setText(strText);
}
