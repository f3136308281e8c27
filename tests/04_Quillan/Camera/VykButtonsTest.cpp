/*
 * Checks the way from a camera's raw button bytes to a button notification, first in parts and
 * then as a whole. The early tests feed bytes straight to the device models and the serial-number
 * parser. The VykMonitorTest cases run the monitor on the scripted transport and a virtual clock:
 * attach gives a camera its first answer, start makes the monitor, setAnswer moves a button and
 * advance lets the polls see it, with events stamped in milliseconds since start. The last test
 * covers ending and starting companion processes by path.
 */
#include "FakeVykTransport.h"

#include "04_Quillan/Camera/VykDeviceInfo.h"
#include "04_Quillan/Camera/VykMainController.h"
#include "04_Quillan/Camera/VykUSBDevice.h"

#include "platform/foundation/VirtualTimerScheduler.h"
#include "platform/media/UsbIdentity.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace Maker = platform::MakerUsbIdentity;
using namespace std::chrono_literals;

// ---- Models and decoding ----------------------------------------------------------------------------

TEST(VykDeviceInfo, DecodesEachModelsAnswer)
{
    // Status 0 is no button, 1 zoom in, 2 zoom out and 3 record. QRT1 and QRT3 show a press by a
    // cleared bit, QRT2 by a set one: 0x42 is idle on QRT1, while 0x06 on QRT2 has both zoom bits
    // set and zoom in wins.
    struct Case {
        const char* serial;
        platform::Bytes answer;
        std::int32_t status;
        bool event;
    };
    const Case cases[] = {
        {"QRT1", {0x00}, 1, true},
        {"QRT1", {0x02}, 1, true}, // 0x40 clear: zoom in whatever 0x02 says
        {"QRT1", {0x40}, 2, true},
        {"QRT1", {0x42}, 0, false},
        {"QRT2", {0x02, 0x00}, 1, true},
        {"QRT2", {0x06, 0x00}, 1, true},
        {"QRT2", {0x04, 0x00}, 2, true},
        {"QRT2", {0x00, 0x02}, 0, false}, // little-endian: 0x0200 is no button
        {"QRT3", {0x01}, 0, false},
        {"QRT3", {0x00}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " " + std::to_string(c.answer[0]));
        // QRT1 and QRT2 share one product ID, so the serial number has to tell them apart.
        const VykDeviceInfo* model = VykDeviceInfoManager::sharedInstance().deviceInfoWithProductId(
            std::string(c.serial) == "QRT3" ? Maker::ProductIDQRT3 : Maker::ProductIDQRT2, std::string(c.serial));
        ASSERT_NE(model, nullptr);
        auto record = model->deviceInfo();
        record->setLocationId(0x03142000);
        record->setCurrentStatus({c.answer});
        EXPECT_EQ(record->buttonStatusForCurrentStatus(), c.status);
        const auto event = record->notificationForCurrentStatus();
        ASSERT_EQ(event != nullptr, c.event);
        if (event) {
            EXPECT_EQ(event->buttonStatus(), c.status);
            EXPECT_EQ(event->locationID(), 0x03142000u);
            EXPECT_EQ(event->venderID(), Maker::VendorID);
            EXPECT_EQ(event->productID(), model->productId());
        }
        // An answer of another number of blocks changes nothing.
        record->setCurrentStatus({});
        EXPECT_EQ(record->buttonStatusForCurrentStatus(), c.status);
        // Compares the notifications themselves, so the record must hand out the same one again,
        // or null again, while its status has not changed.
        EXPECT_EQ(record->notificationForCurrentStatus(), event);
    }
}

