#include "platform/input/SleepWatcher.h"

#include "platform/foundation/TestApplication.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>
#include <string>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

// The system bus connection is made once per process, so each case runs in a process of its own: the test command
// runs the first under a private bus standing in for the system bus, with logind played by the test.
TEST(SleepWatcherTest, PrepareForSleepPostsWillSleepAndDidWake)
{
    if (!std::getenv("QUILLAN_PRIVATE_SYSTEM_BUS"))
        GTEST_SKIP() << "needs the private bus of the test command";
    ensureCoreApplication();
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "logind stand-in");
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

    NotificationCenter center;
    std::vector<std::string> posted;
    center.addObserver(
        platform::kWorkspaceWillSleepNotification, [&](const Notification& n) { posted.push_back(n.name); });
    center.addObserver(
        platform::kWorkspaceDidWakeNotification, [&](const Notification& n) { posted.push_back(n.name); });
    platform::SleepWatcher watcher(center);
    ASSERT_TRUE(watcher.isListening());

    // logind sends the two signals seconds apart: each is sent once the one before was posted (the bus may
    // still be resolving the stand-in's name when the first arrives).
    for (bool start : {true, false}) {
        QDBusMessage signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        const std::size_t before = posted.size();
        ASSERT_TRUE(logind.send(signal));
        testkit::processEventsUntil([&] { return posted.size() != before; }, 10000);
    }
    EXPECT_EQ(posted,
        (std::vector<std::string> {
            platform::kWorkspaceWillSleepNotification, platform::kWorkspaceDidWakeNotification}));
}

TEST(SleepWatcherTest, WithoutASystemBusNothingListens)
{
    if (std::getenv("QUILLAN_PRIVATE_SYSTEM_BUS"))
        GTEST_SKIP() << "the private bus is there";
    ensureCoreApplication();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillan-no-bus", 1);
    NotificationCenter center;
    platform::SleepWatcher watcher(center);
    EXPECT_FALSE(watcher.isListening());
}
