/*
 * Opens simulated units on the device-watch thread and checks which are accepted, how contacts are
 * numbered, which properties are gathered and which actions come out. A played report is read on
 * that thread, so settle must come between play and take, or the actions may not be there yet. The
 * owner records each action as text, and take gives what came since the last call. Each owner is
 * declared before its devices and so outlives them, which matters because a device that goes still
 * sends releases.
 */
#include "04_Quillan/CursorController/HIDDevice.h"

#include "04_Quillan/CursorController/DeviceWatchFixture.h"
#include "platform/input/TestDescriptors.h"

#include <cerrno>
#include <thread>

using namespace testdescriptors;
using platform::Value;

namespace {

using HIDDeviceTest = DeviceWatchFixture;

// The contact index of every element that carries one, in flat-list order, as "usage:index".
std::vector<std::string> numbering(const HIDDevice& device)
{
    // Follows the flat next links, so the elements of nested collections are met without
    // recursion. Collections are skipped, and usages are printed in decimal: 0x42 shows as "66".
    std::vector<std::string> result;
    for (const recElement* e = device.rootElement(); e; e = e->next) {
        if (e->type != kHIDElementTypeCollection)
            result.push_back(std::to_string(e->usage) + ":" + std::to_string(e->contactIndex));
    }
    return result;
}

} // namespace

// A refused interface gives null. One that is accepted but cannot be opened gives a device that
// reads nothing, which play shows by answering 0.
TEST_F(HIDDeviceTest, OnlyGenericDesktopAndDigitizerInterfacesOpen)
{
    RecordingPenOwner owner;
    EXPECT_FALSE(open(backend.addDevice("vendor", vendorOnly()), &owner)) << "primary page 0xFF00";
    EXPECT_FALSE(open(backend.addDevice("broken", {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01}), &owner)) << "no elements";

    auto pen = open(backend.addDevice("pen", penDigitizer()), &owner);
    ASSERT_TRUE(pen);
    std::int32_t page = 0, usage = 0;
    pen->getPageUsage(&page, &usage);
    EXPECT_EQ(page, 0x0D);
    EXPECT_EQ(usage, 0x02);
    EXPECT_EQ(pen->numContacts(), 1u);
    // Custom report ids are found through the elements: this pen describes 16 and 17 but not 18.
    EXPECT_TRUE(pen->hasCustomReportIdElement(16));
    EXPECT_TRUE(pen->hasCustomReportIdElement(17));
    EXPECT_FALSE(pen->hasCustomReportIdElement(18));
    EXPECT_EQ(pen->eventHandler()->numContacts(), 1u);

    auto mouse = open(backend.addDevice("mouse", testdescriptors::mouse()), &owner);
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->numContacts(), 1u);

    // Opening may fail (no access to the node): the device exists and reads nothing.
    const auto lockedService = backend.addDevice("locked", penDigitizer());
    backend.setOpenFailure("locked", EACCES);
    auto locked = open(lockedService, &owner);
    ASSERT_TRUE(locked);
    EXPECT_EQ(backend.play("locked", penReport(true, false, true, 1, 1)), 0);

    // Queue callbacks need an event loop on the thread that opens.
    std::unique_ptr<HIDDevice> noLoop;
    // A plain std::thread has no event loop, so creation gives null. The join comes before noLoop
    // is read.
    std::thread plain(
        [&] { noLoop = HIDDevice::initWithServiceOwnerHidArranger(backend, lockedService, &owner, nullptr); });
    plain.join();
    EXPECT_FALSE(noLoop);
}

// The contact maximum the device declares decides the numbering, not the number of finger
// collections alone. With a maximum of 10 each collection gets its own index; without one there is
// a single contact and every element stays at index 0.
TEST_F(HIDDeviceTest, ATouchScreenOfTenContactsNumbersEachFingerCollection)
{
    RecordingPenOwner owner;
    auto ten = open(backend.addDevice("ten", touchScreen(10, 10)), &owner);
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->numContacts(), 10u);
    std::vector<std::string> expected;
    for (int contact = 0; contact < 10; ++contact) {
        // Tip switch 0x42, in range 0x32, contact identifier 0x51, X 0x30 and Y 0x31, in decimal.
        // Ten fingers of five elements plus the two counts make 52 entries.
        for (const char* usage : {"66", "50", "81", "48", "49"})
            expected.push_back(std::string(usage) + ":" + std::to_string(contact));
    }
    expected.push_back("84:0"); // contact count
    expected.push_back("85:0"); // contact count maximum
    EXPECT_EQ(numbering(*ten), expected);
    // Starts at -1 so that the 0 for contact 10, one past the last, is seen to be written and not
    // left over.
    std::int64_t reportId = -1;
    ten->getReportIdReportId(9, &reportId);
    EXPECT_EQ(reportId, 1);
    ten->getReportIdReportId(10, &reportId);
    EXPECT_EQ(reportId, 0);

    auto withoutMaximum = open(backend.addDevice("one", touchScreen(10, std::nullopt)), &owner);
    ASSERT_TRUE(withoutMaximum);
    EXPECT_EQ(withoutMaximum->numContacts(), 1u);
    for (const std::string& entry : numbering(*withoutMaximum))
        EXPECT_EQ(entry.substr(entry.find(':')), ":0") << entry;

    auto many = open(backend.addDevice("many", touchScreen(3, 20)), &owner);
    EXPECT_EQ(many->numContacts(), 12u) << "the handler keeps 12 contacts at most";
    auto none = open(backend.addDevice("none", touchScreen(2, 0)), &owner);
    EXPECT_EQ(none->numContacts(), 0u) << "a maximum of 0 is taken as it is";
}

