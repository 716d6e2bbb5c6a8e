// A picture kept as a ring of rows, each half's columns a ring as well, must look exactly like a
// plain one after any series of drawing calls: the same pixels when its rows and columns are put
// in order, when it is drawn piece by piece and when a DC reads them back, wherever its first row
// and its halves' first columns happen to be.
#include "platform/RingSurface.h"
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int WIDTH = 20;
constexpr int HEIGHT = 12;
constexpr COLORREF INK = RGB(200, 30, 60);

// A unique colour per pixel, so that a pixel in the wrong place shows.
QImage PatternImage()
{
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            image.setPixel(x, y,
                           PixelFromColorRef(RGB(static_cast<BYTE>(12 * x + 3),
                                                 static_cast<BYTE>(20 * y + 7), 77)));
    return image;
}

// The pattern in an image laid out as the view's picture is (rows spaced apart beyond their
// pixels).
QImage PaddedPatternImage()
{
    QImage image = NewPictureImage(QSize(WIDTH, HEIGHT));
    const QImage pattern = PatternImage();
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            image.setPixel(x, y, pattern.pixel(x, y));
    return image;
}

// Runs fnDraw on a DC of the surface with an ink pen selected.
template <typename Surface> void DrawOn(Surface* pSurface, const std::function<void(CDC&)>& fnDraw)
{
    CDC dc(pSurface);
    CPen pen(PS_SOLID, 1, INK);
    dc.SelectObject(&pen);
    fnDraw(dc);
}

// The ring drawn through a painter, in the given pieces, onto a blank image.
QImage DrawnInPieces(const CRingSurface& ring, const std::vector<QRect>& pieces)
{
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    image.fill(0);
    QPainter painter(&image);
    for (const QRect& rc : pieces)
        ring.Draw(painter, rc.topLeft(), rc);
    return image;
}

