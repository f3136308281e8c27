/*
 * Checks that a notification posted by one centre reaches the observers of another over the
 * session bus, with its name and its dictionary, and that a centre without a bus reports failure.
 * Posting returns before delivery: the observers run while the main thread's event loop is being
 * processed, so each expectation about received notifications follows a wait.
 */
#include "platform/ipc/DistributedNotificationCenter.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/TestApplication.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

using platform::DistributedNotificationCenter;
using platform::Notification;
using platform::Value;

namespace {

// Runs the main thread's loop until the condition holds or 10 s passed.
bool waitFor(const std::function<bool()>& condition)
{
    // Returns as soon as the condition holds, so the limit costs time just in a failing run.
    return testkit::processEventsUntil(condition, 10000);
}

} // namespace

// The session bus connection is made once per process: the test command runs the program under a private bus.
TEST(DistributedNotificationCenterTest, AnotherCentreHearsTheNameAndTheDictionaryOfItsObservers)
{
    if (!std::getenv("QUILLAN_PRIVATE_SESSION_BUS"))
        GTEST_SKIP() << "needs the private session bus of the test command";
    ensureCoreApplication();
    DistributedNotificationCenter sender;
    DistributedNotificationCenter receiver;
    ASSERT_TRUE(receiver.isConnected());
    const std::string name = platform::makerIdentifier("test.Ping");
    std::vector<Notification> heard;
    std::vector<std::string> others;
    const auto token = receiver.addObserver(name, [&](const Notification& n) { heard.push_back(n); });
    receiver.addObserver(
        platform::makerIdentifier("test.Other"), [&](const Notification& n) { others.push_back(n.name); });

    ASSERT_TRUE(sender.postNotificationName(name, {{"ResumeOrSuspendKey", true}, {"count", 3}}));
    ASSERT_TRUE(sender.postNotificationName(name));
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[0].name, name);
    // The values keep their types on the way: a boolean comes back as a boolean and 3 as an
    // integer.
    EXPECT_EQ(heard[0].userInfo.at("ResumeOrSuspendKey").asBool(), true);
    EXPECT_EQ(heard[0].userInfo.at("count").asInteger(), 3);
    EXPECT_TRUE(heard[1].userInfo.empty());
    // Checked after both posts have arrived; earlier, an empty list would prove nothing.
    EXPECT_TRUE(others.empty());

    // Once removed, an observer hears nothing more; the other name still arrives.
    receiver.removeObserver(token);
    // This post goes first on purpose. When the one after it has been heard, the loop has had its
    // chance to deliver this one too, so the count of 2 below shows that the removal worked.
    ASSERT_TRUE(sender.postNotificationName(name));
    ASSERT_TRUE(sender.postNotificationName(platform::makerIdentifier("test.Other")));
    ASSERT_TRUE(waitFor([&] { return others.size() == 1; }));
    EXPECT_EQ(heard.size(), 2u);
}

TEST(DistributedNotificationCenterTest, WithoutASessionBusNothingIsPostedOrHeard)
{
    if (std::getenv("QUILLAN_PRIVATE_SESSION_BUS"))
        GTEST_SKIP() << "the private bus is there";
    ensureCoreApplication();
    // Has to be set before the first centre is made, as the connection then made stays for the
    // whole process. The last argument replaces an address already in the environment.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillan-no-bus", 1);
    DistributedNotificationCenter center;
    EXPECT_FALSE(center.isConnected());
    EXPECT_FALSE(center.postNotificationName(platform::makerIdentifier("test.Ping")));
}