TEST(VykDeviceInfo, ModelsSortByProductIdKeepingQRT1BeforeQRT2)
{
    const auto& models = VykDeviceInfoManager::sharedInstance().supportedDeviceArray();
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]->serialNumber(), "QRT1");
    EXPECT_EQ(models[1]->serialNumber(), "QRT2");
    EXPECT_EQ(models[2]->serialNumber(), "QRT3");
    const auto& manager = VykDeviceInfoManager::sharedInstance();
    // Without a serial number the shared product ID yields QRT1, the earlier of the two models, so
    // a change to the sort order may change this answer.
    EXPECT_EQ(manager.deviceInfoWithProductId(Maker::ProductIDQRT2, std::nullopt)->serialNumber(), "QRT1");
    EXPECT_EQ(manager.deviceInfoWithProductId(Maker::ProductIDQRT2, std::string("QRT2"))->serialNumber(), "QRT2");
    // Product ID and serial number must both fit the same model, and the next line shows that case
    // counts.
    EXPECT_EQ(manager.deviceInfoWithProductId(Maker::ProductIDQRT2, std::string("QRT3")), nullptr);
    EXPECT_EQ(manager.deviceInfoWithProductId(Maker::ProductIDQRT2, std::string("qrt1")), nullptr);
    EXPECT_EQ(manager.deviceInfoWithProductId(0x0999, std::nullopt), nullptr);
}

TEST(VykUSBDevice, SerialNumberKeepsWithinTheReturnedAndTheDescriptorsLength)
{
    struct Case {
        platform::Bytes descriptor;
        std::optional<std::string> serial;
    };
    // Characters are read up to the smaller of the bytes returned and the length in the first
    // byte. The second row claims 10 but has 7 bytes, so 'T' counts although its high byte is
    // missing; the third has 10 but claims 6, which leaves "QR". A single character gives no
    // serial, and neither does a type byte other than 0x03.
    const Case cases[] = {
        {FakeVykTransport::serialDescriptorOf("QRT3"), "QRT3"},
        // The device returned fewer bytes than the descriptor claims.
        {{10, 0x03, 'Q', 0, 'R', 0, 'T'}, "QRT"},
        // The descriptor ends before the bytes returned do.
        {{6, 0x03, 'Q', 0, 'R', 0, 'T', 0, '3', 0}, "QR"},
        {{4, 0x03, 'Q', 0}, std::nullopt},
        {{2, 0x03}, std::nullopt},
        {{10, 0x02, 'Q', 0, 'R', 0, 'T', 0, '1', 0}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykUSBDevice::getSerialNumber(c.descriptor), c.serial);
}

// ---- The monitor --------------------------------------------------------------------------------

constexpr std::uint32_t kLocationA = 0x03142000;
// Differs from kLocationA, so an event's location tells which of two cameras it came from.
constexpr std::uint32_t kLocationB = 0x03150000;

class VykMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time is taken when the observer runs, so it shows the poll or repeat that posted the
        // event, not the moment the test moved the button.
        center.addObserver(VykButtonStatusDidChangeNotification, [this](const platform::Notification& n) {
            events.push_back({elapsedMs(), std::int32_t(n.userInfo.at("buttonStatus").integerValue()),
                std::uint32_t(n.userInfo.at("locationID").integerValue())});
        });
    }

    // `idle` is what the camera answers until setAnswer changes it. The reference comes from the
    // transport and must be used before the next attach.
    FakeVykTransport::Camera& attach(
        std::string serial, std::uint16_t product, std::uint32_t location, std::string key, platform::Bytes idle)
    {
        return transport.attach({{Maker::VendorID, product, location, std::move(key)},
            FakeVykTransport::serialDescriptorOf(serial), std::uint8_t(0), std::move(idle)});
    }
    void start()
    {
        monitor = std::make_unique<VykMainController>(transport, center);
        // Virtual time stands still while the monitor is made, so zero is the moment of its
        // construction; a second start() sets zero anew.
        started = scheduler.clock().steadyNow();
    }
    long elapsedMs() const
    {
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.clock().steadyNow() - started).count());
    }
    void advance(platform::TimerScheduler::Duration step) { scheduler.advanceBy(step); }

    struct Event {
        long ms;
        std::int32_t status;
        std::uint32_t location;
        bool operator==(const Event&) const = default;
    };

    platform::VirtualTimerScheduler scheduler;
    // Must be in place before the monitor is made, so that its timers run on the virtual clock.
    platform::ScopedMainTimerScheduler installed {scheduler};
    platform::NotificationCenter center;
    FakeVykTransport transport;
    // Declared after the scheduler, center and transport, so it is destroyed before them and can
    // still remove its watches.
    std::unique_ptr<VykMainController> monitor;
    platform::Clock::SteadyTime started;
    std::vector<Event> events;
};

