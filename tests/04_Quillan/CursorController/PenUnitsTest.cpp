#include "04_Quillan/CursorController/CHIDArranger.h"
#include "04_Quillan/CursorController/HIDArrangerCallback.h"

#include "04_Quillan/CursorController/DeviceWatchFixture.h"
#include "platform/input/TestDescriptors.h"

using namespace testdescriptors;

namespace {

// Units whose own records come merged through the arranger, as the pen controller wires them.
class PenUnitsTest : public DeviceWatchFixture {
protected:
    void SetUp() override
    {
        DeviceWatchFixture::SetUp();
        publishMainDisplay(1920, 1080);
        arranger.SetCallback([this](_HID hid) { HIDArrangerCallback(hid, devices); });
        arranger.Start();
    }
    void TearDown() override { arranger.Abort(); }

    // Opens the unit for its owner and lists it.
    std::unique_ptr<HIDDevice> attach(const char* key, const Bytes& descriptor, RecordingPenOwner& owner)
    {
        auto device = open(backend.addDevice(key, descriptor), &owner, &arranger);
        owner.device = device.get();
        listed.push_back(std::shared_ptr<HIDArrangerPenDevice>(&owner, [](HIDArrangerPenDevice*) {}));
        devices.publish(listed);
        return device;
    }

    CHIDArranger arranger;
    PublishedPenDeviceList devices;
    HIDArrangerPenDeviceList listed;
};

constexpr std::uint8_t kBoth = kHIDFingerTouching | kHIDFingerInRange;

} // namespace

TEST_F(PenUnitsTest, APenAcrossTwoDisplaysAndTwoFingersBecomeTheirActions)
{
    RecordingPenOwner penOwner, touchOwner;
    auto pen = attach("pen unit", penDigitizer(), penOwner);
    auto touch = attach("touch unit", touchScreen(2, 10, true), touchOwner);
    ASSERT_TRUE(pen && touch);

    // Every report carries as many records as its field holds. Hover on the left display, press and draw to the
    // seam, lift there and press again beyond it (the stroke goes on), release on the right display.
    backend.play("pen unit",
        vendorReport(16,
            {penRecord(0, 0x4000, 0x4000, 1, 2), penRecord(kHIDPenTip, 0x7000, 0x4000, 1, 2),
                penRecord(kHIDPenTip, 0x7800, 0x4000, 1, 2)},
            kPenFieldBytes));
    backend.play("pen unit",
        vendorReport(16,
            {penRecord(0, 0x7F00, 0x4000, 1, 2), penRecord(kHIDPenTip, 0x0100, 0x4000, 2, 2),
                penRecord(0, 0x4000, 0x4000, 2, 2)},
            kPenFieldBytes));
    // One finger on each display (each display's records carry its own number), then both lift.
    backend.play("touch unit",
        vendorReport(18,
            {touchRecord({{5, kBoth, 0x2000, 0x2000}}, 1, 2), touchRecord({{6, kBoth, 0x2000, 0x2000}}, 2, 2)},
            kTouchFieldBytes));
    backend.play("touch unit",
        vendorReport(18, {touchRecord({{5, 0, 0x2000, 0x2000}}, 1, 2), touchRecord({{6, 0, 0x2000, 0x2000}}, 2, 2)},
            kTouchFieldBytes));

    ASSERT_TRUE(penOwner.waitForActions(6));
    EXPECT_EQ(penOwner.actions(),
        (Actions {"0 in 960,540", "0 move 960,540", "0 down 1680,540", "0 drag 1800,540", "0 drag 1935,540",
            "0 up 2880,540"}))
        << "the release at the seam was held and dropped: the stroke went on";
    ASSERT_TRUE(touchOwner.waitForActions(8));
    EXPECT_EQ(touchOwner.actions(),
        (Actions {"0 in 480,270", "0 down 480,270", "1 in 2400,270", "1 down 2400,270", "0 up 480,270", "0 out 480,270",
            "1 up 2400,270", "1 out 2400,270"}));
}

TEST_F(PenUnitsTest, RecordsGoToTheFirstListedUnitWithTheirReportIdAndNowhereWithoutOne)
{
    RecordingPenOwner mouseOwner, penOwner, secondPenOwner;
    auto mouse = attach("mouse", testdescriptors::mouse(), mouseOwner);
    auto first = attach("first", penDigitizer(), penOwner);
    auto second = attach("second", penDigitizer(), secondPenOwner);
    const Bytes hover = penRecord(0, 0x1000, 0x1000, 1, 1);
    backend.play("second", vendorReport(17, {hover, hover, hover}, kPenFieldBytes));
    ASSERT_TRUE(penOwner.waitForActions(2));
    EXPECT_EQ(penOwner.actions(), (Actions {"0 in 240,135", "0 move 240,135"}));

    // With no unit of report 18 listed, a touch record reaches nobody; the pen's next record still arrives.
    const _HID touchRecordAlone = makeHID(kHIDReportIdTouch, touchRecord({{1, kBoth, 10, 10}}, 1, 1));
    HIDArrangerCallback(touchRecordAlone, devices);
    const Bytes next = penRecord(0, 0x2000, 0x1000, 1, 1);
    backend.play("first", vendorReport(16, {next, next, next}, kPenFieldBytes));
    ASSERT_TRUE(penOwner.waitForActions(3));
    EXPECT_EQ(penOwner.actions().back(), "0 move 480,135");
    EXPECT_TRUE(mouseOwner.actions().empty());
    EXPECT_TRUE(secondPenOwner.actions().empty());
}