TEST(RingSurfaceTest, EveryDrawingCallGivesThePixelsOfAPlainSurface)
{
    const CRect rcAll(0, 0, WIDTH, HEIGHT);
    const CRect rcLeft(0, 0, WIDTH / 2, HEIGHT);
    const CRect rcRight(WIDTH / 2, 0, WIDTH, HEIGHT);
    const CRect rcTopLeft(0, 0, 9, 7);
    struct SCase
    {
        const char* pszName;
        std::function<void(CDC&)> fnDraw;
    };
    const SCase cases[] = {
        {"a row down and a line over the top row",
         [&](CDC& dc) {
             dc.MoveTo(0, 0);
             dc.LineTo(WIDTH, 0);
             dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
         }},
        {"two rows down, the uncovered rows keeping theirs",
         [&](CDC& dc) { dc.ScrollDC(0, 2, &rcAll, &rcAll, nullptr, nullptr); }},
        {"a row up and pixels on the bottom row",
         [&](CDC& dc) {
             dc.ScrollDC(0, -1, &rcAll, &rcAll, nullptr, nullptr);
             for (int x = 0; x < WIDTH; x += 3)
                 dc.SetPixelV(x, HEIGHT - 1, RGB(0, static_cast<BYTE>(x), 200));
         }},
        {"columns up and down across the whole height and beyond",
         [&](CDC& dc) {
             for (int x = 0; x < WIDTH; x += 2) {
                 dc.MoveTo(x, HEIGHT + 3);
                 dc.LineTo(x, x - 4);
                 dc.MoveTo(x + 1, -2);
                 dc.LineTo(x + 1, x / 2 + 1);
             }
         }},
        {"slanted lines and a fill across the middle",
         [&](CDC& dc) {
             dc.MoveTo(2, HEIGHT - 1);
             dc.LineTo(15, 0);
             dc.MoveTo(WIDTH - 1, 1);
             dc.LineTo(0, HEIGHT - 2);
             dc.FillSolidRect(4, 3, 9, 6, RGB(1, 2, 3));
         }},
        {"half the height down, and more than half up",
         [&](CDC& dc) {
             dc.ScrollDC(0, HEIGHT / 2, &rcAll, &rcAll, nullptr, nullptr);
             dc.SetPixelV(5, 5, INK);
             dc.ScrollDC(0, -(HEIGHT / 2 + 1), &rcAll, &rcAll, nullptr, nullptr);
         }},
        {"the whole height and more",
         [&](CDC& dc) {
             dc.ScrollDC(0, HEIGHT, &rcAll, &rcAll, nullptr, nullptr);
             dc.ScrollDC(0, -HEIGHT - 4, &rcAll, &rcAll, nullptr, nullptr);
         }},
        {"part of the picture, sideways and down",
         [&](CDC& dc) {
             dc.ScrollDC(-1, 0, &rcLeft, &rcLeft, nullptr, nullptr);
             dc.ScrollDC(0, 2, &rcTopLeft, &rcTopLeft, nullptr, nullptr);
             dc.ScrollDC(3, -1, &rcAll, &rcAll, nullptr, nullptr);
         }},
        {"a scroll limited by the clip rectangle",
         [&](CDC& dc) {
             dc.IntersectClipRect(0, 0, WIDTH - 2, HEIGHT);
             dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
             dc.MoveTo(WIDTH - 3, 0);
             dc.LineTo(WIDTH - 3, HEIGHT);
         }},
        {"the halves pushed outward step by step, a post at the centre after each",
         [&](CDC& dc) {
             for (int n = 0; n < 7; ++n) {
                 dc.ScrollDC(n % 2 + 1, 0, &rcRight, &rcRight, nullptr, nullptr);
                 dc.ScrollDC(-(n % 2 + 1), 0, &rcLeft, &rcLeft, nullptr, nullptr);
                 const CRect rcCentre(WIDTH / 2, 0, WIDTH / 2 + 2, HEIGHT);
                 dc.ScrollDC(1, 0, &rcCentre, &rcCentre, nullptr, nullptr);
                 dc.MoveTo(WIDTH / 2 - 1, 0);
                 dc.LineTo(WIDTH / 2 - 1, HEIGHT - n);
                 dc.SetPixelV(WIDTH / 2 + n % 2, n, RGB(9, static_cast<BYTE>(n), 90));
             }
         }},
        {"the halves pulled inward, and each by more than half its width",
         [&](CDC& dc) {
             dc.ScrollDC(3, 0, &rcLeft, &rcLeft, nullptr, nullptr);
             dc.ScrollDC(-4, 0, &rcRight, &rcRight, nullptr, nullptr);
             dc.ScrollDC(-(WIDTH / 2 - 2), 0, &rcLeft, &rcLeft, nullptr, nullptr);
             dc.ScrollDC(WIDTH / 2 - 3, 0, &rcRight, &rcRight, nullptr, nullptr);
         }},
        {"a half moved within a clip rectangle, and rows across both halves",
         [&](CDC& dc) {
             const CRect rcClip(0, 1, WIDTH, HEIGHT);
             dc.ScrollDC(2, 0, &rcRight, &rcClip, nullptr, nullptr);
             dc.ScrollDC(0, 3, &rcTopLeft, &rcAll, nullptr, nullptr);
             dc.FillSolidRect(WIDTH / 2 - 3, 2, 7, 3, RGB(4, 5, 6));
             dc.MoveTo(WIDTH - 1, 8);
             dc.LineTo(-1, 8);
         }},
        {"many single rows one way, then the other",
         [&](CDC& dc) {
             for (int n = 0; n < 5; ++n) {
                 dc.ScrollDC(0, 1, &rcAll, &rcAll, nullptr, nullptr);
                 dc.SetPixelV(n, 0, INK);
             }
             for (int n = 0; n < 8; ++n) {
                 dc.ScrollDC(0, -1, &rcAll, &rcAll, nullptr, nullptr);
                 dc.SetPixelV(n, HEIGHT - 1, INK);
             }
         }},
    };
    // Before each case the picture moves by this many rows, and its halves sideways by so many
    // columns (twice), so that the ring's first row and the halves' first columns start in
    // different places (and at 0). The ring's rows lie as in a plain image or spaced apart.
    struct STurn
    {
        int nRows;
        int nLeftColumns;
        int nRightColumns;
    };
    for (const bool bPadded : {false, true})
        for (const STurn t : {STurn{0, 0, 0}, STurn{1, 0, 0}, STurn{-3, 0, 0}, STurn{5, 0, 0},
                              STurn{0, -2, 3}, STurn{4, 5, -1}}) {
            for (const SCase& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.pszName << ", turned by " << t.nRows << " rows, "
                             << t.nLeftColumns << " and " << t.nRightColumns << " columns"
                             << (bPadded ? ", rows spaced apart" : ""));
                QImage plain = PatternImage();
                CRingSurface ring;
                ring.Reset(bPadded ? PaddedPatternImage() : PatternImage());
                const auto turn = [&](CDC& dc) {
                    if (t.nRows != 0)
                        dc.ScrollDC(0, t.nRows, &rcAll, &rcAll, nullptr, nullptr);
                    for (int n = 0; n < 2; ++n) {
                        if (t.nLeftColumns != 0)
                            dc.ScrollDC(t.nLeftColumns, 0, &rcLeft, &rcLeft, nullptr, nullptr);
                        if (t.nRightColumns != 0)
                            dc.ScrollDC(t.nRightColumns, 0, &rcRight, &rcRight, nullptr, nullptr);
                    }
                };
                DrawOn(&plain, turn);
                DrawOn(&ring, turn);
                if (t.nRows != 0) {
                    EXPECT_NE(ring.FirstRow(), 0); // the ring turned rather than moving pixels
                }
                if (t.nLeftColumns != 0) {
                    EXPECT_FALSE(ring.Columns().IsStraight()); // so did the halves
                }
                DrawOn(&plain, c.fnDraw);
                DrawOn(&ring, c.fnDraw);

                // Read back through a DC, pixel by pixel.
                {
                    CDC dcPlain(&plain);
                    CDC dcRing(&ring);
                    for (int y = 0; y < HEIGHT; ++y)
                        for (int x = 0; x < WIDTH; ++x)
                            ASSERT_EQ(dcRing.GetPixel(x, y), dcPlain.GetPixel(x, y))
                                << x << "," << y;
                }
                // Drawn whole, and in pieces that cross the ring's end in different places.
                EXPECT_EQ(DrawnInPieces(ring, {QRect(0, 0, WIDTH, HEIGHT)}), plain);
                EXPECT_EQ(DrawnInPieces(ring, {QRect(0, 0, WIDTH, 5), QRect(0, 5, 7, HEIGHT - 5),
                                               QRect(7, 5, WIDTH - 7, HEIGHT - 5)}),
                          plain);
                // Copied in order, and put in order.
                QImage copy(WIDTH, HEIGHT, QImage::Format_RGB32);
                ring.CopyInOrder(&copy);
                EXPECT_EQ(copy, plain);
                ring.Straighten();
                EXPECT_EQ(ring.FirstRow(), 0);
                EXPECT_TRUE(ring.Columns().IsStraight());
                EXPECT_EQ(ring.Image(), plain);
            }
        }
}

