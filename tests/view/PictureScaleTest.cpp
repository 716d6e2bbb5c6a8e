// The full-screen picture's size and scale for a screen: at most 1152 pixels wide, the screen's
// aspect ratio, a whole-number factor where the smallest one that fits divides both sides.
#include "platform/PictureScale.h"
#include "view/VirelmoView.h"

#include <gtest/gtest.h>

namespace {

TEST(FullScreenPictureScale, ChoosesTheSizeAndTheScaleForEachScreen)
{
    struct Case
    {
        QSize szScreen;
        QSize szPicture;
        int nFactor; // 0: smooth
    };
    const Case cases[] = {
        // Screens no wider than the modes draw: drawn on as they are.
        {QSize(1024, 768), QSize(1024, 768), 1},
        {QSize(1152, 864), QSize(1152, 864), 1},
        {QSize(800, 600), QSize(800, 600), 1},
        // Halved exactly.
        {QSize(1366, 768), QSize(683, 384), 2},
        {QSize(1920, 1080), QSize(960, 540), 2},
        {QSize(2304, 1200), QSize(1152, 600), 2},
        {QSize(1280, 1024), QSize(640, 512), 2},
        {QSize(1920, 1200), QSize(960, 600), 2},
        // Larger whole factors.
        {QSize(2400, 1350), QSize(800, 450), 3},
        {QSize(3840, 2160), QSize(960, 540), 4},
        // The smallest factor that fits does not divide a side: 1152 wide, scaled smoothly.
        {QSize(2560, 1440), QSize(1152, 648), 0},
        {QSize(1366, 767), QSize(1152, 647), 0},
        {QSize(1153, 700), QSize(1152, 699), 0},
    };
    for (const Case& c : cases) {
        const SPictureScale scale = FullScreenPictureScale(c.szScreen, MAX_DRAW_WIDTH);
        EXPECT_EQ(scale.szPicture, c.szPicture) << c.szScreen.width() << "x" << c.szScreen.height();
        EXPECT_EQ(scale.nFactor, c.nFactor) << c.szScreen.width() << "x" << c.szScreen.height();
        EXPECT_LE(scale.szPicture.width(), MAX_DRAW_WIDTH);
    }
}

TEST(FullScreenPictureScale, ADegenerateScreenStillGivesAPicture)
{
    EXPECT_EQ(FullScreenPictureScale(QSize(0, 0), MAX_DRAW_WIDTH).szPicture, QSize(1, 1));
    const SPictureScale thin = FullScreenPictureScale(QSize(5000, 1), MAX_DRAW_WIDTH);
    EXPECT_EQ(thin.szPicture, QSize(1152, 1));
    EXPECT_EQ(thin.nFactor, 0);
}

} // namespace
