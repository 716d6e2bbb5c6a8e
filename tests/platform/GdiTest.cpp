// GDI-style drawing checked pixel by pixel on small surfaces: lines (end point excluded),
// pixels, fills, clipping, scrolling, pens, colours and the screen size.
#include "platform/Gdi.h"
#include "WaveOutTestSupport.h"
#include "platform/DrawDamage.h"
#include "platform/RingSurface.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// White is both the default fill of Surface and the background Painted looks for, so a test that
// draws in white sees nothing. INK has blue 60 where Pattern has 99, so ink drawn over a pattern
// always changes the pixel.
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF INK = RGB(200, 30, 60);

// The fill goes through PixelFromColorRef because a COLORREF keeps red in its lowest byte while a
// QImage pixel keeps blue there.
QImage Surface(int nWidth, int nHeight, COLORREF crFill = WHITE)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(PixelFromColorRef(crFill));
    return image;
}

// The pixels of the surface that are not crBackground.
Pixels Painted(const QImage& image, COLORREF crBackground = WHITE)
{
    // A set makes the comparison independent of the order of drawing, and a pixel painted twice
    // counts once.
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != PixelFromColorRef(crBackground))
                pixels.insert({x, y});
    return pixels;
}

// A unique colour per pixel, to follow pixels as they move.
COLORREF Pattern(int x, int y)
{
    // The casts wrap above 255, which the surfaces here do not reach: column 23 gives red 231.
    // Pattern(3, 2) is RGB(31, 21, 99).
    return RGB(static_cast<BYTE>(10 * x + 1), static_cast<BYTE>(10 * y + 1), 99);
}

QImage PatternSurface(int nWidth, int nHeight)
{
    QImage image = Surface(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            image.setPixel(x, y, PixelFromColorRef(Pattern(x, y)));
    return image;
}

// Draws one INK line from a fresh DC and returns what is no longer white, so the image passed in
// must still be blank. The clip is set before drawing and applies to this DC alone.
Pixels DrawLine(QImage& image, POINT from, POINT to, LPCRECT pClip = nullptr)
{
    CDC dc(&image);
    if (pClip)
        dc.IntersectClipRect(pClip);
    CPen pen(PS_SOLID, 1, INK);
    dc.SelectObject(&pen);
    dc.MoveTo(from);
    EXPECT_TRUE(dc.LineTo(to));
    // MoveTo returns the position it replaces, which is how the end of the line is read back, also
    // when the line was clipped.
    EXPECT_TRUE(dc.MoveTo(0, 0) == CPoint(to.x, to.y)) << "LineTo moves the position to its end";
    return Painted(image);
}

TEST(Gdi, ColorRefIsRedGreenBlueAndBecomesAPixelOnlyWhenWritten)
{
    // Red sits in the low byte: 3 << 16 | 2 << 8 | 1 is 0x030201. The pixel read from the image
    // further down has the opposite order, with an opaque alpha on top: 0xFF010203.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetRValue(0x030201), 1);
    EXPECT_EQ(GetGValue(0x030201), 2);
    EXPECT_EQ(GetBValue(0x030201), 3);

    QImage image = Surface(3, 1);
    CDC dc(&image);
    EXPECT_TRUE(dc.SetPixelV(1, 0, RGB(1, 2, 3)));
    EXPECT_EQ(image.pixel(1, 0), 0xFF010203u);
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(1, 2, 3));
    EXPECT_TRUE(SetPixelV(&dc, 2, 0, RGB(255, 0, 0)));
    EXPECT_EQ(QColor(image.pixel(2, 0)), QColor(Qt::red));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);

    // A surface in another pixel format is taken over as 32-bit pixels.
    QImage packed(2, 2, QImage::Format_RGB888);
    packed.fill(Qt::black);
    CDC packedDc(&packed);
    EXPECT_TRUE(packedDc.SetPixelV(0, 1, RGB(10, 20, 30)));
    // The caller's own image is converted, not a copy, so its format has changed once the DC has
    // drawn. The bytes 0A, 14 and 1E below are 10, 20 and 30.
    EXPECT_EQ(packed.format(), QImage::Format_RGB32);
    EXPECT_EQ(packed.pixel(0, 1), 0xFF0A141Eu);
}