TEST_F(VykMonitorTest, HeldZoomInRepeatsEveryTenthSecondThenEvery150msUntilReleased)
{
    attach("QRT1", Maker::ProductIDQRT2, kLocationA, "a", {0x42});
    start();
    advance(100ms);
    ASSERT_TRUE(events.empty());
    transport.setAnswer("a", platform::Bytes {0x02}); // zoom in held
    advance(100ms); // the first poll that sees it, at 200 ms
    advance(900ms); // until 1100 ms
    transport.setAnswer("a", platform::Bytes {0x42}); // released: the poll at 1200 ms sees it
    advance(1000ms);
    std::vector<long> times;
    for (const Event& e : events) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.location, kLocationA);
        times.push_back(e.ms - 200);
    }
    // Counted from the press seen at 200 ms: five repeats 100 ms apart, then gaps of 150 ms. The
    // last, at 1150 ms on the clock, comes after the release at 1100 ms because no poll has seen
    // that yet; the poll at 1200 ms stops the one due at 1300 ms.
    EXPECT_EQ(times, (std::vector<long> {0, 100, 200, 300, 400, 500, 650, 800, 950}));
    monitor->stop();
}

TEST_F(VykMonitorTest, RecordButtonGivesOneEventPerChange)
{
    attach("QRT3", Maker::ProductIDQRT3, kLocationA, "a", {0x01});
    start();
    advance(300ms);
    transport.setAnswer("a", platform::Bytes {0x00}); // pressed and held
    advance(500ms);
    transport.setAnswer("a", platform::Bytes {0x01}); // released
    advance(500ms);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event {400, 3, kLocationA}));
    // The release, scripted at 800 ms and polled at 900 ms, carries status 3 just like the press,
    // so the status alone does not tell the two apart. The polls in between, with the button held,
    // add nothing.
    EXPECT_EQ(events[1], (Event {900, 3, kLocationA}));
}

TEST_F(VykMonitorTest, RequestsCarryEachModelsFields)
{
    attach("QRT1", Maker::ProductIDQRT2, kLocationA, "a", {0x42});
    auto& second = attach("QRT2", Maker::ProductIDQRT2, kLocationB, "b", {0x00, 0x00});
    // Set before start, so the monitor finds it; it returns as the low byte of wIndex below.
    second.videoControlInterface = 1;
    start();
    advance(100ms);
    ASSERT_EQ(transport.requests.size(), 2u);
    const auto& vendor = transport.requests[0];
    EXPECT_EQ(vendor.key, "a");
    // 0xC1 is a vendor request that reads from an interface; QRT1 answers in one byte.
    EXPECT_EQ(std::tuple(vendor.bmRequestType, vendor.bRequest, vendor.wValue, vendor.wIndex, vendor.wLength),
        std::tuple(std::uint8_t(0xC1), std::uint8_t(0x00), std::uint16_t(0), std::uint16_t(0x84), std::uint16_t(1)));
    const auto& uvc = transport.requests[1];
    EXPECT_EQ(uvc.key, "b");
    // 0xA1 is a class request that reads from an interface, and 0x81 is GET_CUR. The high byte of
    // wValue is the selector, 0x0A; wIndex joins unit 3 and interface 1 into 0x0301. QRT2 answers
    // in two bytes.
    EXPECT_EQ(std::tuple(uvc.bmRequestType, uvc.bRequest, uvc.wValue, uvc.wIndex, uvc.wLength),
        std::tuple(
            std::uint8_t(0xA1), std::uint8_t(0x81), std::uint16_t(0x0A00), std::uint16_t(0x0301), std::uint16_t(2)));
}

TEST_F(VykMonitorTest, UnknownSerialOrMissingInterfaceGivesNoEvents)
{
    // The product ID is a supported one, so the serial number alone rules this camera out. The
    // 0x00 given to both cameras would read as a pressed button on QRT1 or QRT3, so silence is not
    // due to an idle answer.
    attach("XYZ9", Maker::ProductIDQRT2, kLocationA, "a", {0x00});
    auto& noInterface = attach("QRT3", Maker::ProductIDQRT3, kLocationB, "b", {0x00});
    noInterface.videoControlInterface = std::nullopt;
    start();
    advance(1000ms);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(transport.requests.empty());
}

