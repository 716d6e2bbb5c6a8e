// What one series of drawing calls changed on a surface, in a form a window that already shows
// the surface's earlier picture can repeat cheaply: the scrolls in the order they were made, and
// a few rectangles that cover every pixel drawn since (moved along by the scrolls that followed
// them). A DC records into it while it is attached; the record is conservative (it may name
// pixels that did not change, never leaves out one that did). Beyond a few separate rectangles
// the newest one grows to take in what follows; beyond a few scrolls the record can say no more
// than "everything", says so and stops recording.
#pragma once

#include "platform/WinTypes.h"

struct RECT;

class CDrawDamage
{
public:
    static constexpr int MAX_SCROLLS = 8;
    static constexpr int MAX_RECTS = 16;

    // A move of the pixels inside rcArea by (dx, dy), clipped to rcArea; the pixels it uncovers
    // keep what they had.
    struct SScroll
    {
        int dx;
        int dy;
        int left;
        int top;
        int right;
        int bottom;
    };

    void Clear();
    // Everything may have changed (a move the record cannot follow): show the whole picture.
    bool IsAll() const { return m_bAll; }

    // Pixels inside the rectangle (exclusive right and bottom) were written.
    void AddRect(int left, int top, int right, int bottom);
    void AddPixel(int x, int y) { AddRect(x, y, x + 1, y + 1); }
    // The pixels inside the area moved by (dx, dy) as SScroll says. Rectangles drawn earlier
    // move along where they lie inside the area.
    void AddScroll(int dx, int dy, int left, int top, int right, int bottom);

    int ScrollCount() const { return m_nScrolls; }
    const SScroll& Scroll(int n) const { return m_scrolls[n]; }
    int RectCount() const { return m_nRects; }
    // Left, top, right, bottom of rectangle n.
    const int* Rect(int n) const { return m_rects[n]; }

private:
    bool m_bAll = false;
    int m_nScrolls = 0;
    SScroll m_scrolls[MAX_SCROLLS];
    int m_nRects = 0;
    int m_rects[MAX_RECTS][4];
};
