// The view-mode commands with their check marks, and the choice of mode by the pattern of a
// sound event when random selection is on.
#include "view/SoundEvents.h"
#include "view/VirelmoView.h"

void CVirelmoView::OnViewSonogram()
{
    m_nViewMode = VIEW_SONOGRAM;
}

void CVirelmoView::OnViewBonfire()
{
    m_nViewMode = VIEW_BONFIRE;
}

void CVirelmoView::OnViewBonfireSonogram()
{
    m_nViewMode = VIEW_BONFIRE_SONOGRAM;
}

void CVirelmoView::OnViewSmallBonfire()
{
    m_nViewMode = VIEW_SMALL_BONFIRE;
}

// The menu offers this view, but it has no drawing: choosing it changes nothing.
void CVirelmoView::OnViewSmallBonfireTextile() {}

// Choosing the rolling waves (again) restarts the wave column at the centre.
void CVirelmoView::OnViewRollingWaves()
{
    m_nViewMode = VIEW_ROLLING_WAVES;
    m_nWavePos = 0;
}

void CVirelmoView::OnViewFences()
{
    m_nViewMode = VIEW_FENCES;
}

void CVirelmoView::OnViewBetweenSonograms()
{
    m_nViewMode = VIEW_BETWEEN_SONOGRAMS;
}

void CVirelmoView::OnViewRandom()
{
    m_bRandomView = !m_bRandomView;
}

// The update handlers set only the check mark; every item stays enabled.

void CVirelmoView::OnUpdateViewSonogram(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_SONOGRAM ? 1 : 0);
}

void CVirelmoView::OnUpdateViewBonfire(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_BONFIRE ? 1 : 0);
}

void CVirelmoView::OnUpdateViewBonfireSonogram(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_BONFIRE_SONOGRAM ? 1 : 0);
}

void CVirelmoView::OnUpdateViewSmallBonfire(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_SMALL_BONFIRE ? 1 : 0);
}

// No mode belongs to this item, so it never shows a mark.
void CVirelmoView::OnUpdateViewSmallBonfireTextile(CCmdUI* /*pCmdUI*/) {}

void CVirelmoView::OnUpdateViewRollingWaves(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_ROLLING_WAVES ? 1 : 0);
}

void CVirelmoView::OnUpdateViewFences(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_FENCES ? 1 : 0);
}

void CVirelmoView::OnUpdateViewBetweenSonograms(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nViewMode == VIEW_BETWEEN_SONOGRAMS ? 1 : 0);
}

void CVirelmoView::OnUpdateViewRandom(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bRandomView ? 1 : 0);
}

// A middle-band (green) rise on either channel always brings the bonfire with sonogram; other
// patterns switch only when they are exactly one of the listed combinations. The selection
// never picks the small bonfire or the fences: only the user does.
void CVirelmoView::SelectViewByEvent(uint32_t nPattern)
{
    if (nPattern & BandRiseOnBoth(EVENT_GREEN)) {
        m_nViewMode = VIEW_BONFIRE_SONOGRAM;
        return;
    }
    switch (nPattern) {
    case BandRiseOnBoth(EVENT_BLUE):
        m_nViewMode = VIEW_BONFIRE;
        break;
    case BandRiseOnBoth(EVENT_RED):
        m_nViewMode = VIEW_ROLLING_WAVES;
        break;
    case BandRiseOnBoth(EVENT_RED) | BandRiseOnBoth(EVENT_BLUE):
        m_nViewMode = VIEW_SONOGRAM;
        break;
    case EVENT_JOINT_RISE:
        m_nViewMode = VIEW_BETWEEN_SONOGRAMS;
        break;
    case EVENT_TOTAL_JUMP:
        m_nViewMode = VIEW_SONOGRAM;
        break;
    default:
        break;
    }
}
