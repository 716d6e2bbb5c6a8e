// A periodic chore runs on its own timer while nothing else wakes the thread, and from the
// thread's other wakes once it is nearly due, its interval then starting again.
#include "platform/PeriodicChore.h"
#include "FakeClock.h"
#include "WaveOutTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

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
    using std::chrono::milliseconds;
    TestApplication();
    CFakeClock clock;
    int nRuns = 0;
    CPeriodicChore chore(
        2000, [&] { ++nRuns; }, clock);
    chore.RunIfNearlyDue(); // stopped: nothing
    EXPECT_EQ(nRuns, 0);

    // No events are delivered meanwhile, so the timer itself cannot fire.
    chore.Start();
    chore.RunIfNearlyDue(); // the whole interval is still ahead
    clock.Advance(milliseconds(1499));
    chore.RunIfNearlyDue(); // just before the last quarter
    EXPECT_EQ(nRuns, 0);
    clock.Advance(milliseconds(1));
    chore.RunIfNearlyDue(); // the last quarter begins
    EXPECT_EQ(nRuns, 1);

    // The interval started again: the next wake finds it far from due, until its last quarter.
    clock.Advance(milliseconds(1000));
    chore.RunIfNearlyDue();
    EXPECT_EQ(nRuns, 1);
    clock.Advance(milliseconds(500));
    chore.RunIfNearlyDue();
    EXPECT_EQ(nRuns, 2);
    EXPECT_TRUE(chore.IsActive());

    chore.Stop();
    clock.Advance(milliseconds(5000));
    chore.RunIfNearlyDue();
    EXPECT_EQ(nRuns, 2);
}

} // namespace
