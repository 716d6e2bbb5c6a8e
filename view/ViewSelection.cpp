// Mode commands and the choice of mode by sound event (to be completed).
#include "VirelmoView.h"

void CVirelmoView::OnViewSonogram() {}
void CVirelmoView::OnViewBonfire() {}
void CVirelmoView::OnViewBonfireSonogram() {}
void CVirelmoView::OnViewSmallBonfire() {}
void CVirelmoView::OnViewSmallBonfireTextile() {}
void CVirelmoView::OnViewRollingWaves() {}
void CVirelmoView::OnViewFences() {}
void CVirelmoView::OnViewBetweenSonograms() {}
void CVirelmoView::OnViewRandom() {}
void CVirelmoView::OnUpdateViewSonogram(CCmdUI*) {}
void CVirelmoView::OnUpdateViewBonfire(CCmdUI*) {}
void CVirelmoView::OnUpdateViewBonfireSonogram(CCmdUI*) {}
void CVirelmoView::OnUpdateViewSmallBonfire(CCmdUI*) {}
void CVirelmoView::OnUpdateViewSmallBonfireTextile(CCmdUI*) {}
void CVirelmoView::OnUpdateViewRollingWaves(CCmdUI*) {}
void CVirelmoView::OnUpdateViewFences(CCmdUI*) {}
void CVirelmoView::OnUpdateViewBetweenSonograms(CCmdUI*) {}
void CVirelmoView::OnUpdateViewRandom(CCmdUI*) {}
void CVirelmoView::SelectViewByEvent(uint32_t) {}
