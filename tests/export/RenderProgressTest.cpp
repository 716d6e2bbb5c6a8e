// The render's progress and closing lines.
#include "export/RenderProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderProgressTest, TheLinesSayHowFarHowFastAndHowLongToGo)
{
    struct SCase
    {
        double dDone;
        double dTotal;
        double dElapsed;
        const char* pszLine;
    };
    const SCase cases[] = {
        {63.0, 150.0, 5.0, "video: 42% (1:03 of 2:30), 12.6 x real time, 0:07 left"},
        {0.0, 150.0, 0.0, "video: 0% (0:00 of 2:30), 0.0 x real time, ? left"},
        // A length from the headers a little short of the sound.
        {151.0, 150.0, 10.0, "video: 100% (2:31 of 2:31), 15.1 x real time, 0:00 left"},
        {3725.0, 7200.0, 100.0, "video: 51% (1:02:05 of 2:00:00), 37.3 x real time, 1:34 left"},
        // No length known.
        {30.0, 0.0, 2.0, "video: 0:30 rendered, 15.0 x real time"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(RenderProgressText(c.dDone, c.dTotal, c.dElapsed).toStdString(), c.pszLine);
    EXPECT_EQ(RenderDoneText(QStringLiteral("/tmp/a.mkv"), 300.0, 12.34, 9001).toStdString(),
              "video: wrote /tmp/a.mkv, 5:00 in 12.3 s (24.3 x real time), 9001 frames");
}

} // namespace
