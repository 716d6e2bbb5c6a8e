// The status bar's lock-key indicators (CAP, NUM, SCRL), lit from what key events report.
#include "app/MainFrm.h"

#include "app/AppResource.h"
#include "app/AppResources.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

namespace {

// Where X11 and xkb keep the lock keys in a key event's native modifier mask: Lock for Caps
// Lock, Mod2 for Num Lock (the usual keymaps). Scroll Lock is no modifier and is never reported.
constexpr quint32 NATIVE_CAPS_LOCK_MASK = 0x02;
constexpr quint32 NATIVE_NUM_LOCK_MASK = 0x10;

const UINT s_indicatorIds[3] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

bool PlatformReportsLockKeys()
{
    const QString strPlatform = QGuiApplication::platformName();
    return strPlatform == QLatin1String("xcb") || strPlatform.startsWith(QLatin1String("wayland"));
}

} // namespace

void CMainFrame::AddIndicatorPanes()
{
    for (int i = 0; i < 3; ++i) {
        auto* pPane = new QLabel(LoadString(s_indicatorIds[i]), m_statusBar);
        pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pPane->setAlignment(Qt::AlignCenter);
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(pPane->text()) + 10);
        pPane->setEnabled(false); // dimmed until a key event tells the state
        m_statusBar->addPermanentWidget(pPane);
        m_pIndicators[i] = pPane;
    }
}

QLabel* CMainFrame::IndicatorPane(UINT nID) const
{
    for (int i = 0; i < 3; ++i) {
        if (s_indicatorIds[i] == nID)
            return m_pIndicators[i];
    }
    return nullptr;
}

void CMainFrame::UpdateIndicators()
{
    if (m_pIndicators[0]) {
        m_pIndicators[0]->setEnabled(m_nCapsLock == 1);
        m_pIndicators[1]->setEnabled(m_nNumLock == 1);
        m_pIndicators[2]->setEnabled(false);
    }
}

void CMainFrame::ReadLockKeys(const QEvent* pEvent)
{
    if ((pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::KeyRelease) ||
        !PlatformReportsLockKeys())
        return;
    const quint32 nNative = static_cast<const QKeyEvent*>(pEvent)->nativeModifiers();
    const int nCaps = (nNative & NATIVE_CAPS_LOCK_MASK) ? 1 : 0;
    const int nNum = (nNative & NATIVE_NUM_LOCK_MASK) ? 1 : 0;
    if (nCaps != m_nCapsLock || nNum != m_nNumLock) {
        m_nCapsLock = nCaps;
        m_nNumLock = nNum;
        UpdateIndicators();
    }
}
