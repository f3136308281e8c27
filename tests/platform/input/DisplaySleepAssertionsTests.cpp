/*
 * Checks that a display sleep assertion becomes one Inhibit call on the session bus and its
 * release one UnInhibit call, and that the recording double logs the same steps without a bus. For
 * the bus test a fake screen saver service runs on its own thread and connection, notes each call
 * as text and answers it. The test thread creates and releases the assertion, then compares the
 * notes. The service must be registered before the assertion is made and taken down on the thread
 * that made it.
 */
#include "platform/input/DisplaySleepAssertions.h"

#include "platform/foundation/RunLoopThread.h"
#include "platform/foundation/TestApplication.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The session's screen saver service, answering on the bus's own thread.
class FakeScreenSaver final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Puts the member name and its arguments into one string, joined by spaces, so a call compares
    // as "UnInhibit 42". The note is stored before the reply goes out, so a caller that has its
    // answer can rely on finding the call in calls().
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::string call = message.member().toStdString();
        for (const QVariant& argument : message.arguments())
            call += " " + argument.toString().toStdString();
        {
            // Calls arrive on the service's thread while the test reads the list from its own. The
            // lock covers only the append and is free again before the reply is sent.
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        // The cookie goes out as an unsigned 32-bit integer. The same 42 has to come back in
        // UnInhibit, which ties the release to this call.
        if (message.member() == "Inhibit")
            return connection.send(message.createReply(QVariant::fromValue(quint32(42))));
        return connection.send(message.createReply());
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace

// Runs under the private session bus of the test command.
TEST(ScreenSaverInhibitTest, OneAssertionIsOneInhibitAndOneUnInhibit)
{
    if (!std::getenv("QUILLAN_PRIVATE_SESSION_BUS"))
        GTEST_SKIP() << "needs the private session bus of the test command";
    ensureCoreApplication();
    // The service answers on a thread of its own while the main thread waits for the answers.
    platform::RunLoopThread thread("screen saver");
    thread.start();
    std::unique_ptr<FakeScreenSaver> saver;
    bool registered = false;
    // The object is created inside the job so that it belongs to the service thread. Capturing
    // locals by reference works because postAndWait returns only after the job has run.
    ASSERT_TRUE(thread.postAndWait([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "screen saver stand-in");
        saver = std::make_unique<FakeScreenSaver>();
        registered = bus.isConnected() && bus.registerVirtualObject("/org/freedesktop/ScreenSaver", saver.get()) &&
            bus.registerService("org.freedesktop.ScreenSaver");
    }));
    ASSERT_TRUE(registered);

    const auto assertions = platform::makeSystemDisplaySleepAssertions();
    const std::optional<std::uint32_t> assertion = assertions->createNoDisplaySleepAssertion("Prevent sleep");
    ASSERT_TRUE(assertion);
    assertions->releaseAssertion(*assertion);
    assertions->releaseAssertion(*assertion); // released already: nothing more
    EXPECT_EQ(saver->calls(), (std::vector<std::string> {"Inhibit Quillan Prevent sleep", "UnInhibit 42"}));
    // The connection goes first, so no message can reach the object while it is destroyed, and
    // both steps run on the thread the object belongs to.
    thread.postAndWait([&] {
        QDBusConnection::disconnectFromBus("screen saver stand-in");
        saver.reset();
    });
}

TEST(RecordingDisplaySleepAssertionsTest, RecordsAndFailsWhenTold)
{
    platform::RecordingDisplaySleepAssertions recording;
    const auto first = recording.createNoDisplaySleepAssertion("a");
    recording.setFails(true);
    EXPECT_FALSE(recording.createNoDisplaySleepAssertion("b"));
    ASSERT_TRUE(first);
    recording.releaseAssertion(*first);
    // A create that fails is logged all the same, and it uses up no visible id: the release names
    // 1, the id of the first assertion.
    EXPECT_EQ(recording.calls(), (std::vector<std::string> {"create:a", "create:b", "release:1"}));
}
