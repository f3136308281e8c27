/*
 * Drives ZAMUVCController against a recording USB transport and checks descriptor parsing, request
 * encoding, value decoding and the cases in which a request is refused. A typical test adds a
 * device with descriptor bytes, builds a controller for the device's location, then compares
 * entity ids, enabled controls or recorded requests. Building the controller already queries
 * ranges, so replies needed at set-up must be in place before it, and tests that count requests
 * clear the recording after it. Table-driven descriptor tests make a new transport for each row,
 * which keeps devices and requests of different rows apart.
 */
#include <gtest/gtest.h>

#include "UVCDescriptorFixtures.h"

#include "04_Quillan/Camera/ZAMUVCController.h"

#include "platform/media/RecordingUsbTransport.h"

#include <map>

namespace {

// Shared by the fake device and the controller under test; the controller finds its camera by this
// number, so a mismatch leaves it without a device.
constexpr std::uint32_t kLocation = 0x03142000;

// The map sorts by name in byte order, whatever the order below. "AExposure" therefore comes
// before "AbsoluteRoll", because a capital E sorts before a small b.
std::map<std::string, bool> enabledControls(const ZAMUVCController& c)
{
    return {{"AutoExposure", c.AutoExposure().enabled != 0}, {"AExposure", c.AExposure().enabled != 0},
        {"AutoFocus", c.AutoFocus().enabled != 0}, {"PanTilt", c.PanTilt().enabled != 0},
        {"Zoom", c.Zoom().enabled != 0}, {"AbsoluteRoll", c.AbsoluteRoll().enabled != 0},
        {"Privacy", c.Privacy().enabled != 0}, {"Brightness", c.Brightness().enabled != 0},
        {"Contrast", c.Contrast().enabled != 0}, {"Gain", c.Gain().enabled != 0},
        {"Saturation", c.Saturation().enabled != 0}, {"Sharpness", c.Sharpness().enabled != 0},
        {"WhiteBalanceTemp", c.WhiteBalanceTemp().enabled != 0},
        {"WhiteBalanceTempAuto", c.WhiteBalanceTempAuto().enabled != 0}};
}

// Names come out in the map's order, so expected lists must be written in that order too or the
// vector comparison fails.
std::vector<std::string> enabledNames(const ZAMUVCController& c)
{
    std::vector<std::string> names;
    for (const auto& [name, enabled] : enabledControls(c)) {
        if (enabled)
            names.push_back(name);
    }
    return names;
}

class UVCControllerTest : public ::testing::Test {
protected:
    // A camera with these descriptor bytes; the responder answers GET requests by (request, selector).
    void addCamera(std::optional<platform::Bytes> descriptor, std::optional<std::uint8_t> interface = 0,
        std::uint32_t location = kLocation)
    {
        usb.addDevice({{0xF1E5, 0x0104, location, "3-1.4.2"}, std::move(descriptor), interface});
        // The lambda reads answers when a request arrives, not when the camera is added, so a test
        // can change a reply after the controller exists.
        usb.setResponder([this](const platform::RecordingUsbTransport::Request& r) -> std::optional<platform::Bytes> {
            // Bit 7 of bmRequestType gives the direction. A SET (0x21) has it clear and succeeds
            // with no data; a GET (0xA1) goes on to the lookup.
            if ((r.bmRequestType & 0x80) == 0)
                return platform::Bytes {};
            // The selector is the high byte of wValue: 0x0B00 gives 0x0B. The entity in wIndex is
            // not part of the key, so zoom on the terminal and automatic white balance on the
            // unit, both selector 0x0B, share one answer.
            auto found = answers.find({r.bRequest, std::uint8_t(r.wValue >> 8)});
            // An unlisted GET fails instead of returning zero bytes, which lets tests leave out
            // replies to exercise failed reads.
            if (found == answers.end())
                return std::nullopt;
            return found->second;
        });
    }

