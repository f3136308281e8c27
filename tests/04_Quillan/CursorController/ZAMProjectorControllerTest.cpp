/*
 * Drives the projector controller against a simulated HID backend and checks the feature reports
 * it sends to keep units alive. Each test plugs devices in by vendor and product, starts the
 * controller with a set of personalities, and then looks at the reports sent, the keys listed and
 * the keep-alive timers. The timers come from a registry that makes them fire quickly and counts
 * them, so a stopped timer can be told from a replaced one. Waiting for those counts, instead of
 * sleeping, keeps the tests in step with the controller.
 */
#include "04_Quillan/CursorController/ZAMProjectorController.h"

#include "platform/foundation/RunLoopThread.h"
#include "platform/input/SimulatedHidBackend.h"
#include "platform/input/TestDescriptors.h"

#include "04_Quillan/CursorController/PenControllerFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <condition_variable>
#include <cstdlib>

using namespace testdescriptors;
using namespace std::chrono_literals;

namespace {

// A projector unit's keep-alive feature report without report ids.
Bytes keepAliveWithoutReportId()
{
    Bytes d;
    append(d, {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02});
    append(d, {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02, 0xC0});
    return d;
}

// Keep-alive timers that fire every 10 ms whatever they are asked for, noting what was asked and how many run.
struct TimerRegistry {
    // Guards the counts and periods below, since timers may be made and released on a thread other
    // than the one that waits for them.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    // This count never goes down. Together with the running count it tells a restart from a timer
    // that simply kept going: one running with two made means the first was replaced.
    int made = 0;
    std::vector<std::chrono::milliseconds> periods;

    // The returned function and the timers it makes hold a pointer to this registry, so the
    // registry has to outlive them.
    FeatureHIDDevice::TimerFactory factory()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> fire) {
            {
                std::lock_guard lock(mutex);
                ++running;
                ++made;
                // The requested period is noted here because the real timer ignores it, which lets
                // a test check an interval of two seconds without waiting for it.
                periods.push_back(period);
            }
            changed.notify_all();
            auto timer = std::make_shared<platform::RepeatingTimer>(10ms, std::move(fire));
            // The handle's deleter owns the timer, so the timer lives exactly as long as the last
            // copy of the handle. No separate stop call is involved.
            return std::shared_ptr<void>(timer.get(), [this, timer](void*) mutable {
                // The timer is destroyed before the count drops. A test that sees zero running
                // therefore knows that the timer object is gone.
                timer.reset();
                {
                    std::lock_guard lock(mutex);
                    --running;
                }
                changed.notify_all();
            });
        };
    }

    bool waitFor(int runningCount, int madeCount)
    {
        std::unique_lock lock(mutex);
        // Both counts must match exactly at the same moment, and the result is false if that has
        // not happened within ten seconds.
        return changed.wait_for(lock, 10s, [&] { return running == runningCount && made == madeCount; });
    }
    // The same while the main thread's event loop runs.
    bool waitRunningEventsFor(int runningCount, int madeCount)
    {
        return testkit::processEventsUntil(
            [&] {
                // The lock is held only for each check, so timers can still be made and released
                // while events are processed.
                std::lock_guard lock(mutex);
                return running == runningCount && made == madeCount;
            },
            10000);
    }
};

class ZAMProjectorControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }

    // The controller may be started before or after a device is plugged in, and tests use both
    // orders. The fixture keeps ownership, so the returned reference is valid until the controller
    // is reset or replaced.
    ZAMProjectorController& make(platform::Value::Dictionary personalities)
    {
        ZAMProjectorController::Environment environment;
        environment.backend = backend;
        environment.personalities = std::make_shared<const platform::Value::Dictionary>(std::move(personalities));
        environment.timers = timers.factory();
        controller = std::make_unique<ZAMProjectorController>(std::move(environment));
        controller->start();
        return *controller;
    }

    void plug(const std::string& key, const Bytes& descriptor, std::int64_t product)
    {
        backend->addDevice(key, descriptor, {{"VendorID", kTestVendor}, {"ProductID", product}}, usbAncestors());
    }

    // The controller is declared last and so destroyed first. Its timers still need the registry
    // when they are released, and it works with the backend until then.
    std::shared_ptr<platform::SimulatedHidBackend> backend = std::make_shared<platform::SimulatedHidBackend>();
    TimerRegistry timers;
    std::unique_ptr<ZAMProjectorController> controller;
};

} // namespace

TEST_F(ZAMProjectorControllerTest, APersonalityWithoutReportIdKeepsAliveWithReportIdZeroEveryTwoSeconds)
{
    plug("projector", keepAliveWithoutReportId(), 16);
    make({{"Projector", unitMatching(16)}});
    // Two reports are needed to show that the keep-alive repeats. They arrive quickly because the
    // test's timer fires every 10 ms.
    ASSERT_TRUE(backend->waitForSentReports(2, 10s));
    const auto sent = backend->sentReports();
    EXPECT_EQ(sent[0].key, "projector");
    EXPECT_EQ(sent[0].type, platform::HidReportType::Feature);
    // The personality names no report id, and 0 is the HID convention for a device that does not
    // number its reports.
    EXPECT_EQ(sent[0].reportId, 0);
    EXPECT_EQ(sent[0].bytes, (Bytes {':', 'K', '2', '\r'}));
    // The single entry also shows that one timer serves the unit, not one for each report.
    EXPECT_EQ(timers.periods, (std::vector<std::chrono::milliseconds> {2000ms}));
}

