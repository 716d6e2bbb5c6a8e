/*
 * Picture checks that report through GoogleTest. The golden is loaded from the source tree,
 * brought to a 32-bit format and required to have the drawn picture's size before the pixels are
 * counted, because the count walks the first picture's bounds and reads the second at the same
 * coordinates. Only a mismatch leaves a temporary picture behind.
 */
#include "GoldenPicture.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

int CountDifferingPixels(const QImage& a, const QImage& b, QPoint* pptFirst)
{
    int nDiffering = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The mask drops the alpha byte, so 0xFF102030 and 0x00102030 count as equal.
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                if (nDiffering++ == 0 && pptFirst)
                    *pptFirst = QPoint(x, y);
            }
        }
    }
    return nDiffering;
}

void ExpectMatchesGolden(const QImage& image, const std::string& name)
{
    const std::string path =
        std::string(VIRELMO_SOURCE_DIR) + "/tests/view/golden/" + name + ".png";
    if (std::getenv("VIRELMO_UPDATE_GOLDEN")) {
        // A failed ASSERT returns from this function only, so the calling test runs on.
        ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path)))
            << "cannot write " << path;
        return;
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << "missing golden " << path
                                  << " (run with VIRELMO_UPDATE_GOLDEN=1 to write it)";
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), image.size()) << name;
    QPoint ptFirst;
    const int nDiffering = CountDifferingPixels(image, golden, &ptFirst);
    if (nDiffering > 0) {
        const std::string actual = TempPath("-" + name + ".png");
        image.save(QString::fromStdString(actual));
        ADD_FAILURE() << name << ": " << nDiffering << " pixels differ, the first at ("
                      << ptFirst.x() << ", " << ptFirst.y() << "); the picture drawn is in "
                      << actual;
    }
}
