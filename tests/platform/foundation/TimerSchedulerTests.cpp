/*
 * Drives the virtual scheduler by hand and the Qt scheduler through real event loops, and checks
 * when timers fire, in what order, and how they end. The virtual tests never sleep: they queue
 * work, advanceBy moves the scheduler's own clock, and the callbacks note the time they see. The
 * Qt tests have to spin a QEventLoop, so both add a five second quit as a way out. The last test
 * checks which scheduler main() hands out.
 */
#include "platform/foundation/TimerScheduler.h"
#include "platform/foundation/VirtualTimerScheduler.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using platform::Clock;
using platform::Timer;
using platform::VirtualTimerScheduler;

namespace {

std::chrono::milliseconds elapsedSince(const VirtualTimerScheduler& scheduler, Clock::SteadyTime start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.clock().steadyNow() - start);
}

} // namespace

TEST(VirtualTimerScheduler, TimersFireInDueOrderWithTheClockAtTheirDueTime)
{
    VirtualTimerScheduler scheduler;
    const Clock::SteadyTime start = scheduler.clock().steadyNow();
    std::vector<std::pair<std::string, std::chrono::milliseconds>> fired;
    const auto note = [&](std::string name) {
        // The name is copied because the parameter of note is gone by the time the work runs; the
        // other captures are locals of the test that outlive the advanceBy calls.
        return [&, name] { fired.emplace_back(name, elapsedSince(scheduler, start)); };
    };
    scheduler.performAfterDelay(300ms, note("c"));
    scheduler.performAfterDelay(100ms, note("a"));
    scheduler.performAfterDelay(100ms, note("b")); // same time: in the order scheduled
    scheduler.performAfterDelay(0ms, note("now"));

    // One millisecond short of the 100 ms timers, so only the zero-delay work may have run.
    scheduler.advanceBy(99ms);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, std::chrono::milliseconds>> {{"now", 0ms}}));
    // Goes from 99 to 399 ms in one step. The callbacks must see 100, 100 and 300 rather than 399,
    // and the clock must still end at 399 although the last timer was due earlier.
    scheduler.advanceBy(300ms);
    const std::vector<std::pair<std::string, std::chrono::milliseconds>> expected {
        {"now", 0ms}, {"a", 100ms}, {"b", 100ms}, {"c", 300ms}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(elapsedSince(scheduler, start), 399ms);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(VirtualTimerScheduler, WorkScheduledByWorkFiresWithinTheSameStep)
{
    VirtualTimerScheduler scheduler;
    const Clock::SteadyTime start = scheduler.clock().steadyNow();
    std::vector<std::chrono::milliseconds> fired;
    scheduler.performAfterDelay(50ms, [&] {
        fired.push_back(elapsedSince(scheduler, start));
        // Due at 50 + 50 = 100 ms, exactly where the step ends, so advanceBy has to include its
        // end point.
        scheduler.performAfterDelay(50ms, [&] { fired.push_back(elapsedSince(scheduler, start)); });
        // Queued after the 50 ms timer but run before it, with the clock still at 50 ms; hence 50,
        // 50, 100.
        scheduler.performOnNextTurn([&] { fired.push_back(elapsedSince(scheduler, start)); });
    });
    scheduler.advanceBy(100ms);
    EXPECT_EQ(fired, (std::vector<std::chrono::milliseconds> {50ms, 50ms, 100ms}));
}

TEST(VirtualTimerScheduler, RepeatingTimerFiresEveryIntervalUntilItStopsItself)
{
    VirtualTimerScheduler scheduler;
    int count = 0;
    std::unique_ptr<Timer> timer;
    // The variable is declared before this assignment so that the callback can capture it by
    // reference and stop the timer through it.
    timer = scheduler.scheduledTimer(100ms, true, [&] {
        if (++count == 3)
            timer->invalidate();
    });
    // Covers the firings at 100 and 200 ms; the third is due at 300.
    scheduler.advanceBy(250ms);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(timer->isValid());
    // Time runs on to 1250 ms, but the firing at 300 ms invalidates the timer, so nothing is
    // counted after it.
    scheduler.advanceBy(1s);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(VirtualTimerScheduler, DestroyedTimerNeverFiresAndOutlivingTheSchedulerIsHarmless)
{
    int count = 0;
    // Declared outside the block so that it is destroyed after the scheduler.
    std::unique_ptr<Timer> survivor;
    {
        VirtualTimerScheduler scheduler;
        auto timer = scheduler.scheduledTimer(10ms, false, [&] { ++count; });
        timer.reset();
        survivor = scheduler.scheduledTimer(10ms, false, [&] { ++count; });
        // Stops before the 10 ms due time, so the survivor is still pending when the scheduler
        // goes.
        scheduler.advanceBy(5ms);
    }
    EXPECT_EQ(count, 0);
    // The end of the scheduler has to invalidate a timer it still held, and the reset below must
    // not reach back into it.
    EXPECT_FALSE(survivor->isValid());
    survivor.reset();
}

TEST(VirtualTimerScheduler, ClockMovesSteadyAndWallTimeTogether)
{
    VirtualTimerScheduler scheduler;
    const platform::Date before = scheduler.clock().now();
    scheduler.advanceBy(2500ms);
    EXPECT_DOUBLE_EQ(
        scheduler.clock().now().timeIntervalSinceReferenceDate - before.timeIntervalSinceReferenceDate, 2.5);
}

TEST(QtTimerScheduler, OneShotFiresInsideANestedEventLoop)
{
    platform::QtTimerScheduler scheduler;
    QEventLoop nested;
    bool fired = false;
    auto timer = scheduler.scheduledTimer(10ms, false, [&] {
        fired = true;
        nested.quit();
    });
    // A guard against a timer that never fires; the test fails rather than hangs.
    QTimer::singleShot(5000, &nested, &QEventLoop::quit);
    nested.exec();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(timer->isValid());
}

TEST(QtTimerScheduler, TimerDestroyedByItsOwnWorkStopsRepeating)
{
    platform::QtTimerScheduler scheduler;
    QEventLoop loop;
    int count = 0;
    std::unique_ptr<Timer> timer = scheduler.scheduledTimer(1ms, true, [&] {
        ++count;
        // Destroys the timer while its own callback runs. The captures are used again below, so
        // the closure has to stay alive until it returns.
        timer.reset();
        // Work queued after this turn; a repeat would come before it only if the timer still ran.
        scheduler.performAfterDelay(20ms, [&] { loop.quit(); });
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(count, 1);
}

TEST(TimerScheduler, MainIsTheInstalledSchedulerWhileInstalled)
{
    VirtualTimerScheduler scheduler;
    {
        // Leaving the block must uninstall the scheduler, or main() would go on referring to a
        // local that is about to be destroyed.
        platform::ScopedMainTimerScheduler installed(scheduler);
        EXPECT_EQ(&platform::TimerScheduler::main(), &scheduler);
    }
    EXPECT_NE(&platform::TimerScheduler::main(), &scheduler);
}
