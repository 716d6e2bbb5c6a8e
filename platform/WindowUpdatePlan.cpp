// Working out a window's update from a drawing record: the scrolls are joined per area, each
// area's scroll keeps the widest band that nothing was drawn into, and all else that changed is
// drawn again.
#include "platform/WindowUpdatePlan.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct SBox
{
    int left;
    int top;
    int right;
    int bottom;
};

bool IsEmpty(const SBox& a)
{
    return a.right <= a.left || a.bottom <= a.top;
}

SBox Union(const SBox& a, const SBox& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Intersects(const SBox& a, const SBox& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool IsSame(const SBox& a, const SBox& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

long long Area(const SBox& a)
{
    return IsEmpty(a) ? 0 : static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
}

// One area's scrolls joined into one move.
struct SNetScroll
{
    int dx;
    int dy;
    SBox area;
};

// A stretch [nLow, nHigh) along the axis the scrolls move on.
struct SSpan
{
    int nLow;
    int nHigh;
};

// The widest stretch of [nLow, nHigh) that none of the spans covers.
SSpan WidestGap(int nLow, int nHigh, SSpan* pSpans, int nSpans)
{
    std::sort(pSpans, pSpans + nSpans,
              [](const SSpan& a, const SSpan& b) { return a.nLow < b.nLow; });
    SSpan best = {nLow, nLow};
    int nAt = nLow;
    for (int n = 0; n <= nSpans && nAt < nHigh; ++n) {
        const int nGapEnd = n < nSpans ? std::min(pSpans[n].nLow, nHigh) : nHigh;
        if (nGapEnd - nAt > best.nHigh - best.nLow)
            best = {nAt, nGapEnd};
        if (n < nSpans)
            nAt = std::max(nAt, pSpans[n].nHigh);
    }
    return best;
}

// The scrolls of damage joined per area into nets, and the box of everything that changed;
// false when the scrolls cannot be planned (slanted, overlapping areas, or back and forth).
// Scrolls of one area join into one move as long as they go the same way along one axis;
// scrolls of areas that do not meet do not affect each other, whatever their order.
bool JoinScrolls(const CDrawDamage& damage, SNetScroll* pNets, int* pnNets, SBox* pBox)
{
    int nNets = 0;
    SBox box = {0, 0, 0, 0};
    for (int n = 0; n < damage.ScrollCount(); ++n) {
        const CDrawDamage::SScroll& s = damage.Scroll(n);
        const SBox area = {s.left, s.top, s.right, s.bottom};
        box = Union(box, area);
        if (s.dx != 0 && s.dy != 0)
            return false;
        SNetScroll* pNet = nullptr;
        for (int k = 0; k < nNets; ++k) {
            if (IsSame(pNets[k].area, area))
                pNet = &pNets[k];
            else if (Intersects(pNets[k].area, area))
                return false;
        }
        if (!pNet) {
            pNets[nNets++] = {s.dx, s.dy, area};
            continue;
        }
        const bool bSameWay =
            (pNet->dx == 0) == (s.dx == 0) && pNet->dx * s.dx >= 0 && pNet->dy * s.dy >= 0;
        if (!bSameWay)
            return false;
        pNet->dx += s.dx;
        pNet->dy += s.dy;
    }
    for (int n = 0; n < damage.RectCount(); ++n) {
        const int* r = damage.Rect(n);
        box = Union(box, {r[0], r[1], r[2], r[3]});
    }
    *pnNets = nNets;
    *pBox = box;
    return true;
}

// The move of one net, keeping the widest band of its area's destination that nothing was
// drawn into, added to plan; false when the area does not reach across the box or no band is
// left. *pBand receives the band.
bool AddMove(SWindowUpdatePlan& plan, const CDrawDamage& damage, const SNetScroll& net,
             const SBox& box, bool bVertical, SSpan* pBand)
{
    const SBox& a = net.area;
    const int nShift = bVertical ? net.dy : net.dx;
    const int nLow = bVertical ? a.top : a.left;
    const int nHigh = bVertical ? a.bottom : a.right;
    const bool bAcross = bVertical ? a.left == box.left && a.right == box.right
                                   : a.top == box.top && a.bottom == box.bottom;
    if (!bAcross || std::abs(nShift) >= nHigh - nLow)
        return false;
    SSpan drawn[CDrawDamage::MAX_RECTS];
    int nDrawn = 0;
    for (int k = 0; k < damage.RectCount(); ++k) {
        const int* r = damage.Rect(k);
        const SBox rect = {r[0], r[1], r[2], r[3]};
        if (Intersects(rect, a))
            drawn[nDrawn++] =
                bVertical ? SSpan{rect.top, rect.bottom} : SSpan{rect.left, rect.right};
    }
    const int nDestLow = nShift > 0 ? nLow + nShift : nLow;
    const int nDestHigh = nShift > 0 ? nHigh : nHigh + nShift;
    const SSpan band = WidestGap(nDestLow, nDestHigh, drawn, nDrawn);
    if (band.nHigh <= band.nLow)
        return false;
    // The move's rectangle holds the band and where its pixels come from.
    const int nFrom = nShift > 0 ? band.nLow - nShift : band.nLow;
    const int nTo = nShift > 0 ? band.nHigh : band.nHigh - nShift;
    SWindowUpdatePlan::SMove& move = plan.moves[plan.nMoves++];
    move = bVertical ? SWindowUpdatePlan::SMove{0, nShift, a.left, nFrom, a.right, nTo}
                     : SWindowUpdatePlan::SMove{nShift, 0, nFrom, a.top, nTo, a.bottom};
    *pBand = band;
    plan.nMovedPixels += bVertical ? Area({a.left, band.nLow, a.right, band.nHigh})
                                   : Area({band.nLow, a.top, band.nHigh, a.bottom});
    return true;
}

// Everything in the box outside the bands (in order), drawn again as stripes between them.
void AddStripes(SWindowUpdatePlan& plan, const SBox& box, bool bVertical, const SSpan* pBands,
                int nBands)
{
    int nAt = bVertical ? box.top : box.left;
    const int nEnd = bVertical ? box.bottom : box.right;
    for (int n = 0; n <= nBands; ++n) {
        const int nStripeEnd = n < nBands ? pBands[n].nLow : nEnd;
        if (nStripeEnd > nAt) {
            const SBox stripe = bVertical ? SBox{box.left, nAt, box.right, nStripeEnd}
                                          : SBox{nAt, box.top, nStripeEnd, box.bottom};
            int* r = plan.repaints[plan.nRepaints++];
            r[0] = stripe.left;
            r[1] = stripe.top;
            r[2] = stripe.right;
            r[3] = stripe.bottom;
            plan.nRepaintPixels += Area(stripe);
        }
        if (n < nBands)
            nAt = std::max(nAt, pBands[n].nHigh);
    }
}

} // namespace

bool SWindowUpdatePlan::Plan(const CDrawDamage& damage)
{
    nMoves = 0;
    nRepaints = 0;
    nMovedPixels = 0;
    nRepaintPixels = 0;
    if (damage.IsAll())
        return false;

    SNetScroll nets[CDrawDamage::MAX_SCROLLS];
    int nNets = 0;
    SBox box = {0, 0, 0, 0};
    if (!JoinScrolls(damage, nets, &nNets, &box))
        return false;
    if (IsEmpty(box))
        return true;

    if (nNets == 0) {
        // Nothing moved: what was drawn is all there is to show.
        for (int n = 0; n < damage.RectCount() && nRepaints < MAX_REPAINTS; ++n) {
            const int* r = damage.Rect(n);
            std::copy(r, r + 4, repaints[nRepaints++]);
            nRepaintPixels += Area({r[0], r[1], r[2], r[3]});
        }
        return true;
    }

    // Every move runs along the same axis: vertical scrolls, or horizontal ones. Each band must
    // reach across the whole changed box, so that what is left to draw again is a few stripes.
    const bool bVertical = nets[0].dx == 0;
    for (int n = 1; n < nNets; ++n) {
        if ((nets[n].dx == 0) != bVertical)
            return false;
    }
    SSpan bands[MAX_MOVES];
    int nBands = 0;
    for (int n = 0; n < nNets && nBands < MAX_MOVES; ++n) {
        if (AddMove(*this, damage, nets[n], box, bVertical, &bands[nBands]))
            ++nBands;
    }
    std::sort(bands, bands + nBands,
              [](const SSpan& a, const SSpan& b) { return a.nLow < b.nLow; });
    AddStripes(*this, box, bVertical, bands, nBands);
    return true;
}