TEST(Gdi, LineToDrawsUpToButNotIncludingItsEndPointInEveryDirection)
{
    struct Case
    {
        const char* pszName;
        POINT from;
        POINT to;
        Pixels expected;
    };
    // In the shallow line y rises by half a pixel per step: step 1 is at 0.5 and stays on row 0,
    // step 3 is at 1.5 and stays on row 1. Drawn from the other end the halves fall back towards
    // row 2 instead, so the two directions paint different pixels and a line cannot be drawn by
    // swapping its ends.
    const Case cases[] = {
        {"right", {1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {"left", {4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
        {"down", {1, 1}, {1, 4}, {{1, 1}, {1, 2}, {1, 3}}},
        {"up", {1, 4}, {1, 1}, {{1, 4}, {1, 3}, {1, 2}}},
        {"down right", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
        {"up left", {4, 4}, {1, 1}, {{4, 4}, {3, 3}, {2, 2}}},
        {"up right", {1, 4}, {4, 1}, {{1, 4}, {2, 3}, {3, 2}}},
        {"down left", {4, 1}, {1, 4}, {{4, 1}, {3, 2}, {2, 3}}},
        // Half-way points round back towards the start.
        {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow reversed", {4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
        {"steep", {0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},
        {"steep up left", {2, 5}, {1, 2}, {{2, 5}, {2, 4}, {1, 3}}},
        {"one pixel", {3, 3}, {4, 3}, {{3, 3}}},
        {"no length", {3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        QImage image = Surface(8, 8);
        EXPECT_EQ(DrawLine(image, c.from, c.to), c.expected);
    }
}

TEST(Gdi, LinesInAllOctantsTakeOnePixelPerStepAndStayOnTheLine)
{
    const int nCentre = 10;
    const int nRadius = 7;
    // The ring with its larger distance equal to 7 has 15 * 15 - 13 * 13 = 56 end points, so 56
    // lines cover all octants, the axes and the diagonals.
    for (int dx = -nRadius; dx <= nRadius; ++dx) {
        for (int dy = -nRadius; dy <= nRadius; ++dy) {
            if (std::max(std::abs(dx), std::abs(dy)) != nRadius)
                continue; // end points on the square ring around the centre
            SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
            // The ring spans 3 to 17 on a surface of 21, so no pixel is lost at an edge and a
            // stray one beyond the end would still be counted.
            QImage image = Surface(21, 21);
            const Pixels pixels = DrawLine(image, {nCentre, nCentre}, {nCentre + dx, nCentre + dy});
            EXPECT_EQ(pixels.size(), static_cast<size_t>(nRadius));
            EXPECT_TRUE(pixels.count({nCentre, nCentre}));
            EXPECT_FALSE(pixels.count({nCentre + dx, nCentre + dy}));
            const bool bXMajor = std::abs(dx) >= std::abs(dy);
            std::set<int> majors;
            for (const auto& [x, y] : pixels) {
                const double dMajor = bXMajor ? x - nCentre : y - nCentre;
                const double dMinor = bXMajor ? y - nCentre : x - nCentre;
                // The divisor is the larger distance, 7 or -7, so it is never zero. With an odd
                // length no step falls exactly on a half, so the direction of rounding does not
                // matter in this test.
                const double dIdeal = dMajor * (bXMajor ? dy : dx) / (bXMajor ? dx : dy);
                EXPECT_LE(std::abs(dMinor - dIdeal), 0.5) << x << "," << y;
                majors.insert(bXMajor ? x : y);
            }
            // Seven pixels with seven different major coordinates mean that no step was skipped or
            // drawn twice.
            EXPECT_EQ(majors.size(), pixels.size()) << "one pixel per step";
        }
    }
}

// Step i of a line n steps long along its major axis lies round(i * minor / n) off it along the
// minor axis, a half rounding back towards the start: also for long lines at awkward slopes,
// entered and left by the clip rectangle far from their ends.
TEST(Gdi, LongSlantedLinesKeepTheRoundedOffsetOfEveryStep)
{
    constexpr int W = 64;
    constexpr int H = 48;
    // The clip lies inside the surface on all four sides, so a pixel drawn just outside it shows
    // up instead of being cut off by the surface.
    const RECT rcClip = {5, 4, 59, 41};
    struct SCase
    {
        POINT from;
        POINT to;
    };
    const SCase cases[] = {
        {{-700, -901}, {763, 989}}, {{1000, 3}, {-999, 40}}, {{30, 2000}, {33, -2001}},
        {{-5000, 47}, {5003, 0}},   {{9, -333}, {50, 334}},  {{2, 1}, {61, 46}},
        {{63, 0}, {0, 47}},         {{-80, 20}, {120, 21}},  {{31, -100}, {32, 140}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
        const int64_t dx = c.to.x - c.from.x;
        const int64_t dy = c.to.y - c.from.y;
        const bool bXMajor = std::llabs(dx) >= std::llabs(dy);
        const int64_t nMajor = bXMajor ? std::llabs(dx) : std::llabs(dy);
        const int64_t nMinor = bXMajor ? std::llabs(dy) : std::llabs(dx);
        const int64_t sMajor = (bXMajor ? dx : dy) > 0 ? 1 : -1;
        // A minor distance of zero may take either sign, as its offset stays 0. The major distance
        // is not zero in any case here, which the division below relies on.
        const int64_t sMinor = (bXMajor ? dy : dx) >= 0 ? 1 : -1;
        Pixels expected;
        for (int64_t i = 0; i < nMajor; ++i) {
            // Integer rounding with halves going down. For n = 4 and minor = 2, step 1 gives (4 +
            // 3) / 8 = 0 for 0.5, step 2 gives (8 + 3) / 8 = 1, and step 3 gives (12 + 3) / 8 = 1
            // for 1.5.
            const int64_t nOffset = (2 * i * nMinor + nMajor - 1) / (2 * nMajor);
            const int64_t x = bXMajor ? c.from.x + sMajor * i : c.from.x + sMinor * nOffset;
            const int64_t y = bXMajor ? c.from.y + sMinor * nOffset : c.from.y + sMajor * i;
            if (x >= rcClip.left && x < rcClip.right && y >= rcClip.top && y < rcClip.bottom)
                expected.insert({static_cast<int>(x), static_cast<int>(y)});
        }
        // A line that misses the clip would compare two empty sets and prove nothing.
        ASSERT_FALSE(expected.empty());
        QImage image = Surface(W, H);
        EXPECT_EQ(DrawLine(image, c.from, c.to, &rcClip), expected);
    }
}

TEST(Gdi, ClippingKeepsExactlyThePixelsInsideTheClipRectangle)
{
    const RECT rcClip = {2, 3, 7, 8};
    struct Case
    {
        POINT from;
        POINT to;
    };
    const Case cases[] = {{{0, 0}, {9, 9}},    {{9, 1}, {0, 8}}, {{4, 9}, {5, 0}},
                          {{-50, 5}, {60, 5}}, {{0, 3}, {9, 3}}, {{6, -40}, {6, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
        // The same line is drawn unclipped and filtered afterwards. Equality means that clipping
        // only drops pixels: a line started afresh at the edge of the clip would round differently
        // and shift the ones that remain.
        QImage whole = Surface(10, 10);
        Pixels expected;
        for (const auto& p : DrawLine(whole, c.from, c.to))
            if (p.first >= rcClip.left && p.first < rcClip.right && p.second >= rcClip.top &&
                p.second < rcClip.bottom)
                expected.insert(p);
        QImage clipped = Surface(10, 10);
        EXPECT_EQ(DrawLine(clipped, c.from, c.to, &rcClip), expected);
    }

    // Coordinates beyond GDI's range are refused and draw nothing.
    QImage image = Surface(4, 4);
    CDC dc(&image);
    dc.MoveTo(0, 0);
    EXPECT_FALSE(dc.LineTo(1 << 28, 2));
    EXPECT_TRUE(Painted(image).empty());
}

TEST(Gdi, ClipRectanglesOnlyNarrowAndLimitEveryDrawingCall)
{
    QImage image = Surface(10, 10);
    CDC dc(&image);
    // The two rectangles meet in columns 3 to 5 and rows 1 to 3, so the box is (3, 1, 6, 4) and
    // the fill below may paint nine pixels.
    EXPECT_EQ(dc.IntersectClipRect(1, 1, 6, 6), SIMPLEREGION);
    EXPECT_EQ(dc.IntersectClipRect(3, 0, 10, 4), SIMPLEREGION);
    CRect rcBox;
    EXPECT_EQ(dc.GetClipBox(rcBox), SIMPLEREGION);
    EXPECT_EQ(rcBox.left, 3);
    EXPECT_EQ(rcBox.top, 1);
    EXPECT_EQ(rcBox.right, 6);
    EXPECT_EQ(rcBox.bottom, 4);

    dc.FillSolidRect(0, 0, 10, 10, INK);
    Pixels expected;
    for (int y = 1; y < 4; ++y)
        for (int x = 3; x < 6; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Painted(image), expected);
    EXPECT_FALSE(dc.SetPixelV(2, 2, INK));
    EXPECT_FALSE(dc.SetPixelV(6, 2, INK));
    // Outside the clip a read is refused as well, although the surface does have a pixel there.
    EXPECT_EQ(dc.GetPixel(2, 2), CLR_INVALID);

    // The clip ends before row 4, so a rectangle starting at row 5 leaves nothing.
    EXPECT_EQ(dc.IntersectClipRect(0, 5, 10, 10), NULLREGION);
    QImage other = Surface(10, 10);
    CDC emptyDc(&other);
    emptyDc.IntersectClipRect(0, 0, 5, 5);
    // The two rectangles touch only at (5, 5), which the first excludes, so the clip is empty. If
    // the second call replaced the clip instead of narrowing it, the fill would paint the lower
    // right quarter.
    emptyDc.IntersectClipRect(5, 5, 10, 10);
    emptyDc.FillSolidRect(0, 0, 10, 10, INK);
    emptyDc.MoveTo(0, 0);
    emptyDc.LineTo(9, 9);
    EXPECT_FALSE(emptyDc.SetPixelV(5, 5, INK));
    EXPECT_TRUE(Painted(other).empty());
}

TEST(Gdi, FillSolidRectAndSetPixelVStayInsideTheSurface)
{
    QImage image = Surface(6, 4);
    CDC dc(&image);
    dc.FillSolidRect(2, 1, 3, 2, INK);
    EXPECT_EQ(Painted(image), (Pixels{{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}));

    // Cut to the 6 by 4 surface, this leaves columns 4 and 5 of rows 2 and 3.
    const CRect rcOver(4, 2, 100, 100);
    dc.FillSolidRect(rcOver, RGB(0, 0, 0));
    EXPECT_EQ(Painted(image).size(), 6u + 3u); // (4,2) repainted; (5,2), (4,3), (5,3) added
    dc.FillSolidRect(1, 0, -2, 3, INK);        // negative width: nothing
    dc.FillSolidRect(0, 0, 0, 3, INK);
    EXPECT_EQ(Painted(image).size(), 9u);

    // One step beyond each of the four sides, the nearest coordinates that must fail.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{6, 0}, std::pair{0, -1}, std::pair{0, 4}})
        EXPECT_FALSE(dc.SetPixelV(x, y, INK));
    EXPECT_EQ(Painted(image).size(), 9u);

    // A DC with no surface draws nothing and fails quietly.
    CDC memoryDc;
    // Without a surface SetPixelV reports failure, while LineTo still reports success.
    EXPECT_FALSE(memoryDc.SetPixelV(0, 0, INK));
    memoryDc.FillSolidRect(0, 0, 5, 5, INK);
    EXPECT_TRUE(memoryDc.LineTo(5, 5));
}

TEST(Gdi, ScrollDCMovesThePixelsInsideTheRectangleAndLeavesTheUncoveredStrip)
{
    // The rectangle keeps a margin on every side of the 12 by 10 surface, so pixels pushed past
    // its edges are noticed.
    const CRect rc(2, 1, 10, 9);
    struct Case
    {
        int dx;
        int dy;
        RECT rcUncovered;
    };
    // The last field is the bounding box of what no source pixel reaches. Three columns to the
    // left uncover columns 7 to 9. A diagonal scroll uncovers an L shape, whose box is the whole
    // rectangle.
    const Case cases[] = {
        {0, -1, {2, 8, 10, 9}}, // up one row, as the sonogram scrolls
        {0, 2, {2, 1, 10, 3}},  // down two rows, as the bonfire scrolls
        {1, 0, {2, 1, 3, 9}},   {-3, 0, {7, 1, 10, 9}},
        {2, -1, {2, 1, 10, 9}}, {0, 8, {2, 1, 10, 9}}, // everything moves out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        QImage image = PatternSurface(12, 10);
        CDC dc(&image);
        dc.IntersectClipRect(0, 0, 12, 10);
        // Starts with values no case expects, so a rectangle that was never written fails the
        // test.
        CRect rcUpdate(-1, -1, -1, -1);
        EXPECT_TRUE(ScrollDC(&dc, c.dx, c.dy, &rc, &rc, nullptr, rcUpdate));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int xs = x - c.dx;
                const int ys = y - c.dy;
                // A pixel changes only if both it and its source lie in the rectangle. Elsewhere,
                // the uncovered strip included, the old pixel stays: scrolling does not clear what
                // it uncovers.
                const bool bMoved = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom &&
                                    xs >= rc.left && xs < rc.right && ys >= rc.top &&
                                    ys < rc.bottom;
                ASSERT_EQ(dc.GetPixel(x, y), bMoved ? Pattern(xs, ys) : Pattern(x, y))
                    << x << "," << y;
            }
        }
        EXPECT_EQ(rcUpdate.left, c.rcUncovered.left);
        EXPECT_EQ(rcUpdate.top, c.rcUncovered.top);
        EXPECT_EQ(rcUpdate.right, c.rcUncovered.right);
        EXPECT_EQ(rcUpdate.bottom, c.rcUncovered.bottom);
    }

    // One row by hand: A B C D scrolled right by one within the row gives A A B C.
    QImage row = Surface(4, 1);
    const COLORREF abcd[4] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
    CDC rowDc(&row);
    // Copying in place from left to right would read pixels already overwritten and give A A A A,
    // so this row shows whether overlapping moves run in the right order.
    for (int x = 0; x < 4; ++x)
        rowDc.SetPixelV(x, 0, abcd[x]);
    const CRect rcRow(0, 0, 4, 1);
    rowDc.ScrollDC(1, 0, rcRow, rcRow, nullptr, nullptr);
    EXPECT_EQ(rowDc.GetPixel(0, 0), abcd[0]);
    EXPECT_EQ(rowDc.GetPixel(1, 0), abcd[0]);
    EXPECT_EQ(rowDc.GetPixel(2, 0), abcd[1]);
    EXPECT_EQ(rowDc.GetPixel(3, 0), abcd[2]);
}

TEST(Gdi, ScrollDCChangesNothingOutsideTheDcClip)
{
    QImage image = PatternSurface(8, 8);
    CDC dc(&image);
    // Only rows 0 to 3 may change. Scrolled down by two, rows 2 and 3 take rows 0 and 1, which
    // themselves keep their pixels, and nothing is carried into row 4.
    dc.IntersectClipRect(0, 0, 8, 4);
    const CRect rcAll(0, 0, 8, 8);
    dc.ScrollDC(0, 2, rcAll, rcAll, nullptr, nullptr);
    // Reads the image itself, because GetPixel on the DC gives CLR_INVALID outside the clip.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(ColorRefFromPixel(image.pixel(x, y)),
                      y >= 2 && y < 4 ? Pattern(x, y - 2) : Pattern(x, y))
                << x << "," << y;
}

TEST(Gdi, SelectedPenIsTakenAsItWasAndTheOldOneComesBack)
{
    QImage image = Surface(6, 4);
    CDC dc(&image);
    dc.MoveTo(0, 0);
    dc.LineTo(2, 0);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0)) << "a new DC draws with a black pen";

    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOld = dc.SelectObject(&red);
    ASSERT_NE(pOld, nullptr);
    // The pen is deleted and made again while selected. The DC must go on drawing red, so it
    // cannot look at the pen object when it draws.
    red.DeleteObject();
    red.CreatePen(PS_SOLID, 1, RGB(0, 0, 255)); // changes nothing until selected again
    dc.MoveTo(0, 1);
    dc.LineTo(2, 1);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));
    // Selecting the same object again returns its own address as the old pen and takes over its
    // new colour.
    EXPECT_EQ(dc.SelectObject(&red), &red);
    dc.MoveTo(0, 2);
    dc.LineTo(2, 2);
    EXPECT_EQ(dc.GetPixel(1, 2), RGB(0, 0, 255));

    CPen none(PS_NULL, 1, RGB(0, 255, 0));
    CPen wide;
    // Only the refused width is tried, so this pen never comes into being and the selection after
    // it has nothing to select.
    EXPECT_FALSE(wide.CreatePen(PS_SOLID, 2, RGB(0, 255, 0)));
    EXPECT_EQ(dc.SelectObject(&wide), nullptr) << "a pen never made cannot be selected";
    // A null pen can be selected like another one, but its line leaves row 3 white.
    dc.SelectObject(&none);
    dc.MoveTo(0, 3);
    dc.LineTo(6, 3);
    EXPECT_EQ(dc.GetPixel(3, 3), WHITE);

    // The pointer from the first SelectObject stands for the DC's initial pen, so drawing is black
    // again.
    dc.SelectObject(pOld);
    dc.MoveTo(3, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(dc.GetPixel(4, 0), RGB(0, 0, 0));
}

TEST(Gdi, DeviceCapsGiveTheScreenSize)
{
    // The primary screen can only be asked for once there is an application object, so this comes
    // first.
    TestApplication(true);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    CDC memoryDc;
    EXPECT_TRUE(memoryDc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(memoryDc.GetDeviceCaps(HORZRES), screen.width());
    EXPECT_EQ(GetDeviceCaps(&memoryDc, VERTRES), screen.height());
    // An index the DC does not answer gives 0, not an error.
    EXPECT_EQ(memoryDc.GetDeviceCaps(12), 0);

    // The override is not tied to this DC, so it must be taken back with 0, 0 or later tests would
    // see the false size. The check after that shows that the real width returns.
    SetScreenSizeOverride(1024, 768);
    EXPECT_EQ(memoryDc.GetDeviceCaps(HORZRES), 1024);
    EXPECT_EQ(memoryDc.GetDeviceCaps(VERTRES), 768);
    SetScreenSizeOverride(0, 0);
    EXPECT_EQ(memoryDc.GetDeviceCaps(HORZRES), screen.width());
    EXPECT_TRUE(memoryDc.DeleteDC());
}

// What a DC records must let a window that shows the earlier picture show the new one: repeat
// the scrolls (each moving pixels within its area, the uncovered strip shown from the new
// picture), then show the recorded rectangles from the new picture. Pieces beyond those kept
// join the newest; more scrolls than are kept must be recorded as "everything".
TEST(GdiDamageTest, RepeatingTheRecordOnTheEarlierPictureGivesTheNewOne)
{
    struct SCase
    {
        const char* pszName;
        std::function<void(CDC&)> fnDraw;
        bool bAll;
    };
    const CRect rcAll(0, 0, 24, 16);
    const CRect rcLeft(0, 0, 12, 16);
    const SCase cases[] = {
        {"scroll up, new bottom row",
         [&](CDC& dc) {
             dc.ScrollDC(0, -1, &rcAll, &rcAll, nullptr, nullptr);
             for (int x = 0; x < 24; ++x)
                 dc.SetPixelV(x, 15, INK);
         },
         false},
        {"lines, then a scroll down that moves them",
         [&](CDC& dc) {
             // The scroll carries this line from row 0 to row 2. Rectangles are shown after all
             // scrolls, so the one recorded here has to cover the place the pixels moved to, not
             // the place where they were drawn.
             dc.MoveTo(0, 0);
             dc.LineTo(24, 0);
             dc.MoveTo(3, 5);
             dc.LineTo(3, 1);
             dc.ScrollDC(0, 2, &rcAll, &rcAll, nullptr, nullptr);
             dc.MoveTo(5, 14);
             dc.LineTo(17, 9);
         },
         false},
        {"half scrolled outward twice with posts between",
         [&](CDC& dc) {
             // The second scroll takes the first ink column from 11 to 10 and a new one is drawn
             // at 11, so both must be right after the repeat.
             for (int k = 0; k < 2; ++k) {
                 dc.ScrollDC(-1, 0, &rcLeft, &rcLeft, nullptr, nullptr);
                 dc.MoveTo(11, 0);
                 dc.LineTo(11, 16);
             }
         },
         false},
        {"fill and a scroll whose clip is narrower than its area",
         [&](CDC& dc) {
             dc.FillSolidRect(0, 0, 24, 2, INK);
             // The area is the whole surface but the clip is its left half: there the filled rows
             // move down to rows 2 and 3, while in the right half they stay at the top. The
             // recorded scroll must not move the right half.
             dc.ScrollDC(0, 2, &rcAll, &rcLeft, nullptr, nullptr);
         },
         false},
        {"more separate pieces than are kept",
         [&](CDC& dc) {
             // The line at x = 0 has no length, so this gives 11 separate columns, and the loop
             // after it adds 8 single pixels.
             for (int x = 0; x < 24; x += 2) {
                 dc.MoveTo(x, 15);
                 dc.LineTo(x, 15 - x / 2);
             }
             for (int y = 0; y < 16; y += 2)
                 dc.SetPixelV(1, y, INK);
         },
         false},
        {"more scrolls than are kept",
         [&](CDC& dc) {
             // The bound is inclusive, so this makes one scroll more than the record holds.
             for (int n = 0; n <= CDrawDamage::MAX_SCROLLS; ++n)
                 dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QImage before = PatternSurface(24, 16);
        QImage after = before;
        CDrawDamage damage;
        {
            CDC dc(&after);
            CPen pen(PS_SOLID, 1, INK);
            dc.SelectObject(&pen);
            // Attached before any drawing, since what is drawn without a record cannot be repeated
            // from it.
            dc.SetDamage(&damage);
            c.fnDraw(dc);
        }
        ASSERT_EQ(damage.IsAll(), c.bAll);
        if (c.bAll)
            continue;
        QImage shown = before;
        for (int n = 0; n < damage.ScrollCount(); ++n) {
            const CDrawDamage::SScroll& s = damage.Scroll(n);
            // Each scroll reads from a copy of the picture before it. Reading from the picture
            // being written would pick up pixels already moved wherever source and target overlap.
            const QImage moved = shown;
            for (int y = s.top; y < s.bottom; ++y) {
                for (int x = s.left; x < s.right; ++x) {
                    const int xFrom = x - s.dx;
                    const int yFrom = y - s.dy;
                    // Where the source lies outside the area, the pixel comes from the final
                    // picture. A later scroll may move it on from there, so whatever that leaves
                    // wrong has to be covered by a recorded rectangle.
                    const bool bCovered =
                        xFrom >= s.left && xFrom < s.right && yFrom >= s.top && yFrom < s.bottom;
                    shown.setPixel(x, y, bCovered ? moved.pixel(xFrom, yFrom) : after.pixel(x, y));
                }
            }
        }
        // The rectangles come last because they are given in the coordinates of the final picture.
        // Their four values are left, top, right and bottom, the last two excluded.
        for (int n = 0; n < damage.RectCount(); ++n) {
            const int* r = damage.Rect(n);
            for (int y = r[1]; y < r[3]; ++y)
                for (int x = r[0]; x < r[2]; ++x)
                    shown.setPixel(x, y, after.pixel(x, y));
        }
        EXPECT_EQ(shown, after);
        // Guards against a case that draws nothing, which would pass the comparison above with an
        // empty record.
        EXPECT_NE(before, after);
    }
}

} // namespace

// Neighbouring columns drawn upward in one call must leave the surface, the record of what
// changed and the current position exactly as the same vertical lines drawn one by one, with a
// pen of each column's colour: clipped by the surface and the clip rectangle, at any row of a
// ring, and for heights the lines would refuse or draw downward.
TEST(Gdi, ColumnsDrawnUpwardAreTheLinesDrawnOneByOne)
{
    constexpr int W = 14;
    constexpr int H = 10;
    struct SCase
    {
        const char* pszName;
        int xFirst;
        int nStep;
        int yBase;
        std::vector<int> heights;
        RECT rcClip; // left > right: no clip
    };
    const RECT noClip = {1, 0, 0, 0};
    // A height h paints h pixels from the baseline up, as the end point is excluded: from row 7 a
    // height of 8 just reaches row 0, and 9 and 30 go beyond it. The case across both edges covers
    // columns -2 to 14 of a surface with columns 0 to 13.
    const SCase cases[] = {
        {"leftward, heights 0 to beyond the top", 9, -1, 7, {0, 1, 2, 5, 8, 9, 30}, noClip},
        {"rightward from the left edge", 0, 1, 9, {3, 10, 1, 4}, noClip},
        {"across both side edges",
         -2,
         1,
         5,
         {2, 2, 6, 1, 3, 3, 3, 4, 1, 7, 2, 2, 9, 4, 5, 6, 1},
         noClip},
        {"a baseline below the surface", 12, -1, H + 3, {1, 4, 6, 13, 20}, noClip},
        {"a baseline above the surface", 2, 1, -1, {1, 5}, noClip},
        {"inside a clip rectangle", 1, 1, 8, {8, 7, 6, 5, 4, 3, 2, 1, 9, 9}, {3, 2, 8, 6}},
        {"a downward column among the others", 4, 1, 3, {2, -4, 1}, noClip},
        {"a column the lines refuse", 6, -1, 6, {1, (1 << 28), 2}, noClip},
    };
    for (const SCase& c : cases) {
        // The second value scrolls the ring by three rows before drawing, so that columns are also
        // checked when the surface does not begin at its first stored row.
        for (const int nTurn : {0, 3}) {
            SCOPED_TRACE(testing::Message() << c.pszName << ", ring turned by " << nTurn);
            const int nColumns = static_cast<int>(c.heights.size());
            std::vector<COLORREF> colours;
            // Red wraps from the 14th column on, but blue counts the columns, so each has a colour
            // of its own and swapped columns are noticed.
            for (int k = 0; k < nColumns; ++k)
                colours.push_back(RGB(static_cast<BYTE>(20 * k + 5), 40, static_cast<BYTE>(k)));

            struct SResult
            {
                QImage image;
                CDrawDamage damage;
                CPoint ptEnd;
            };
            const auto draw = [&](bool bAsColumns) {
                SResult result;
                CRingSurface ring;
                ring.Reset(PatternSurface(W, H));
                CDC dc(&ring);
                const CRect rcAll(0, 0, W, H);
                // Done before the clip and the record are set: a clip would let only part of the
                // surface turn, and a record would hold this scroll as well as the drawing under
                // test.
                dc.ScrollDC(0, nTurn, &rcAll, &rcAll, nullptr, nullptr);
                if (c.rcClip.left <= c.rcClip.right)
                    dc.IntersectClipRect(&c.rcClip);
                dc.SetDamage(&result.damage);
                if (bAsColumns) {
                    dc.DrawColumnsUp(c.xFirst, c.nStep, nColumns, c.yBase, c.heights.data(),
                                     colours.data());
                } else {
                    for (int k = 0; k < nColumns; ++k) {
                        CPen pen(PS_SOLID, 1, colours[k]);
                        CPen* pOld = dc.SelectObject(&pen);
                        dc.MoveTo(c.xFirst + c.nStep * k, c.yBase);
                        dc.LineTo(c.xFirst + c.nStep * k, c.yBase - c.heights[k]);
                        // The old pen goes back before this one is destroyed at the end of the
                        // loop body.
                        dc.SelectObject(pOld);
                    }
                }
                result.ptEnd = dc.MoveTo(0, 0);
                // The record lives in the result being returned, so the DC lets go of it first.
                dc.SetDamage(nullptr);
                // The turned ring has to be put in order before its image is taken, or the
                // pictures could not be compared row by row.
                ring.Straighten();
                result.image = ring.Image();
                return result;
            };
            const SResult lines = draw(false);
            const SResult columns = draw(true);
            EXPECT_EQ(columns.image, lines.image);
            EXPECT_TRUE(columns.ptEnd == lines.ptEnd);
            // Stops here on a mismatch, since the loop below uses one count to index both records.
            ASSERT_EQ(columns.damage.RectCount(), lines.damage.RectCount());
            for (int n = 0; n < lines.damage.RectCount(); ++n)
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(columns.damage.Rect(n)[i], lines.damage.Rect(n)[i]);
        }
    }
}