// The view's picture: 32-bit rows, each starting on a cache line, spaced an odd number of lines
// apart so that a column spreads over every set of the cache; the block is freed with the last
// copy of the image.
TEST(RingSurfaceTest, APictureImageSpacesItsRowsAnOddNumberOfCacheLinesApart)
{
    for (const QSize& size : {QSize(1152, 600), QSize(1, 1), QSize(16, 3), QSize(17, 2)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QImage copy;
        {
            const QImage image = NewPictureImage(size);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), size);
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
            EXPECT_GE(image.bytesPerLine(), 4 * size.width());
            EXPECT_EQ(image.bytesPerLine() % 64, 0);
            EXPECT_EQ(image.bytesPerLine() / 64 % 2, 1);
            EXPECT_EQ(reinterpret_cast<quintptr>(image.constBits()) % 64, 0u);
            copy = image;
        }
        copy.fill(0x123456); // the block outlived the first image
        EXPECT_EQ(copy.pixel(size.width() - 1, size.height() - 1) & 0xFFFFFF, 0x123456u);
    }
    EXPECT_TRUE(NewPictureImage(QSize(0, 10)).isNull());
    EXPECT_TRUE(NewPictureImage(QSize(10, -1)).isNull());
}

TEST(RingSurfaceTest, ANewPictureStartsWithItsRowsInOrder)
{
    CRingSurface ring;
    EXPECT_TRUE(ring.IsNull());
    ring.Reset(PatternImage());
    DrawOn(&ring, [](CDC& dc) {
        const CRect rc(0, 0, WIDTH, HEIGHT);
        dc.ScrollDC(0, 3, &rc, &rc, nullptr, nullptr);
    });
    EXPECT_EQ(ring.FirstRow(), HEIGHT - 3);
    ring.Reset(PatternImage());
    EXPECT_EQ(ring.FirstRow(), 0);
    EXPECT_EQ(ring.Size(), QSize(WIDTH, HEIGHT));
    EXPECT_EQ(ring.Image(), PatternImage());
}

