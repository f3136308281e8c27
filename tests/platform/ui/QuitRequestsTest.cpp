#include "platform/ui/QuitRequests.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

// The program's application object is registered in PenAwareNodeTest.cpp.

std::atomic<int> gFormerHandlerCalls {0};

// SIGINT and SIGTERM go to a counting handler for the test's lifetime, then back to what they were.
class QuitRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct sigaction counting {};
        counting.sa_handler = [](int) { ++gFormerHandlerCalls; };
        sigemptyset(&counting.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &counting, &m_saved[i]);
        gFormerHandlerCalls = 0;
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &m_saved[i], nullptr);
    }

    static constexpr std::array kSignals {SIGINT, SIGTERM};

private:
    std::array<struct sigaction, kSignals.size()> m_saved {};
};

} // namespace

TEST_F(QuitRequestsTest, SignalsComeToTheMainThreadOnceEachAndTheFormerHandlersComeBack)
{
    {
        int requests = 0;
        bool onMainThread = true;
        const std::thread::id mainThread = std::this_thread::get_id();
        platform::QuitRequestWatcher watcher([&] {
            ++requests;
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
        int expected = 0;
        for (int signal : kSignals) {
            ASSERT_EQ(std::raise(signal), 0);
            ++expected;
            EXPECT_TRUE(testkit::processEventsUntil([&] { return requests == expected; })) << signal;
        }
        // A signal sent from another thread is handed over the same way.
        std::thread other([] { ::kill(::getpid(), SIGTERM); });
        other.join();
        EXPECT_TRUE(testkit::processEventsUntil([&] { return requests == 3; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(requests, 3);
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(gFormerHandlerCalls, 0);
    }
    for (int signal : kSignals)
        ASSERT_EQ(std::raise(signal), 0);
    EXPECT_EQ(gFormerHandlerCalls, 2);
}

TEST_F(QuitRequestsTest, AQuitRequestOfTheApplicationTakesTheRoadInsteadOfEndingTheLoop)
{
    int requests = 0;
    platform::QuitRequestWatcher watcher([&] {
        ++requests;
        // The road ends the loop its own way.
        QCoreApplication::exit(7);
    });
    // As the session manager's or any other quit request reaches the application.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(requests, 1);
}

TEST(CancelModalPanelsTest, AModalPanelsOwnLoopIsCancelledAndAModelessWindowLeftAlone)
{
    EXPECT_FALSE(platform::cancelModalPanels()) << "no loop runs";
    QDialog panel;
    QDialog modeless;
    modeless.show();
    // A panel left running would be accepted after a while: the test then fails instead of hanging.
    QTimer::singleShot(5000, &panel, &QDialog::accept);
    bool insideApplicationLoop = true;
    bool insidePanelLoop = false;
    int result = -1;
    QEventLoop application;
    QTimer::singleShot(0, [&] {
        insideApplicationLoop = platform::cancelModalPanels();
        QTimer::singleShot(0, [&] { insidePanelLoop = platform::cancelModalPanels(); });
        result = panel.exec();
        application.quit();
    });
    application.exec();
    EXPECT_FALSE(insideApplicationLoop) << "the application's own loop is no panel's";
    EXPECT_TRUE(insidePanelLoop);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(modeless.isVisible());
}
