// The record of what a series of drawing calls changed: scrolls in order, drawn rectangles
// merged into a fixed number of boxes.
#include "platform/DrawDamage.h"

#include <algorithm>

void CDrawDamage::Clear()
{
    m_bAll = false;
    m_nScrolls = 0;
    m_nRects = 0;
}

void CDrawDamage::AddRect(int left, int top, int right, int bottom)
{
    if (m_bAll || right <= left || bottom <= top)
        return;
    if (m_nRects == MAX_RECTS) {
        // More separate pieces than are worth keeping one by one: the newest box grows to
        // take this one in as well (without looking for a closer fit, which would cost more
        // than the few pixels it saves showing).
        int* r = m_rects[MAX_RECTS - 1];
        r[0] = std::min(r[0], left);
        r[1] = std::min(r[1], top);
        r[2] = std::max(r[2], right);
        r[3] = std::max(r[3], bottom);
        return;
    }
    // A rectangle that lies inside a box already recorded, or that extends one into a larger
    // rectangle exactly (a run of neighbouring pixels or lines), joins it. The newest box is
    // tried first, as drawing mostly continues where it left off.
    for (int n = m_nRects - 1; n >= 0; --n) {
        int* r = m_rects[n];
        const bool bInside = left >= r[0] && right <= r[2] && top >= r[1] && bottom <= r[3];
        const bool bSameRows = top == r[1] && bottom == r[3] && right >= r[0] && left <= r[2];
        const bool bSameColumns = left == r[0] && right == r[2] && bottom >= r[1] && top <= r[3];
        if (bInside || bSameRows || bSameColumns) {
            r[0] = std::min(r[0], left);
            r[1] = std::min(r[1], top);
            r[2] = std::max(r[2], right);
            r[3] = std::max(r[3], bottom);
            return;
        }
    }
    int* r = m_rects[m_nRects++];
    r[0] = left;
    r[1] = top;
    r[2] = right;
    r[3] = bottom;
}

void CDrawDamage::AddScroll(int dx, int dy, int left, int top, int right, int bottom)
{
    if (m_bAll || right <= left || bottom <= top || (dx == 0 && dy == 0))
        return;
    if (m_nScrolls == MAX_SCROLLS) {
        m_bAll = true;
        return;
    }
    m_scrolls[m_nScrolls++] = {dx, dy, left, top, right, bottom};
    // What was drawn inside the area now also lies where the scroll moved it. The boxes stay
    // where they were as well: the scroll's uncovered strip is shown again anyway.
    const int nBefore = m_nRects;
    for (int n = 0; n < nBefore; ++n) {
        const int* r = m_rects[n];
        const int l = std::max(r[0], left) + dx;
        const int t = std::max(r[1], top) + dy;
        const int rr = std::min(r[2], right) + dx;
        const int b = std::min(r[3], bottom) + dy;
        AddRect(std::max(l, left), std::max(t, top), std::min(rr, right), std::min(b, bottom));
    }
}
