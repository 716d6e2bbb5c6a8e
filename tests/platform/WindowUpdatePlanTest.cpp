// A window that shows the earlier picture must come to show exactly the new one by the planned
// moves and repaints, and no repaint may fall where a move put pixels (a window system that keeps
// moved pixels on its side would have to hand them back). The cases draw as the picture's modes
// do, on a small surface.
#include "platform/WindowUpdatePlan.h"
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <QRect>

#include <functional>

namespace {

// The cases draw with INK on the pattern; its blue of 60 never occurs there, where blue is 99, so
// a drawn pixel cannot pass for an old one.
constexpr int WIDTH = 24;
constexpr int HEIGHT = 16;
constexpr COLORREF INK = RGB(200, 30, 60);

// Gives every pixel its own colour, red naming the column and green the row, so a pixel carried to
// the wrong place shows up. The largest values are 10 * 23 + 1 = 231 and 15 * 15 + 1 = 226; a
// larger surface could overflow a BYTE and repeat colours.
QImage PatternImage()
{
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            image.setPixel(x, y,
                           PixelFromColorRef(RGB(static_cast<BYTE>(10 * x + 1),
                                                 static_cast<BYTE>(15 * y + 1), 99)));
    return image;
}

// The plan's right and bottom edges lie just outside the area, while QRect takes a width and a
// height.
QRect ToQRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// What the window shows after the plan, starting from the earlier picture: each move carries
// the pixels inside its rectangle along, the strip it uncovers keeps the stale pixels (a repaint
// must cover it), then the repaints show the new picture.
QImage Replayed(const QImage& before, const QImage& after, const SWindowUpdatePlan& plan)
{
    QImage shown = before;
    for (int n = 0; n < plan.nMoves; ++n) {
        const SWindowUpdatePlan::SMove& m = plan.moves[n];
        // Reads come from a copy, because writes go to the same rectangle: with dy = 1, reading
        // from shown itself would spread the top row over all the rows below.
        const QImage moved = shown;
        for (int y = m.top; y < m.bottom; ++y) {
            for (int x = m.left; x < m.right; ++x) {
                const int xFrom = x - m.dx;
                const int yFrom = y - m.dy;
                // A pixel whose source lies outside the rectangle keeps what it showed. With dy =
                // -1 over all 16 rows, row 15 would need row 16 and so stays stale.
                if (xFrom >= m.left && xFrom < m.right && yFrom >= m.top && yFrom < m.bottom)
                    shown.setPixel(x, y, moved.pixel(xFrom, yFrom));
            }
        }
    }
    // Repaints come last and copy from the new picture, so they also cover whatever a move carried
    // to a place drawn on since.
    for (int n = 0; n < plan.nRepaints; ++n) {
        const int* r = plan.repaints[n];
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
                shown.setPixel(x, y, after.pixel(x, y));
    }
    return shown;
}

struct SCase
{
    const char* pszName;
    std::function<void(CDC&)> fnDraw;
    int nMoves;         // moves the plan makes; -1: no plan (the whole picture is shown)
    int nRepaintPixels; // pixels it draws again; -1: not checked
};

// Each case draws on a copy of the pattern while the damage is recorded, then the plan made from
// that record is replayed on the untouched pattern and compared with what was drawn.
TEST(WindowUpdateTest, MovesAndRepaintsTurnTheShownPictureIntoTheNewOne)
{
    const CRect rcAll(0, 0, WIDTH, HEIGHT);
    const CRect rcLeft(0, 0, WIDTH / 2, HEIGHT);
    const CRect rcRight(WIDTH / 2, 0, WIDTH, HEIGHT);
    const CRect rcTop(0, 0, WIDTH, 6);
    const SCase cases[] = {
        {"sonogram: up a row, a new bottom row",
         [&](CDC& dc) {
             dc.ScrollDC(0, -1, &rcAll, &rcAll, nullptr, nullptr);
             // The pixel at x = 0 is not drawn, yet the whole bottom row counts as repainted,
             // since the scroll uncovered it.
             for (int x = 1; x < WIDTH; ++x)
                 dc.SetPixelV(x, HEIGHT - 1, RGB(0, static_cast<BYTE>(9 * x), 0));
         },
         1, WIDTH},
        {"bonfire with sonogram: down a row, flames above the baseline",
         [&](CDC& dc) {
             // The line is drawn before the scroll, which carries it from row 0 to row 1, so the
             // damage has to travel with the scrolled pixels.
             dc.MoveTo(0, 0);
             dc.LineTo(WIDTH, 0);
             dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
             for (int x = 0; x < WIDTH; ++x) {
                 dc.MoveTo(x, 9);
                 // LineTo leaves out its end point, so the flames reach from row 9 up to row 1 at
                 // most (x = 5 ends at 0). With the uncovered row 0 that makes 10 rows.
                 dc.LineTo(x, 9 - 1 - (x * 7) % 9);
             }
         },
         1, 10 * WIDTH},
        {"bonfire: a band filled at the top, down two rows, leaning flames at the bottom",
         [&](CDC& dc) {
             dc.FillSolidRect(0, 0, WIDTH, 2, INK);
             dc.ScrollDC(0, 2, &rcAll, &rcAll, nullptr, nullptr);
             for (int x = 3; x < WIDTH - 3; x += 2) {
                 dc.MoveTo(x, HEIGHT - 1);
                 dc.LineTo(x + (x % 3) - 1, HEIGHT - 1 - (x % 5));
             }
         },
         1, -1},
        {"between fences: each half outward twice, a post at the centre after each",
         [&](CDC& dc) {
             // The second pass carries the first post from column 11 to 10, and on the right from
             // 12 to 13. Columns 10 to 13 are repainted, 4 * HEIGHT pixels, and the two scrolls of
             // each half count as one move by 2.
             for (int k = 0; k < 2; ++k) {
                 dc.ScrollDC(-1, 0, &rcLeft, &rcLeft, nullptr, nullptr);
                 dc.MoveTo(WIDTH / 2 - 1, 0);
                 dc.LineTo(WIDTH / 2 - 1, HEIGHT);
                 dc.ScrollDC(1, 0, &rcRight, &rcRight, nullptr, nullptr);
                 dc.MoveTo(WIDTH / 2, 0);
                 dc.LineTo(WIDTH / 2, HEIGHT);
             }
         },
         2, 4 * HEIGHT},
        {"between sonograms: each half outward, some pixels at the centre",
         [&](CDC& dc) {
             for (int k = 0; k < 2; ++k) {
                 dc.ScrollDC(-1, 0, &rcLeft, &rcLeft, nullptr, nullptr);
                 dc.SetPixelV(WIDTH / 2 - 1, 3 + k, INK);
                 dc.ScrollDC(1, 0, &rcRight, &rcRight, nullptr, nullptr);
                 dc.SetPixelV(WIDTH / 2, 9 - k, INK);
             }
         },
         2, -1},
        {"rolling waves: columns drawn, nothing moved",
         [&](CDC& dc) {
             // Columns 5 to 8 and 16 to 19 are drawn, eight in all, and the gap between the two
             // groups must not be repainted.
             for (int x = 5; x < 9; ++x) {
                 dc.MoveTo(x, 0);
                 dc.LineTo(x, HEIGHT);
                 dc.MoveTo(WIDTH - x, 0);
                 dc.LineTo(WIDTH - x, HEIGHT);
             }
         },
         0, 8 * HEIGHT},
        {"drawn all over what moved: nothing left to move",
         [&](CDC& dc) {
             dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
             // The fill covers rows 1 to 15, all that the scroll moved, and row 0 was uncovered by
             // it.
             dc.FillSolidRect(0, 1, WIDTH, HEIGHT - 1, INK);
         },
         0, WIDTH * HEIGHT},
        {"a part scrolled down, then up again",
         [&](CDC& dc) {
             // Adding these up to one row down would be wrong: the first scroll pushes rows 4 and
             // 5 out of the band and the second cannot bring them back, so no plan is expected.
             dc.ScrollDC(0, 2, &rcTop, &rcTop, nullptr, nullptr);
             dc.ScrollDC(0, -1, &rcTop, &rcTop, nullptr, nullptr);
         },
         -1, -1},
        {"areas that overlap",
         [&](CDC& dc) {
             // The top rows move twice and the others once, which two independent moves cannot
             // express by their rectangles alone.
             dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
             dc.ScrollDC(0, 1, &rcTop, &rcTop, nullptr, nullptr);
         },
         -1, -1},
        {"a slanting scroll", [&](CDC& dc) { dc.ScrollDC(1, 1, &rcAll, &rcAll, nullptr, nullptr); },
         -1, -1},
        {"more scrolls than are recorded",
         [&](CDC& dc) {
             // The loop includes MAX_SCROLLS itself, so it makes one scroll more than the limit.
             for (int n = 0; n <= CDrawDamage::MAX_SCROLLS; ++n)
                 dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
         },
         -1, -1},
        {"nothing drawn", [](CDC&) {}, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QImage before = PatternImage();
        QImage after = before;
        CDrawDamage damage;
        {
            CDC dc(&after);
            CPen pen(PS_SOLID, 1, INK);
            dc.SelectObject(&pen);
            dc.SetDamage(&damage);
            c.fnDraw(dc);
        }
        SWindowUpdatePlan plan;
        const bool bPlanned = plan.Plan(damage);
        // A mismatch here ends the whole test, because the checks below need a plan that was
        // really made.
        ASSERT_EQ(bPlanned, c.nMoves >= 0);
        if (!bPlanned)
            continue;
        EXPECT_EQ(plan.nMoves, c.nMoves);
        if (c.nRepaintPixels >= 0) {
            EXPECT_EQ(plan.nRepaintPixels, c.nRepaintPixels);
        }
        EXPECT_EQ(Replayed(before, after, plan), after);
        for (int n = 0; n < plan.nMoves; ++n) {
            const SWindowUpdatePlan::SMove& m = plan.moves[n];
            const QRect rcMove = ToQRect(m.left, m.top, m.right, m.bottom);
            // The part of the rectangle that received moved pixels: for the whole surface and dy =
            // -1 these are rows 0 to 14, leaving row 15 free for a repaint.
            const QRect rcMovedTo = rcMove.translated(m.dx, m.dy) & rcMove;
            for (int k = 0; k < plan.nRepaints; ++k) {
                const int* r = plan.repaints[k];
                EXPECT_FALSE(rcMovedTo.intersects(ToQRect(r[0], r[1], r[2], r[3])))
                    << "move " << n << ", repaint " << k;
            }
        }
    }
}

} // namespace
