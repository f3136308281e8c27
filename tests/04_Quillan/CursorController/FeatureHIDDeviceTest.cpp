/*
 * Runs the keep-alive sender against a simulated projector, with timers that fire only when the
 * test says so. The device is made, fired and destroyed on the projector thread, and postAndWait
 * holds the test until each step is done, so the test can then read the timers without a lock.
 * Sleep and wake reach the device through a notification center that belongs to the test. Sent
 * reports are read back from the simulated backend.
 */
#include "04_Quillan/CursorController/FeatureHIDDevice.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/SimulatedHidBackend.h"
#include "platform/input/SleepWatcher.h"

#include "platform/foundation/TestApplication.h"
#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;
using namespace testdescriptors;

namespace {

// Timers the test fires by hand: each records its period, and stops when its handle goes.
class ManualTimers {
public:
    struct Timer {
        std::chrono::milliseconds period;
        std::function<void()> fire;
        bool running = true;
    };

    FeatureHIDDevice::TimerFactory factory()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> fire) {
            // running is not given here and keeps its default of true.
            auto timer = std::make_shared<Timer>(Timer {period, std::move(fire)});
            timers.push_back(timer);
            // Called before the handle is returned, so a hook runs while the device does not yet
            // hold its timer.
            if (whenMade)
                whenMade();
            // The handle's deleter only marks the timer as stopped. The deleter and the list both
            // share the Timer, so the test can still look at its period and state after the device
            // has let go.
            return std::shared_ptr<void>(timer.get(), [timer](void*) { timer->running = false; });
        };
    }

    // Fires every running timer once; answers how many ran.
    int fireAll()
    {
        int fired = 0;
        // A fired callback must not start another timer, because the factory would then grow the
        // list being walked.
        for (const auto& timer : timers) {
            if (timer->running) {
                timer->fire();
                ++fired;
            }
        }
        return fired;
    }

    std::vector<std::shared_ptr<Timer>> timers; // touched on the device's thread only
    std::function<void()> whenMade; // runs on the device's thread as each timer starts
};

class FeatureHIDDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        projectorThread.start();
    }

    std::unique_ptr<FeatureHIDDevice> make(const platform::HidService& service, std::int32_t reportId)
    {
        std::unique_ptr<FeatureHIDDevice> device;
        // Capturing by reference is sound because postAndWait returns only after the lambda has
        // run. The interval of 2 is in seconds and reaches the factory as 2000 ms.
        projectorThread.postAndWait([&] {
            device = FeatureHIDDevice::initWithDeviceOwnerReportIDInterval(
                backend, service, nullptr, reportId, 2, timers.factory(), center);
        });
        return device;
    }

    int fire()
    {
        int fired = 0;
        projectorThread.postAndWait([&] { fired = timers.fireAll(); });
        return fired;
    }

    platform::SimulatedHidBackend backend;
    platform::NotificationCenter center;
    ManualTimers timers;
    // Declared last and so destroyed first, while the backend, center and timers it works with
    // still exist.
    platform::RunLoopThread projectorThread {"projector watch"};
};

} // namespace

// Nothing is sent when the device is made; each firing sends one report, so two firings give two.
// Sleep lets the timer go, and waking makes a new one with the same period instead of restarting
// the old.
TEST_F(FeatureHIDDeviceTest, SendsItsReportIdAndKeepAliveEveryIntervalButNotWhileAsleep)
{
    auto device = make(backend.addDevice("projector", projectorKeepAlive(5)), 5);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->hasDevice());
    ASSERT_EQ(timers.timers.size(), 1u);
    EXPECT_EQ(timers.timers[0]->period, 2000ms);
    EXPECT_EQ(fire(), 1);
    EXPECT_EQ(fire(), 1);
    const auto sent = backend.sentReports();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, platform::HidReportType::Feature);
    EXPECT_EQ(sent[0].reportId, 5);
    EXPECT_EQ(sent[0].bytes, (Bytes {':', 'K', '2', '\r'}));

    center.postNotificationName(platform::kWorkspaceWillSleepNotification); // from another thread
    EXPECT_EQ(fire(), 0) << "asleep: no timer runs";
    EXPECT_EQ(backend.sentReports().size(), 2u);
    center.postNotificationName(platform::kWorkspaceDidWakeNotification);
    // One timer, not two: the one from before the sleep stays stopped.
    EXPECT_EQ(fire(), 1);
    ASSERT_EQ(timers.timers.size(), 2u);
    EXPECT_EQ(timers.timers[1]->period, 2000ms);
    EXPECT_EQ(backend.sentReports().size(), 3u);

    // The device goes on its own thread, where its timers are used.
    projectorThread.postAndWait([&] { device.reset(); });
    EXPECT_FALSE(timers.timers[1]->running);
    center.postNotificationName(platform::kWorkspaceDidWakeNotification); // heard by nobody
    EXPECT_EQ(fire(), 0);
}

// The sleep is posted from inside the timer factory, before the device has been given the handle.
// A pause that only dropped a stored handle would find none, and the keep-alive would run on
// through the sleep.
TEST_F(FeatureHIDDeviceTest, ASleepAnnouncedAsTheKeepAliveStartsStillPausesIt)
{
    timers.whenMade = [this] {
        timers.whenMade = nullptr;
        center.postNotificationName(platform::kWorkspaceWillSleepNotification);
    };
    auto device = make(backend.addDevice("projector", projectorKeepAlive(5)), 5);
    ASSERT_TRUE(device);
    EXPECT_EQ(fire(), 0) << "asleep: no timer runs";
    center.postNotificationName(platform::kWorkspaceDidWakeNotification);
    EXPECT_EQ(fire(), 1);
    projectorThread.postAndWait([&] { device.reset(); });
}

// Neither a missing element nor a failed open makes creation fail. The object exists, reports that
// it has no device and starts no timer, even on waking. Only a device without element descriptions
// gives null.
TEST_F(FeatureHIDDeviceTest, WithoutTheFeatureElementOrTheDeviceItExistsAndSendsNothing)
{
    const auto projector = backend.addDevice("projector", projectorKeepAlive(5));
    auto otherId = make(projector, 6);
    ASSERT_TRUE(otherId);
    EXPECT_FALSE(otherId->hasDevice());

    // Set after the first device was made, so that one lacks its device only because report id 6
    // is not described.
    backend.setOpenFailure("projector", EACCES);
    auto locked = make(projector, 5);
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->hasDevice());
    EXPECT_TRUE(timers.timers.empty());
    center.postNotificationName(platform::kWorkspaceDidWakeNotification);
    EXPECT_EQ(fire(), 0);

    EXPECT_FALSE(make(backend.addDevice("broken", {0xC0}), 5)) << "no element descriptions";
    projectorThread.postAndWait([&] {
        otherId.reset();
        locked.reset();
    });
    EXPECT_TRUE(backend.sentReports().empty());
}