// Scaled by a whole number, each pixel of the picture becomes a square of the target, also across
// the ring's seam and for pieces; the copy in order is the picture whatever the first row.
TEST(RingSurfaceTest, DrawnScaledAndCopiedInOrderItIsThePicture)
{
    CRingSurface ring;
    ring.Reset(PatternImage());
    DrawOn(&ring, [](CDC& dc) {
        const CRect rc(0, 0, WIDTH, HEIGHT);
        dc.ScrollDC(0, 5, &rc, &rc, nullptr, nullptr); // the first row moves to 7
        const CRect rcRight(WIDTH / 2, 0, WIDTH, HEIGHT);
        dc.ScrollDC(3, 0, &rcRight, &rcRight, nullptr, nullptr); // the right half turns by 7
    });
    ASSERT_NE(ring.FirstRow(), 0);
    ASSERT_EQ(ring.Columns().nRightTurn, WIDTH / 2 - 3);
    // The picture: row y lies in the image's row (y + first row) modulo the height, and column
    // x of the right half in the half's column (x - the half's start + its turn) modulo its width.
    const auto imageColumn = [](int x) {
        return x < WIDTH / 2 ? x : WIDTH / 2 + (x - WIDTH / 2 + WIDTH / 2 - 3) % (WIDTH / 2);
    };
    QImage picture(WIDTH, HEIGHT, QImage::Format_RGB32);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            picture.setPixel(x, y,
                             ring.Image().pixel(imageColumn(x), (y + ring.FirstRow()) % HEIGHT));

    QImage copy(WIDTH, HEIGHT, QImage::Format_RGB32);
    ring.CopyInOrder(&copy);
    EXPECT_EQ(copy, picture);
    EXPECT_NE(ring.FirstRow(), 0); // the ring itself is left as it was
    // Also between images that space their rows differently, either way round.
    QImage spaced = NewPictureImage(QSize(WIDTH, HEIGHT));
    ring.CopyInOrder(&spaced);
    EXPECT_EQ(spaced, picture);
    CRingSurface spacedRing;
    spacedRing.Reset(PaddedPatternImage());
    DrawOn(&spacedRing, [](CDC& dc) {
        const CRect rc(0, 0, WIDTH, HEIGHT);
        dc.ScrollDC(0, 5, &rc, &rc, nullptr, nullptr);
        const CRect rcRight(WIDTH / 2, 0, WIDTH, HEIGHT);
        dc.ScrollDC(3, 0, &rcRight, &rcRight, nullptr, nullptr);
    });
    QImage copyOfSpaced(WIDTH, HEIGHT, QImage::Format_RGB32);
    spacedRing.CopyInOrder(&copyOfSpaced);
    EXPECT_EQ(copyOfSpaced, picture);

    for (int nFactor : {1, 2, 3}) {
        SCOPED_TRACE(nFactor);
        QImage scaled(WIDTH * nFactor, HEIGHT * nFactor, QImage::Format_RGB32);
        scaled.fill(0);
        {
            QPainter painter(&scaled);
            // The whole picture in pieces that meet the seam at different rows.
            for (const QRect& rc : {QRect(0, 0, 7, HEIGHT), QRect(7, 0, WIDTH - 7, 4),
                                    QRect(7, 4, WIDTH - 7, HEIGHT - 4)})
                ring.DrawScaled(painter, rc, nFactor, nFactor);
        }
        int nWrong = 0;
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                nWrong += scaled.pixel(x, y) != picture.pixel(x / nFactor, y / nFactor);
        EXPECT_EQ(nWrong, 0);
    }
}

} // namespace