TEST_F(ZAMProjectorControllerTest, AUnitMatchingTwoPersonalitiesIsListedOnceForTheFirst)
{
    // Both personalities match the same product and differ only in their report id, so the id that
    // is sent reveals which one was used.
    platform::Value::Dictionary first = *unitMatching(16).asDictionary();
    first["ReportID"] = 5;
    platform::Value::Dictionary second = *unitMatching(16).asDictionary();
    second["ReportID"] = 7;
    plug("projector", projectorKeepAlive(5), 16);
    plug("pen", penDigitizer(), 1); // matches neither
    make({{"A", platform::Value(first)}, {"B", platform::Value(second)}});
    ASSERT_TRUE(backend->waitForSentReports(1, 10s));
    EXPECT_EQ(backend->sentReports()[0].reportId, 5);
    // The projector appears once despite its two matches, and the pen does not appear at all.
    EXPECT_EQ(controller->projectorKeys(), (std::vector<std::string> {"projector"}));
}

TEST_F(ZAMProjectorControllerTest, UnplugStopsTheKeepAliveAndReplugStartsANewOne)
{
    platform::Value::Dictionary matching = *unitMatching(16).asDictionary();
    matching["ReportID"] = 3;
    // The controller starts with nothing attached, so the unit has to be picked up when it is
    // plugged in later.
    make({{"Projector", platform::Value(matching)}});
    plug("projector", projectorKeepAlive(3), 16);
    ASSERT_TRUE(timers.waitFor(1, 1));
    backend->removeDevice("projector");
    ASSERT_TRUE(timers.waitFor(0, 1));
    EXPECT_TRUE(controller->projectorKeys().empty());

    plug("projector", projectorKeepAlive(3), 16);
    ASSERT_TRUE(timers.waitFor(1, 2));
    // Reports from before the unplugging are still in the list. Waiting for one more than are
    // there now ensures that the last one was sent after the replug.
    const std::size_t before = backend->sentReports().size();
    ASSERT_TRUE(backend->waitForSentReports(before + 1, 10s));
    EXPECT_EQ(backend->sentReports().back().reportId, 3);
}

TEST_F(ZAMProjectorControllerTest, AUnitWithoutTheFeatureElementIsListedAndSendsNothing)
{
    platform::Value::Dictionary matching = *unitMatching(16).asDictionary();
    // The personality asks for report 9 while the device describes report 3. Matching goes by the
    // ids of the unit, so it is still listed, but there is no element to send through.
    matching["ReportID"] = 9;
    plug("projector", projectorKeepAlive(3), 16);
    make({{"Projector", platform::Value(matching)}});
    EXPECT_EQ(controller->projectorKeys(), (std::vector<std::string> {"projector"}));
    EXPECT_EQ(timers.made, 0);
    // Destroying the controller first means that nothing can be sent after the list is checked.
    controller.reset();
    EXPECT_TRUE(backend->sentReports().empty());
}

// The system's sleep as logind announces it on the system bus (a private bus stands in, with logind
// played by the test): the controller's sleep watcher pauses every keep-alive, the wake starts it anew.
TEST_F(ZAMProjectorControllerTest, TheKeepAlivePausesWhileTheMachineSleeps)
{
    if (!std::getenv("QUILLAN_PRIVATE_SYSTEM_BUS"))
        GTEST_SKIP() << "needs the private system bus of the test command";
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "logind stand-in");
    ASSERT_TRUE(logind.isConnected());
    // The service name is claimed before the controller starts, so the announcements come from the
    // name under which logind is known.
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    platform::Value::Dictionary matching = *unitMatching(16).asDictionary();
    matching["ReportID"] = 3;
    plug("projector", projectorKeepAlive(3), 16);
    make({{"Projector", platform::Value(matching)}});
    ASSERT_TRUE(timers.waitFor(1, 1));

    // The signal's argument is true just before the machine sleeps and false once it has woken.
    const auto announce = [&](bool sleeping) {
        QDBusMessage signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << sleeping;
        return logind.send(signal);
    };
    ASSERT_TRUE(announce(true));
    // D-Bus signals reach Qt objects through the event loop. The plain wait would block this
    // thread, so the variant that processes events is used.
    EXPECT_TRUE(timers.waitRunningEventsFor(0, 1)) << "asleep: no keep-alive runs";
    ASSERT_TRUE(announce(false));
    // Two made in total shows that waking builds a new timer instead of reviving the one released
    // for the sleep.
    EXPECT_TRUE(timers.waitRunningEventsFor(1, 2)) << "awake: a new keep-alive runs";
}
