// The paint handler and its drawing modes (to be completed).
#include "VirelmoView.h"

void CVirelmoView::OnDraw(CDC*) {}