TEST_F(VykMonitorTest, FirstCameraWithAnEventWinsThePoll)
{
    attach("QRT1", Maker::ProductIDQRT2, kLocationA, "a", {0x42});
    attach("QRT3", Maker::ProductIDQRT3, kLocationB, "b", {0x01});
    start();
    advance(100ms);
    transport.setAnswer("b", platform::Bytes {0x00}); // b's record button
    advance(100ms);
    transport.setAnswer("a", platform::Bytes {0x40}); // a's zoom out, b still held: a comes first
    transport.setAnswer("b", platform::Bytes {0x01}); // and b released
    advance(100ms);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event {200, 3, kLocationB}));
    // At 300 ms both cameras have a change, a's zoom out and b's release, yet the poll posts a
    // single event, for a.
    EXPECT_EQ(events[1], (Event {300, 2, kLocationA}));
}

TEST_F(VykMonitorTest, CamerasComeAndGoWhileItRuns)
{
    start();
    // The poll at 100 ms finds nothing, so the next is at 1100 ms; a camera attached now, its
    // button already down, stays unnoticed until then.
    advance(100ms); // no camera: the next poll after a second
    attach("QRT3", Maker::ProductIDQRT3, kLocationA, "a", {0x00});
    advance(900ms);
    EXPECT_TRUE(events.empty());
    advance(100ms);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event {1100, 3, kLocationA}));
    transport.detach("a");
    // The transport records requests even for a key that is gone, so a list still empty after
    // three seconds shows that the monitor stopped asking.
    transport.requests.clear();
    advance(3000ms);
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(VykMonitorTest, FailedRequestEndsARepeatAndAFailedWatchIsTriedAgain)
{
    attach("QRT1", Maker::ProductIDQRT2, kLocationA, "a", {0x02});
    start();
    advance(1000ms); // repeating since 600 ms
    // Eight events by now: 100 to 600 ms in steps of 100, then 750 and 900 ms. The next repeat, at
    // 1050 ms, comes before the poll at 1100 ms that fails, hence the one extra event below.
    const std::size_t before = events.size();
    transport.setAnswer("a", std::nullopt);
    advance(1000ms);
    EXPECT_EQ(events.size(), before + 1); // the repeat due before the failed poll
    transport.setAnswer("a", platform::Bytes {0x02});
    events.clear();
    advance(100ms);
    ASSERT_EQ(events.size(), 1u); // a fresh press, not a repeat

    monitor.reset();
    // Destroying the monitor must take back its watches, as their callbacks would otherwise
    // outlive it.
    EXPECT_EQ(transport.watchCount(), 0u);
    transport.failWatch = true;
    // Capturing begins before start(), because the failing watch is reported while the monitor is
    // being made.
    testing::internal::CaptureStderr();
    start();
    transport.failWatch = false;
    advance(100ms);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QRT1Vyk:IOServiceMatching failure.\n");
    // The first poll registers again, and the count equals the number of supported models,
    // although two of them share a product ID.
    EXPECT_EQ(transport.watchCount(), 3u);
}

// ---- Button companions --------------------------------------------------------------------------

TEST(ProcessControl, EndsOnlyListedProcessesOfThisUser)
{
    FakeProcessControl control;
    // With the fake's default user 1000, just 10 and 13 qualify: 14 has a path that merely begins
    // like a listed one, and 15 has none to compare.
    control.processes = {
        {10, 1000, "/opt/maker/companion"}, {11, 1001, "/opt/maker/companion"}, // another user's
        {12, 1000, "/usr/bin/editor"}, {13, 1000, "/opt/maker/companion"}, {14, 1000, "/opt/maker/companion-old"},
        {15, 1000, ""}, // executable unreadable
    };
    EXPECT_TRUE(control.terminateProcesses({}).empty());
    EXPECT_TRUE(control.signalled.empty());

    const auto ended = control.terminateProcesses({"/opt/maker/other", "/opt/maker/companion"});
    // A path is returned once although two of its processes were ended, and a listed path with no
    // process is left out.
    EXPECT_EQ(ended, (std::vector<std::filesystem::path> {"/opt/maker/companion"}));
    EXPECT_EQ(control.signalled, (std::vector<pid_t> {10, 13}));

    // The relative path is skipped; the absolute one is started.
    control.launchApplications({"relative/tool", "/opt/maker/companion"});
    EXPECT_EQ(control.launched, (std::vector<std::filesystem::path> {"/opt/maker/companion"}));
}

} // namespace
