/*
 * Checks a thread that runs an event loop, along with the contexts, socket watches and timers that
 * call back on it. The test's own thread hands over work and uses postAndWait as a barrier: work
 * runs in the order posted, so once it returns, earlier posts are done and their results can be
 * read without a lock. Contexts, watches and timers are created on the loop's thread through such
 * calls. They are ended there too, except for one context that is reset from the test's thread to
 * show that the reset waits.
 */
#include "platform/foundation/RunLoopThread.h"

#include "platform/foundation/TestApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using platform::RepeatingTimer;
using platform::RunLoopThread;
using platform::SocketWatch;
using platform::ThreadContext;

namespace {

class RunLoopThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before start(), because the loop needs the application object to exist.
        ensureCoreApplication();
        thread.start();
    }

    RunLoopThread thread {"test loop"};
};

} // namespace

TEST_F(RunLoopThreadTest, PostedWorkRunsOnTheThreadInOrder)
{
    std::vector<int> order;
    std::vector<std::thread::id> ids;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable may have changed or gone by the
        // time the call runs; the vectors are captured by reference and outlive the calls thanks
        // to the postAndWait below.
        EXPECT_TRUE(thread.post([&, i] {
            order.push_back(i);
            ids.push_back(std::this_thread::get_id());
        }));
    }
    bool onThread = false;
    EXPECT_TRUE(thread.postAndWait([&] { onThread = thread.isCurrentThread(); }));
    EXPECT_TRUE(onThread);
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2}));
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], std::this_thread::get_id());
    EXPECT_EQ(ids[0], ids[2]);
}

TEST_F(RunLoopThreadTest, WaitingOnTheThreadItselfIsRefusedAndAStoppedThreadTakesNoWork)
{
    bool refused = false;
    EXPECT_TRUE(thread.postAndWait([&] {
        // This nested call could not begin until the outer one returns, so waiting for it would
        // never end; it returns false at once instead.
        refused = !thread.postAndWait([] {});
        thread.stop(); // refused as well: the thread cannot join itself
    }));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(thread.isRunning());

    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.post([] {}));
    EXPECT_FALSE(thread.postAndWait([] {}));

    // A stopped thread can be started again and then takes work as before.
    thread.start();
    bool ranAgain = false;
    EXPECT_TRUE(thread.postAndWait([&] { ranAgain = true; }));
    EXPECT_TRUE(ranAgain);
}

TEST_F(RunLoopThreadTest, AContextEndedOnItsThreadDropsWhatWasPostedAfterTheRunningCall)
{
    std::unique_ptr<ThreadContext> context;
    thread.postAndWait([&] { context = std::make_unique<ThreadContext>(); });
    std::vector<std::string> log;
    // Both posts are made from one call on the loop, so neither can run until both are queued.
    // Posted from the test's thread, the first could reset the context before the second post used
    // the pointer.
    thread.postAndWait([&] {
        context->post([&] {
            log.push_back("first");
            context.reset(); // ends the context from inside its own call
        });
        context->post([&] { log.push_back("second"); });
    });
    thread.postAndWait([] {}); // both posts had their turn
    EXPECT_EQ(log, (std::vector<std::string> {"first"}));
}

TEST_F(RunLoopThreadTest, AContextEndedElsewhereWaitsForTheCallThatRuns)
{
    std::unique_ptr<ThreadContext> context;
    thread.postAndWait([&] { context = std::make_unique<ThreadContext>(); });
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> finished {false};
    context->post([&] {
        entered.set_value();
        release.get_future().wait();
        finished = true;
    });
    // Makes sure the call is already running. If the reset came first, the call would still be
    // pending and could be dropped, leaving finished false.
    entered.get_future().wait();
    // The call is let go 20 ms on, by when the reset below has begun: a context that did not wait for the call
    // would end before it finishes. No event tells that the reset is waiting, so the time stands in for one.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release.set_value();
    });
    context.reset();
    EXPECT_TRUE(finished) << "the context ended while its call still ran";
    releaser.join();

    // performAndWait runs on the bound thread, or at once when already there.
    thread.postAndWait([&] { context = std::make_unique<ThreadContext>(); });
    std::thread::id ranOn;
    EXPECT_TRUE(context->performAndWait([&] { ranOn = std::this_thread::get_id(); }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    thread.postAndWait([&] {
        bool inline_ = false;
        context->performAndWait([&] { inline_ = true; });
        EXPECT_TRUE(inline_);
        context.reset();
    });
}

TEST_F(RunLoopThreadTest, SocketWatchAndTimerCallOnTheLoopsThread)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::promise<std::string> received;
    std::unique_ptr<SocketWatch> watch;
    thread.postAndWait([&] {
        watch = std::make_unique<SocketWatch>(fds[0], [&] {
            // Reading empties the pipe, so the four bytes written once lead to one callback; a
            // second set_value on the promise would throw. The check on n keeps a failed read's -1
            // from becoming a huge length.
            char buffer[16] = {};
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            received.set_value(thread.isCurrentThread() ? std::string(buffer, n > 0 ? n : 0) : "wrong thread");
        });
    });
    ASSERT_EQ(write(fds[1], "ping", 4), 4);
    auto text = received.get_future();
    ASSERT_EQ(text.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(text.get(), "ping");
    // The watch ends on its own thread and before the descriptor is closed, so it never watches a
    // closed or reused number.
    thread.postAndWait([&] { watch.reset(); });
    close(fds[0]);
    close(fds[1]);

    std::promise<void> thirdTick;
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    thread.postAndWait([&] {
        timer = std::make_unique<RepeatingTimer>(1ms, [&] {
            // Equality matters: the timer goes on ticking until it is reset, and with >= the
            // fourth tick would set the promise again and throw.
            if (++ticks == 3)
                thirdTick.set_value();
        });
    });
    EXPECT_EQ(thirdTick.get_future().wait_for(10s), std::future_status::ready);
    thread.postAndWait([&] { timer.reset(); });
    // More ticks may come between the third and the reset, so only a lower bound holds. The plain
    // int can be read here because the timer ended in the call just waited for.
    EXPECT_GE(ticks, 3);
}
