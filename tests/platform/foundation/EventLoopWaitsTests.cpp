// The tests' shared wait and hand pause sleep between the checks of their condition, on the main thread's
// event loop and on a thread without one, and check a costly condition less often.

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

const auto* const kWaitsApplication = testkit::addApplicationEnvironment<QCoreApplication>("platform_foundation_tests");

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The processor time the calling thread has used.
std::chrono::microseconds threadProcessorTime()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Spent {
    bool met = false;
    int checks = 0;
    Clock::duration time {};
    std::chrono::microseconds processor {};
};

// A wait of the time on a condition that never holds. Looking at it takes `cost`: the condition sleeps that long in
// place of a costly check (a grab of the screen), so that the processor time measured is the wait's own.
Spent waitOnNothing(std::chrono::milliseconds time, std::chrono::milliseconds cost)
{
    Spent spent;
    const auto start = Clock::now();
    const auto processor = threadProcessorTime();
    spent.met = testkit::processEventsUntil(
        [&] {
            ++spent.checks;
            std::this_thread::sleep_for(cost);
            return false;
        },
        static_cast<int>(time.count()));
    spent.processor = threadProcessorTime() - processor;
    spent.time = Clock::now() - start;
    return spent;
}

} // namespace

TEST(EventLoopWaits, AWaitOnAConditionThatNeverHoldsSleepsBetweenItsChecks)
{
    // A spinning wait looks hundreds of thousands of times and burns the whole time; this one looks every 10 ms
    // at most, and a condition that costs 5 ms (a grab of the screen) every 20 ms at most.
    struct Case {
        const char* name;
        std::chrono::milliseconds cost;
        bool mainThread;
        int mostChecks;
    };
    const Case cases[] = {
        {"cheap, on the event loop", 0ms, true, 500 / 10 + 2},
        {"costly, on the event loop", 5ms, true, 500 / 20 + 2},
        {"cheap, on a thread without an event loop", 0ms, false, 500 / 10 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spent spent;
        if (c.mainThread) {
            spent = waitOnNothing(500ms, c.cost);
        } else {
            std::thread other([&] { spent = waitOnNothing(500ms, c.cost); });
            other.join();
        }
        EXPECT_FALSE(spent.met);
        EXPECT_GE(spent.time, 500ms) << "it waits its whole time";
        EXPECT_GE(spent.checks, 2) << "at its start and at its end";
        EXPECT_LE(spent.checks, c.mostChecks);
        EXPECT_LT(spent.processor, 100ms) << "asleep between the checks";
    }
}

TEST(EventLoopWaits, AWaitEndsSoonAfterAnEventMeetsItsCondition)
{
    bool met = false;
    QTimer::singleShot(50, [&] { met = true; });
    const auto start = Clock::now();
    EXPECT_TRUE(testkit::processEventsUntil([&] { return met; }, 5000));
    EXPECT_LT(Clock::now() - start, 2s);
    // A condition met only as the time runs out is still seen.
    const auto end = Clock::now() + 200ms;
    EXPECT_TRUE(testkit::processEventsUntil([&] { return Clock::now() >= end; }, 200));
}

TEST(EventLoopWaits, AHandPauseRunsTheEventsOfItsTimeAsleep)
{
    int fired = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++fired; });
    ticks.start(20);
    const auto start = Clock::now();
    const auto processor = threadProcessorTime();
    testkit::processEventsFor(300);
    const auto spent = threadProcessorTime() - processor;
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_GE(fired, 3) << "the timers of its time ran";
    EXPECT_LT(spent, 100ms);
}