// A property of the device itself wins over one of its USB ancestors, so the product stays "Own
// name" while vendor, product id and maker come from the ancestors under other keys. Of the
// interface entries the number is taken and the class is not.
TEST_F(HIDDeviceTest, PropertiesFallBackToTheUsbDeviceAndMakeTheIdentifier)
{
    RecordingPenOwner owner;
    const Value::Dictionary own {{"LocationID", 0x01123000}, {"Product", "Own name"}};
    const Value::Dictionary usbInterface {{"bInterfaceNumber", 2}, {"bInterfaceClass", 3}};
    const Value::Dictionary usbDevice {{"idVendor", 0x1234}, {"idProduct", 0x5678}, {"USB Vendor Name", "Maker"},
        {"USB Product Name", "Ancestor name"}};
    auto device = open(backend.addDevice("pen", penDigitizer(), own, {usbInterface, usbDevice}), &owner);
    ASSERT_TRUE(device);
    const auto& p = device->properties();
    EXPECT_EQ(p.at("VendorID").integerValue(), 0x1234);
    EXPECT_EQ(p.at("ProductID").integerValue(), 0x5678);
    EXPECT_EQ(*p.at("Manufacturer").asString(), "Maker");
    EXPECT_EQ(*p.at("Product").asString(), "Own name");
    EXPECT_EQ(p.at("bInterfaceNumber").integerValue(), 2);
    EXPECT_FALSE(p.contains("bInterfaceClass"));
    std::int16_t v1 = 0, v2 = 0, v3 = 0;
    // Location 0x01123000 splits into its upper half 0x0112 and lower half 0x3000, and the third
    // value is the interface number 2. The identifier puts them at bits 32, 16 and 8: the 2 ends
    // up as 0x0200.
    device->getV1V2V3(&v1, &v2, &v3);
    EXPECT_EQ(std::uint16_t(v1), 0x0112);
    EXPECT_EQ(std::uint16_t(v2), 0x3000);
    EXPECT_EQ(v3, 2);
    EXPECT_EQ(device->identifier(), 0x0112'3000'0200u);

    // The vendor and product go with every proximity action.
    backend.play("pen", penReport(false, false, true, 10, 10));
    settle();
    EXPECT_EQ(owner.lastVendor, 0x1234u);
    EXPECT_EQ(owner.lastProduct, 0x5678u);
}

TEST_F(HIDDeviceTest, StandardReportsBecomeActionsAndResetOrReleaseLetsGo)
{
    RecordingPenOwner owner;
    auto pen = open(backend.addDevice("pen", penDigitizer()), &owner);
    backend.play("pen", penReport(false, false, true, 100, 200));
    backend.play("pen", penReport(true, false, true, 100, 200));
    settle();
    EXPECT_EQ(owner.take(), (Actions {"0 in 100,200", "0 move 100,200", "0 down 100,200"}));
    // Calls the device's own reset: the held tip is released and proximity ends, but the device
    // stays open and reads the next report.
    pen->reset();
    EXPECT_EQ(owner.take(), (Actions {"0 up 100,200", "0 out 100,200"}));

    backend.play("pen", penReport(false, true, true, 300, 400));
    settle();
    EXPECT_EQ(owner.take(), (Actions {"0 in 300,400", "0 rdown 300,400"}));
    // Resets the pointer and so destroys the device, which releases the held side button in the
    // same way.
    pen.reset();
    EXPECT_EQ(owner.take(), (Actions {"0 rup 300,400", "0 out 300,400"}));
    EXPECT_EQ(backend.play("pen", penReport(true, false, true, 1, 1)), 0) << "a released device reads nothing";

    // Values of elements outside the tree (the other maker page) are skipped; the rest of the report counts.
    auto mouse = open(backend.addDevice("mouse", testdescriptors::mouse()), &owner);
    backend.play("mouse", {0x01, 0x05, 0x00, 0xEE});
    settle();
    EXPECT_EQ(owner.take(), (Actions {"0 in 5,0", "0 down 5,0"}));
}
