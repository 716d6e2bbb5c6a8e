// A periodic chore runs on its own timer while nothing else wakes the thread, and from the
// thread's other wakes once it is nearly due, its interval then starting again.
#include "PeriodicChore.h"
#include "WaveOutTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

namespace {

TEST(PeriodicChoreTest, RunsOnItsOwnTimerAndStopsWhenStopped)
{
    TestApplication();
    int nRuns = 0;
    CPeriodicChore chore(20, [&] { ++nRuns; });
    EXPECT_FALSE(chore.IsActive());
    chore.Start();
    EXPECT_TRUE(chore.IsActive());
    EXPECT_TRUE(PumpEventsUntil([&] { return nRuns >= 3; }, 10000));
    chore.Stop();
    const int nStopped = nRuns;
    QElapsedTimer clock;
    clock.start();
    PumpEventsUntil([&] { return clock.elapsed() >= 100; }, 10000);
    EXPECT_EQ(nRuns, nStopped);
}

TEST(PeriodicChoreTest, AnotherWakeRunsItOnlyWhenNearlyDueAndStartsTheIntervalAgain)
{
    TestApplication();
    int nRuns = 0;
    CPeriodicChore chore(2000, [&] { ++nRuns; });
    chore.RunIfNearlyDue(); // stopped: nothing
    EXPECT_EQ(nRuns, 0);

    chore.Start();
    chore.RunIfNearlyDue(); // the whole interval is still ahead
    EXPECT_EQ(nRuns, 0);

    // Into the last quarter of the interval. No events are delivered meanwhile, so the timer
    // itself cannot fire.
    QElapsedTimer clock;
    clock.start();
    while (nRuns == 0 && clock.elapsed() < 5000) {
        QThread::msleep(20);
        chore.RunIfNearlyDue();
    }
    EXPECT_EQ(nRuns, 1);
    EXPECT_GE(clock.elapsed(), 1350); // not before the last quarter (less Qt's 5 % slack)
    // The interval started again: the next wake finds it far from due.
    chore.RunIfNearlyDue();
    EXPECT_EQ(nRuns, 1);
    EXPECT_TRUE(chore.IsActive());
}

} // namespace
