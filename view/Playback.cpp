// Opening a file and the wave-out buffer cycle (to be completed).
#include "VirelmoView.h"

void CVirelmoView::OnOpenMp3File() {}
void CVirelmoView::OnStopPlayback() {}
void CVirelmoView::OnUpdateStopPlayback(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bPlaying);
}
void CVirelmoView::OnWomOpen() {}
void CVirelmoView::OnWomDone(WAVEHDR*) {}
void CVirelmoView::OnWomClose() {}
