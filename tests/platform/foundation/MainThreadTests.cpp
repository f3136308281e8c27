#include "platform/foundation/MainThread.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QCoreApplication>("platform_foundation_tests");

// Runs the main thread's event loop until `done` is ready (or a generous guard passes).
template <class T>
void runMainLoopUntil(std::future<T>& done)
{
    testkit::processEventsUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
}

} // namespace

TEST(MainThread, PostFromAWorkerRunsOnTheMainThread)
{
    ASSERT_TRUE(platform::isMainThread());
    std::promise<bool> ranOnMain;
    auto done = ranOnMain.get_future();
    std::thread worker([&] {
        EXPECT_FALSE(platform::isMainThread());
        platform::postToMainThread([&] { ranOnMain.set_value(platform::isMainThread()); });
    });
    runMainLoopUntil(done);
    worker.join();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(done.get());
}

TEST(MainThread, PostAndWaitReturnsAfterTheWorkHasRun)
{
    std::atomic<int> value {0};
    std::promise<std::pair<bool, int>> answer;
    auto done = answer.get_future();
    std::thread worker([&] {
        const bool ran = platform::postToMainThreadAndWait([&] { value = 42; });
        // Read right after the wait: the work must be complete by now.
        answer.set_value({ran, value.load()});
    });
    runMainLoopUntil(done);
    worker.join();
    EXPECT_EQ(done.get(), std::make_pair(true, 42));
}

TEST(MainThread, PostAndWaitIsRefusedOnTheMainThread)
{
    bool ran = false;
    EXPECT_FALSE(platform::postToMainThreadAndWait([&] { ran = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(MainThread, WorkRunsInTheOrderItCameAlsoFromANestedEventLoop)
{
    // The first piece of work waits in an event loop of its own for the last one, as a modal window waits
    // for the result a worker hands over: the pieces after it must still run, in order.
    std::vector<char> order;
    std::promise<void> allRan;
    auto done = allRan.get_future();
    std::thread worker([&] {
        platform::postToMainThread([&] {
            order.push_back('a');
            QEventLoop nested;
            QTimer::singleShot(10000, &nested, &QEventLoop::quit);
            platform::postToMainThread([&] { nested.quit(); });
            nested.exec();
            order.push_back('e');
            allRan.set_value();
        });
        platform::postToMainThread([&] { order.push_back('b'); });
        platform::postToMainThread([&] { order.push_back('c'); });
    });
    worker.join();
    runMainLoopUntil(done);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<char> {'a', 'b', 'c', 'e'}));
}