    // Controllers are locals of the test bodies, so they are gone before this transport is
    // destroyed.
    platform::RecordingUsbTransport usb;
    // Keyed by request code and selector; the bytes are little-endian, as they would arrive from
    // the camera.
    std::map<std::pair<std::uint8_t, std::uint8_t>, platform::Bytes> answers;
};

// Eleven of the fourteen listed controls are declared; gain, saturation and sharpness are not. An
// undeclared control still has a record with its name, so callers must look at enabled, not at
// whether the record exists.
TEST_F(UVCControllerTest, TheDescriptorGivesTheEntityIdsAndTheDeclaredControls)
{
    addCamera(documentCameraDescriptor());
    ZAMUVCController controller(kLocation, usb);
    EXPECT_EQ(controller.inputTerminalID(), 3);
    EXPECT_EQ(controller.processingUnitID(), 5);
    EXPECT_EQ(enabledNames(controller),
        (std::vector<std::string> {"AExposure", "AbsoluteRoll", "AutoExposure", "AutoFocus", "Brightness", "Contrast",
            "PanTilt", "Privacy", "WhiteBalanceTemp", "WhiteBalanceTempAuto", "Zoom"}));
    EXPECT_EQ(controller.Zoom().control->name, std::string("zoom"));
    EXPECT_EQ(controller.Gain().control->name, std::string("gain"));
    EXPECT_EQ(controller.Gain().enabled, 0u);
}

TEST_F(UVCControllerTest, SetUpReadsRangesDefaultsAndStepsOfEnabledControlsOnly)
{
    answers[{UVC_GET_MIN, 0x0B}] = {100, 0};
    // Low byte first: 0x01F4 is 500.
    answers[{UVC_GET_MAX, 0x0B}] = {0xF4, 0x01};
    answers[{UVC_GET_DEF, 0x0B}] = {100, 0};
    answers[{UVC_GET_RES, 0x0B}] = {10, 0};
    answers[{UVC_GET_MIN, 0x0F}] = {0x4C, 0xFF}; // roll -180
    // 0x00B4 is 180. The minimum above, 0xFF4C, is 65356 unsigned and becomes -180 only when read
    // as a signed 16-bit value.
    answers[{UVC_GET_MAX, 0x0F}] = {0xB4, 0x00};
    addCamera(documentCameraDescriptor());
    ZAMUVCController controller(kLocation, usb);
    uvc_control zoom = controller.Zoom();
    EXPECT_EQ(zoom.range.min, 100);
    EXPECT_EQ(zoom.range.max, 500);
    EXPECT_EQ(zoom.defaultValue, 100);
    EXPECT_EQ(zoom.resolution, 10);
    EXPECT_EQ(controller.AbsoluteRoll().range.min, -180);
    EXPECT_EQ(controller.AbsoluteRoll().range.max, 180);
    // A failed read stores 0; privacy declares no range, so none was asked.
    EXPECT_EQ(controller.Brightness().range.max, 0);
    // Nothing was cleared after construction, so this walks the set-up requests themselves. The
    // high byte of wIndex is the entity id. It has to be checked with the selector, because
    // terminal and unit number their selectors independently.
    for (const auto& request : usb.requests()) {
        bool unit = (request.wIndex >> 8) == 5;
        EXPECT_FALSE(unit && (request.wValue >> 8) == 0x04) << "gain is not declared";
        EXPECT_FALSE(!unit && (request.wValue >> 8) == 0x11) << "privacy has no range, default or step";
    }
    // Set-up sends device requests: open, request, close each time.
    auto log = usb.log();
    // An assertion rather than an expectation, since the lines below index into the log.
    ASSERT_GE(log.size(), 5u);
    // The entity ids are handed to both the interface and the device before the first open.
    EXPECT_EQ(log[0], "interface entities 3 5");
    EXPECT_EQ(log[1], "device entities 3 5");
    EXPECT_EQ(log[2], "device open");
}

// Ids that the descriptor does not supply fall back to 1 for the terminal and 2 for the unit.
// Damage is treated in two ways: a descriptor whose bLength runs past the end drops even the
// terminal parsed before it, while a total length larger than the bytes read still keeps what is
// there.
TEST_F(UVCControllerTest, DescriptorShapesAndTheirResults)
{
    struct Case {
        std::string name;
        platform::Bytes bytes;
        std::uint8_t terminal;
        std::uint8_t unit;
        std::vector<std::string> enabled;
    };
    // Control bitmaps are little-endian. For the terminal, {0, 2, 0} sets bit 9, Zoom; {0x02} sets
    // bit 1, AutoExposure; {0, 0, 0x02} sets bit 17, AutoFocus. For the unit, bit 0 is Brightness,
    // bit 1 Contrast and bit 9 Gain. A terminal that is not of the camera type 0x0201 still gives
    // its id, here 4, but its bitmap is ignored.
    std::vector<Case> cases = {
        {"no processing unit",
            DescriptorBuilder()
                .videoControlInterface()
                .videoControlHeader()
                .inputTerminal(1, 0x0201, {0, 2, 0})
                .build(),
            1, 2, {"Zoom"}},
        {"non-camera terminal",
            DescriptorBuilder()
                .videoControlInterface()
                .inputTerminal(4, 0x0200, {0xFF, 0xFF, 0xFF})
                .processingUnit(6, {0x01, 0x00})
                .build(),
            4, 6, {"Brightness"}},
        {"control size 1",
            DescriptorBuilder()
                .videoControlInterface()
                .inputTerminal(1, 0x0201, {0x02})
                .processingUnit(2, {0x02})
                .build(),
            1, 2, {"AutoExposure", "Contrast"}},
        {"control size 5 uses three bytes",
            DescriptorBuilder()
                .videoControlInterface()
                .inputTerminal(1, 0x0201, {0x00, 0x00, 0x02, 0xFF, 0xFF})
                .processingUnit(2, {0x00, 0x02, 0x00, 0xFF, 0xFF})
                .build(),
            1, 2, {"AutoFocus", "Gain"}},
        {"bmControls beyond bLength are not read",
            DescriptorBuilder().videoControlInterface().inputTerminal(7, 0x0201, {0x02, 0x02, 0x02}, 2).build(), 7, 2,
            {}},
        {"bLength 0", DescriptorBuilder().videoControlInterface().add({0, 0x24, 2, 9}).build(), 1, 2, {}},
        {"bLength 1", DescriptorBuilder().videoControlInterface().add({1}).build(), 1, 2, {}},
        {"bLength past the end",
            DescriptorBuilder().videoControlInterface().inputTerminal(1, 0x0201, {0x02}).add({40, 0x24, 5, 2}).build(),
            1, 2, {}},
        {"total length past the bytes read",
            DescriptorBuilder().videoControlInterface().inputTerminal(1, 0x0201, {0x02}).build(200), 1, 2,
            {"AutoExposure"}},
        {"not a configuration descriptor",
            [] {
                auto b = documentCameraDescriptor();
                // Byte 1 of a USB descriptor is its type. Changing it from 2, configuration, to 4,
                // interface, makes the parser reject the whole block although the rest is intact.
                b[1] = 4;
                return b;
            }(),
            1, 2, {}},
        {"an audio function's terminals are not the camera's",
            DescriptorBuilder()
                .videoControlInterface()
                .videoControlHeader()
                .interruptEndpoint()
                .audioControlInterface()
                .inputTerminal(9, 0x0201, {0xFF, 0xFF, 0xFF})
                .processingUnit(8, {0xFF, 0xFF})
                .build(),
            1, 2, {}},
        {"a streaming interface's descriptors are not the camera's",
            DescriptorBuilder()
                .videoControlInterface()
                .inputTerminal(1, 0x0201, {0x02})
                .videoStreamingInterface()
                .processingUnit(8, {0xFF, 0xFF})
                .build(),
            1, 2, {"AutoExposure"}},
        {"only the first video control interface",
            DescriptorBuilder()
                .audioControlInterface()
                .videoControlInterface()
                .inputTerminal(1, 0x0201, {0x02})
                .videoControlInterface(3)
                .inputTerminal(2, 0x0201, {0xFF, 0xFF, 0xFF})
                .build(),
            1, 2, {"AutoExposure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse one location, so a shared transport would hold several devices that match
        // it.
        platform::RecordingUsbTransport transport;
        transport.addDevice({{0xF1E5, 0x0104, kLocation, "k"}, c.bytes, 0});
        ZAMUVCController controller(kLocation, transport);
        EXPECT_EQ(controller.inputTerminalID(), c.terminal);
        EXPECT_EQ(controller.processingUnitID(), c.unit);
        EXPECT_EQ(enabledNames(controller), c.enabled);
    }
}

// Each row breaks one step between the wanted location and a readable descriptor. The controller
// must still be usable afterwards, reading 0 and sending nothing.
TEST_F(UVCControllerTest, WithoutADeviceAnInterfaceOrADescriptorEveryControlIsOffAndNothingIsSent)
{
    struct Case {
        std::string name;
        std::optional<platform::Bytes> descriptor;
        std::optional<std::uint8_t> interface;
        std::uint32_t deviceLocation;
        // Differs from deviceLocation in the first row only. In the second both are 0, so the
        // numbers match and the controller must still refuse the device.
        std::uint32_t wanted;
    };
    const Case cases[] = {
        {"no device at the location", documentCameraDescriptor(), 0, kLocation, 0x01100000},
        {"location 0 names no device", documentCameraDescriptor(), 0, 0, 0},
        {"no video control interface", documentCameraDescriptor(), std::nullopt, kLocation, kLocation},
        {"no descriptor", std::nullopt, 0, kLocation, kLocation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingUsbTransport transport;
        transport.addDevice({{0xF1E5, 0x0104, c.deviceLocation, "k"}, c.descriptor, c.interface});
        ZAMUVCController controller(c.wanted, transport);
        EXPECT_TRUE(enabledNames(controller).empty());
        // On a working camera this call and the next would send GET_INFO and GET_CUR; the empty
        // recording below shows that a disabled record stops both.
        EXPECT_FALSE(controller.isEnabledNow(controller.Zoom()));
        EXPECT_EQ(controller.getValueFrom(controller.Zoom()), 0);
        EXPECT_TRUE(transport.requests().empty());
    }
}

// Covers reads and writes on both entities, then calls that must be refused. The refused ones add
// nothing to the recording, so exactly five requests remain to be compared.
TEST_F(UVCControllerTest, RequestsAreEncodedByTheTable)
{
    answers[{UVC_GET_MIN, 0x02}] = {0x00, 0x80}; // brightness -32768
    answers[{UVC_GET_MAX, 0x02}] = {0xFF, 0x7F};
    // 0x012C is 300.
    answers[{UVC_GET_CUR, 0x0B}] = {0x2C, 0x01};
    // Two little-endian 32-bit values: 0x00000010 is 16 and 0xFFFFFFF0 is -16.
    answers[{UVC_GET_CUR, 0x0D}] = {0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF};
    // Interface 2 becomes the low byte of wIndex, so requests go to 0x0302 for terminal 3 and
    // 0x0502 for unit 5.
    addCamera(documentCameraDescriptor(), 2);
    ZAMUVCController controller(kLocation, usb);
    // Drops the set-up queries, which would otherwise shift the positions compared below.
    usb.clear();

    EXPECT_EQ(controller.getValueFrom(controller.Zoom()), 300);
    // -5 is 0xFFFB in 16 bits and goes out as FB FF.
    controller.setValueTo(-5, controller.Brightness());
    std::int32_t panTilt[2] = {0, 0};
    ASSERT_TRUE(controller.getDataFromDataLength(controller.PanTilt(), panTilt, 8));
    EXPECT_EQ(panTilt[0], 16);
    EXPECT_EQ(panTilt[1], -16);
    // -3600 is 0xFFFFF1F0, sent as F0 F1 FF FF; 7200 is 0x1C20, sent as 20 1C 00 00.
    std::int32_t moved[2] = {-3600, 7200};
    EXPECT_TRUE(controller.setDataPtrLengthTo(moved, 8, controller.PanTilt()));
    // No GET_INFO answer is set, so the read fails, but the request is recorded and its encoding
    // can still be checked.
    controller.getInfoFrom(controller.WhiteBalanceTempAuto());
    EXPECT_FALSE(controller.setDataPtrLengthTo(nullptr, 8, controller.PanTilt()));
    // Other entity kinds and type codes above 8 are refused without a request.
    EXPECT_FALSE(controller.setDataWithTypeForSelectorAt(1, 2, 0x01, 3));
    EXPECT_FALSE(controller.setDataWithTypeForSelectorAt(1, 9, 0x01, 2));
    // A refused read returns 0 just as a failed one does, so the request count below is what shows
    // that nothing was sent.
    EXPECT_EQ(controller.getDataForWithTypeFromSelectorAt(UVC_GET_CUR, 9, 0x0B, 2), 0);

    auto requests = usb.requests();
    // Must stop the test on a mismatch: the loop runs over requests and a sixth would index past
    // the expected table.
    ASSERT_EQ(requests.size(), 5u);
    struct Expected {
        std::uint8_t type, request;
        std::uint16_t value, index, length;
        platform::Bytes data;
    };
    const Expected expected[] = {
        {0xA1, 0x81, 0x0B00, 0x0302, 2, {}},
        {0x21, 0x01, 0x0200, 0x0502, 2, {0xFB, 0xFF}},
        {0xA1, 0x81, 0x0D00, 0x0302, 8, {}},
        {0x21, 0x01, 0x0D00, 0x0302, 8, {0xF0, 0xF1, 0xFF, 0xFF, 0x20, 0x1C, 0, 0}},
        {0xA1, 0x86, 0x0B00, 0x0502, 1, {}},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].target, "device");
        EXPECT_EQ(requests[i].bmRequestType, expected[i].type);
        EXPECT_EQ(requests[i].bRequest, expected[i].request);
        EXPECT_EQ(requests[i].wValue, expected[i].value);
        EXPECT_EQ(requests[i].wIndex, expected[i].index);
        EXPECT_EQ(requests[i].wLength, expected[i].length);
        EXPECT_EQ(requests[i].data, expected[i].data);
    }
}

TEST(ZAMUVCValueTest, ValuesAreDecodedByTheirTypeWithSignExtension)
{
    struct Case {
        std::int32_t type;
        platform::Bytes bytes;
        std::int64_t value;
    };
    // Codes 1, 3 and 5 are signed and 2, 4 and 6 unsigned, so 0xFF is -1 under 1 but 255 under 2.
    // Code 0 yields a truth value: 0x80 gives 1, not 128.
    const Case cases[] = {
        {0, {0x00}, 0},
        {0, {0x80}, 1},
        {1, {0xFF}, -1},
        {2, {0xFF}, 255},
        {3, {0x00, 0x80}, -32768},
        {4, {0x00, 0x80}, 32768},
        {5, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {6, {0xFE, 0xFF, 0xFF, 0xFF}, 4294967294},
        {7, {1, 0, 0, 0, 0, 0, 0, 0x80}, std::int64_t(0x8000000000000001ull)},
        {8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
    };
    for (const Case& c : cases) {
        platform::Bytes padded = c.bytes;
        // Fills the bytes after the value with 0xEE. A decoder reading more than the type's width
        // would pick them up and fail, and the widest types still have eight bytes to read.
        padded.resize(8, 0xEE);
        EXPECT_EQ(ZAMUVCController::decodeValue(padded.data(), c.type), c.value) << "type " << c.type;
    }
    EXPECT_EQ(ZAMUVCController::sizeOfType(4), 2);
    EXPECT_EQ(ZAMUVCController::sizeOfType(7), 8);
    // Size 0 marks an unknown type code.
    EXPECT_EQ(ZAMUVCController::sizeOfType(9), 0);
}

// Both limits belong to the range: with 100 to 500 declared, 99 and 501 are refused and 500 is
// sent.
TEST_F(UVCControllerTest, ValuesOutsideADeclaredRangeAreNotSent)
{
    answers[{UVC_GET_MIN, 0x0B}] = {100, 0};
    answers[{UVC_GET_MAX, 0x0B}] = {0xF4, 0x01};
    addCamera(documentCameraDescriptor());
    ZAMUVCController controller(kLocation, usb);
    usb.clear();
    // The record carries the limits read during construction, so the MIN and MAX answers had to be
    // set before the controller was built.
    uvc_control zoom = controller.Zoom();
    EXPECT_FALSE(controller.setIntValueForControl(99, &zoom));
    EXPECT_FALSE(controller.setIntValueForControl(501, &zoom));
    EXPECT_TRUE(usb.requests().empty());
    EXPECT_TRUE(controller.setIntValueForControl(500, &zoom));
    // Privacy answers no GET_MIN or GET_MAX: any value goes out.
    uvc_control privacy = controller.Privacy();
    EXPECT_TRUE(controller.setIntValueForControl(-7, &privacy));
    // The two are zoom's 500 and privacy's -7; the disabled gain record must leave this count
    // unchanged.
    EXPECT_EQ(usb.requests().size(), 2u);
    // A disabled record sends nothing at all.
    uvc_control gain = controller.Gain();
    EXPECT_FALSE(controller.setIntValueForControl(1, &gain));
    EXPECT_EQ(controller.getInfoForControl(&gain), 0);
    EXPECT_EQ(usb.requests().size(), 2u);
}

// In the info byte, bit 0 means GET works, bit 1 SET works and bit 2 disabled by an automatic
// mode. So 0x01 is enough to be enabled, 0x07 is off because of bit 2, and 0x08 is off because
// neither GET nor SET is offered.
TEST_F(UVCControllerTest, AControlIsEnabledNowOnlyWhenItAnswersGetOrSetAndNoAutomaticModeDisablesIt)
{
    addCamera(documentCameraDescriptor());
    ZAMUVCController controller(kLocation, usb);
    struct Case {
        std::optional<std::uint8_t> info;
        bool enabled;
    };
    const Case cases[] = {{std::nullopt, false}, {0x03, true}, {0x01, true}, {0x07, false}, {0x08, false}};
    // One controller serves all rows, so the test also needs isEnabledNow to ask the camera on
    // each call and not keep an earlier reply.
    for (const Case& c : cases) {
        if (c.info)
            answers[{UVC_GET_INFO, 0x0B}] = {*c.info};
        else
            answers.erase({UVC_GET_INFO, 0x0B});
        EXPECT_EQ(controller.isEnabledNow(controller.Zoom()), c.enabled) << int(c.info.value_or(0xFF));
    }
}

// A normal read is bracketed by its own open and close. When the open fails, neither a request nor
// a close follows, and the read returns 0.
TEST_F(UVCControllerTest, RequestsGoThroughTheDeviceOpenedForEachRequest)
{
    answers[{UVC_GET_CUR, 0x0B}] = {7, 0};
    addCamera(documentCameraDescriptor());
    {
        // The inner scope destroys this controller before opening is made to fail, so the second
        // log belongs to the second controller alone.
        ZAMUVCController controller(kLocation, usb);
        usb.clear();
        EXPECT_EQ(controller.getValueFrom(controller.Zoom()), 7);
        EXPECT_EQ(
            usb.log(), (std::vector<std::string> {"device open", "device request a1 81 0b00 0300 2", "device close"}));
    }
    usb.setOpenFails(true);
    ZAMUVCController controller(kLocation, usb);
    usb.clear();
    EXPECT_EQ(controller.getValueFrom(controller.Zoom()), 0);
    EXPECT_EQ(usb.log(), std::vector<std::string> {"device open"});
}

// An unknown product id still yields a controller object, with its controls off, so a caller can't
// detect a missing camera by testing for null.
TEST_F(UVCControllerTest, TheVendorAndProductIdFindTheCamera)
{
    addCamera(documentCameraDescriptor());
    auto found = ZAMUVCController::initWithVendorIDProductID(0xF1E5, 0x0104, usb);
    EXPECT_EQ(found->inputTerminalID(), 3);
    auto missing = ZAMUVCController::initWithVendorIDProductID(0xF1E5, 0x0999, usb);
    EXPECT_TRUE(enabledNames(*missing).empty());
}

} // namespace
