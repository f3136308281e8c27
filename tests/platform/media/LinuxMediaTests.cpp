/*
 * Covers the Linux camera and sound code piece by piece: V4L2 formats, conversion of frames to
 * BGRA, UVC requests answered from V4L2 controls, matching of audio inputs to sound cards, camera
 * access and USB descriptors. Most tests feed hand-made records, pictures or a fake control table
 * to the code and compare the result with known values, so they need no device. The backend test
 * alone opens the real providers and expects them to find nothing. Frame tests share the helpers
 * that read a pixel and compare it within a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/media/LibusbTransport.h"
#include "platform/media/LinuxMediaDevices.h"
#include "platform/media/UvcV4L2Controls.h"
#include "platform/media/V4L2Formats.h"
#include "platform/media/VideoFrameConverter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <linux/usb/video.h>
#include <linux/videodev2.h>

#include <map>

namespace {

using namespace platform;

TEST(V4L2FormatsTest, EnumerationRecordsBecomeCaptureFormatsOfTheDecodablePixelFormats)
{
    // Each interval holds two fractions of a second, the shortest and the longest frame duration.
    // Six sizes go in and four formats come out: the H264 size and the one of width 0 are dropped.
    std::vector<V4L2Format> records = {
        {V4L2PixelMJPG, {{1920, 1080, {{1, 30, 1, 30}, {1, 10, 1, 10}}}, {1280, 720, {{1, 30, 1, 30}}}}},
        {v4l2FourCC('H', '2', '6', '4'), {{1920, 1080, {{1, 30, 1, 30}}}}},
        {V4L2PixelYUYV, {{640, 480, {{1, 30, 1, 5}, {0, 30, 1, 30}}}, {0, 480, {{1, 30, 1, 30}}}}},
        {V4L2PixelNV12, {{320, 240, {}}}},
    };
    auto formats = captureFormatsFromV4L2(records);
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0].mediaSubType, MediaSubType::JPEGOpenDML);
    EXPECT_EQ(formats[0].nativePixelFormat, V4L2PixelMJPG);
    ASSERT_EQ(formats[0].videoSupportedFrameRateRanges.size(), 2u);
    EXPECT_EQ(formats[0].videoSupportedFrameRateRanges[1].maxFrameRate, 10.0);
    EXPECT_EQ(formats[0].videoSupportedFrameRateRanges[1].minFrameDuration, (FrameDuration {1, 10}));
    EXPECT_EQ(formats[1].width, 1280);
    // A stepwise interval is one range from its slowest to its fastest rate; a zero fraction is left out.
    EXPECT_EQ(formats[2].mediaSubType, MediaSubType::YCbCr420VideoRange);
    // The durations 1/30 s to 1/5 s turn into rates of 5 to 30 frames a second; the shortest
    // duration gives the highest rate.
    ASSERT_EQ(formats[2].videoSupportedFrameRateRanges.size(), 1u);
    EXPECT_EQ(formats[2].videoSupportedFrameRateRanges[0].minFrameRate, 5.0);
    EXPECT_EQ(formats[2].videoSupportedFrameRateRanges[0].maxFrameRate, 30.0);
    EXPECT_EQ(formats[3].mediaSubType, MediaSubType::YCbCr420VideoRange);
    // A size without any interval still makes a format, just one with no rate ranges.
    EXPECT_TRUE(formats[3].videoSupportedFrameRateRanges.empty());

    // Widths run from 160 to 1280 in steps of 16, heights from 120 to 960 in steps of 8. 640 x 480
    // lies on the grid (160 + 30 * 16, 120 + 45 * 8), 1280 x 960 is the upper bound and belongs to
    // it, 1920 x 1080 lies beyond.
    auto sizes = sizesInStepwiseRange(160, 1280, 16, 120, 960, 8);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<std::uint32_t, std::uint32_t> {640, 480}), sizes.end());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<std::uint32_t, std::uint32_t> {1280, 960}), sizes.end());
    EXPECT_EQ(std::find(sizes.begin(), sizes.end(), std::pair<std::uint32_t, std::uint32_t> {1920, 1080}), sizes.end());
}

// Reads one pixel as blue, green, red and leaves the fourth byte out. The offset assumes rows
// without padding: pixel (8, 40) of a picture 64 wide starts at (40 * 64 + 8) * 4 = 10272. The
// point must lie inside the frame.
std::array<int, 3> bgr(const VideoFrame& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixels->data() + (std::size_t(y) * frame.width + x) * 4;
    return {p[0], p[1], p[2]};
}

// JPEG loss and the rounding of the YCbCr conversion shift pure colours a little, so each
// component may differ by the tolerance.
void expectNear(std::array<int, 3> actual, std::array<int, 3> expected, int tolerance = 24)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(VideoFrameConverterTest, MotionJPEGIsDecodedIntoBGRA)
{
    // Four blocks of 32 x 24, one colour each. The samples below lie 8 pixels in from the corners,
    // away from the block edges where JPEG mixes the colours.
    QImage picture(64, 48, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 32, 24, Qt::red);
    painter.fillRect(32, 0, 32, 24, Qt::green);
    painter.fillRect(0, 24, 32, 24, Qt::blue);
    painter.fillRect(32, 24, 32, 24, Qt::white);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 95));

    VideoFrameConverter converter(V4L2PixelMJPG, 64, 48);
    auto frame = converter.convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), jpeg.size());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->bytesPerRow, 256);
    expectNear(bgr(*frame, 8, 8), {0, 0, 255});
    expectNear(bgr(*frame, 56, 8), {0, 255, 0});
    expectNear(bgr(*frame, 8, 40), {255, 0, 0});
    expectNear(bgr(*frame, 56, 40), {255, 255, 255});

    // Damaged and cut pictures give no frame, and the converter goes on afterwards.
    QByteArray cut = jpeg.left(jpeg.size() / 3);
    std::vector<std::uint8_t> garbage(4000, 0x5A);
    EXPECT_FALSE(converter.convert(garbage.data(), garbage.size()));
    // The result for the cut picture is left open; the call is there to put the decoder through a
    // broken stream before the whole picture is decoded again.
    converter.convert(reinterpret_cast<const std::uint8_t*>(cut.constData()), cut.size());
    EXPECT_TRUE(converter.convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), jpeg.size()));
}

TEST(VideoFrameConverterTest, YUYVAndNV12AreConvertedAndShortBuffersRefused)
{
    // Video-range red: Y 81, U (Cb) 90, V (Cr) 240.
    std::vector<std::uint8_t> yuyv;
    // Four bytes describe two pixels, so 8 x 4 pixels take 16 groups or 64 bytes. One byte less is
    // refused below.
    for (int i = 0; i < 8 * 4 / 2; ++i)
        yuyv.insert(yuyv.end(), {81, 90, 81, 240});
    VideoFrameConverter packed(V4L2PixelYUYV, 8, 4);
    auto frame = packed.convert(yuyv.data(), yuyv.size());
    ASSERT_TRUE(frame);
    expectNear(bgr(*frame, 3, 2), {0, 0, 255}, 30);
    EXPECT_FALSE(packed.convert(yuyv.data(), yuyv.size() - 1));

    std::vector<std::uint8_t> nv12(8 * 4, 81);
    // After the 32 luma bytes comes one Cb, Cr pair for each 2 x 2 block: 8 pairs or 16 bytes, 48
    // in all.
    for (int i = 0; i < 8 * 2 / 2; ++i)
        nv12.insert(nv12.end(), {90, 240});
    VideoFrameConverter planar(V4L2PixelNV12, 8, 4);
    auto planarFrame = planar.convert(nv12.data(), nv12.size());
    ASSERT_TRUE(planarFrame);
    expectNear(bgr(*planarFrame, 1, 1), {0, 0, 255}, 30);
    // 32 bytes hold the luma plane but no chroma, which is too short.
    EXPECT_FALSE(planar.convert(nv12.data(), 8 * 4));
    // A pixel format the converter cannot decode gives no frame, however much data there is.
    EXPECT_FALSE(VideoFrameConverter(v4l2FourCC('H', '2', '6', '4'), 8, 4).convert(nv12.data(), nv12.size()));
}

// V4L2 controls from a table, recording what was set.
class FakeControls : public V4L2ControlAccess {
public:
    // Decides which controls exist. Each entry lists minimum, maximum, step, default and flags;
    // current values are kept apart, so a control can exist without a readable value.
    std::map<std::uint32_t, V4L2ControlInfo> infos;
    std::map<std::uint32_t, std::int64_t> values;
    bool rollMappingTaken = false;
    int mappingTries = 0;

    std::optional<V4L2ControlInfo> queryControl(std::uint32_t id) override
    {
        auto found = infos.find(id);
        return found == infos.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::int64_t> getControl(std::uint32_t id) override
    {
        auto found = values.find(id);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    bool setControl(std::uint32_t id, std::int64_t value) override
    {
        // Refuses controls that are not in the table. Range and flags are not checked here, so a
        // test sees exactly the value the translator passed on.
        if (!infos.count(id))
            return false;
        values[id] = value;
        return true;
    }
    bool mapRollControl() override
    {
        // Counted before the outcome is known, so that failed tries show up too.
        ++mappingTries;
        // Once mapped, roll appears as an ordinary control and can be queried and set like the
        // others.
        if (rollMappingTaken)
            infos[UvcV4L2Translator::RollControlID] = {-180, 180, 1, 0, 0};
        return rollMappingTaken;
    }
};

struct Answer {
    bool sent;
    std::vector<std::uint8_t> bytes;
};

// Sends one UVC control request through the translator. The size of the data becomes wLength, and
// an answer is written into this function's own copy, which is returned with the success flag; for
// a SET request the bytes are the payload.
Answer send(UvcV4L2Translator& translator, FakeControls& controls, std::uint8_t request, std::uint8_t entity,
    std::uint8_t selector, std::vector<std::uint8_t> data)
{
    UsbDeviceRequest r;
    // 0x21 is a class request to an interface from host to device, 0xA1 the same from device to
    // host.
    r.bmRequestType = request == UVC_SET_CUR ? 0x21 : 0xA1;
    r.bRequest = request;
    r.wValue = std::uint16_t(selector << 8);
    // The entity id goes into the high byte and the interface number, here 0, into the low one:
    // entity 3 gives 0x0300.
    r.wIndex = std::uint16_t(entity << 8);
    r.wLength = std::uint16_t(data.size());
    r.pData = data.data();
    bool sent = translator.handle(r, controls);
    return {sent, data};
}

TEST(UvcV4L2TranslatorTest, RequestsAreAnsweredFromTheNodesControls)
{
    FakeControls controls;
    controls.infos[V4L2_CID_ZOOM_ABSOLUTE] = {100, 500, 10, 100, 0};
    controls.values[V4L2_CID_ZOOM_ABSOLUTE] = 300;
    controls.infos[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0, V4L2_CTRL_FLAG_SLIDER};
    controls.infos[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {2800, 6500, 10, 4600, V4L2_CTRL_FLAG_INACTIVE};
    controls.infos[V4L2_CID_PRIVACY] = {0, 1, 1, 0, V4L2_CTRL_FLAG_READ_ONLY};
    controls.infos[V4L2_CID_PAN_ABSOLUTE] = {-36000, 36000, 3600, 0, 0};
    controls.infos[V4L2_CID_TILT_ABSOLUTE] = {-36000, 36000, 3600, 0, 0};
    controls.values[V4L2_CID_PAN_ABSOLUTE] = -3600;
    controls.values[V4L2_CID_TILT_ABSOLUTE] = 7200;
    controls.infos[V4L2_CID_EXPOSURE_AUTO] = {0, 3, 1, 3, 0};
    controls.values[V4L2_CID_EXPOSURE_AUTO] = 1;
    UvcV4L2Translator translator;
    // The first id is the camera terminal's, the second the processing unit's. The UVC_CT
    // selectors below are sent to the one, the UVC_PU selectors to the other.
    translator.setEntityIDs(3, 5);
    constexpr std::uint8_t T = 3, U = 5;

    // Values travel in little-endian order: 300 is 0x012C and arrives as 2C 01.
    EXPECT_EQ(send(translator, controls, UVC_GET_CUR, T, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {0, 0}).bytes,
        (std::vector<std::uint8_t> {0x2C, 0x01}));
    EXPECT_EQ(send(translator, controls, UVC_GET_MAX, T, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {0, 0}).bytes,
        (std::vector<std::uint8_t> {0xF4, 0x01}));
    EXPECT_EQ(send(translator, controls, UVC_GET_RES, T, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {0, 0}).bytes,
        (std::vector<std::uint8_t> {10, 0}));
    // Negative values use two's complement in the control's width: -64 in 16 bits is 0xFFC0.
    EXPECT_EQ(send(translator, controls, UVC_GET_MIN, U, UVC_PU_BRIGHTNESS_CONTROL, {0, 0}).bytes,
        (std::vector<std::uint8_t> {0xC0, 0xFF}));
    // 0xFFFB must be sign-extended to -5; read as unsigned it would be 65531.
    EXPECT_TRUE(send(translator, controls, UVC_SET_CUR, U, UVC_PU_BRIGHTNESS_CONTROL, {0xFB, 0xFF}).sent);
    EXPECT_EQ(controls.values[V4L2_CID_BRIGHTNESS], -5);

    // GET_INFO: GET and SET answered, inactive as bit 2, read-only without SET.
    EXPECT_EQ(send(translator, controls, UVC_GET_INFO, T, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {0}).bytes[0], 0x03);
    EXPECT_EQ(
        send(translator, controls, UVC_GET_INFO, U, UVC_PU_WHITE_BALANCE_TEMPERATURE_CONTROL, {0}).bytes[0], 0x07);
    EXPECT_EQ(send(translator, controls, UVC_GET_INFO, T, UVC_CT_PRIVACY_CONTROL, {0}).bytes[0], 0x01);
    EXPECT_FALSE(send(translator, controls, UVC_GET_INFO, U, UVC_PU_GAIN_CONTROL, {0}).sent) << "no such control";

    // Pan and tilt packed into 8 bytes.
    EXPECT_EQ(
        send(translator, controls, UVC_GET_CUR, T, UVC_CT_PANTILT_ABSOLUTE_CONTROL, std::vector<std::uint8_t>(8)).bytes,
        (std::vector<std::uint8_t> {0xF0, 0xF1, 0xFF, 0xFF, 0x20, 0x1C, 0, 0}));
    // Pan comes first, then tilt, each as 32 bits: 0x00000E10 is 3600 and 0xFFFFF1F0 is -3600. One
    // request sets both V4L2 controls.
    EXPECT_TRUE(send(translator, controls, UVC_SET_CUR, T, UVC_CT_PANTILT_ABSOLUTE_CONTROL,
        {0x10, 0x0E, 0, 0, 0xF0, 0xF1, 0xFF, 0xFF})
                    .sent);
    EXPECT_EQ(controls.values[V4L2_CID_PAN_ABSOLUTE], 3600);
    EXPECT_EQ(controls.values[V4L2_CID_TILT_ABSOLUTE], -3600);
    // Four bytes cannot hold both angles, so the request is refused instead of being answered by
    // half.
    EXPECT_FALSE(send(translator, controls, UVC_GET_CUR, T, UVC_CT_PANTILT_ABSOLUTE_CONTROL, {0, 0, 0, 0}).sent);

    // The auto-exposure mode is a bitmap on the wire, a menu index in V4L2.
    EXPECT_EQ(send(translator, controls, UVC_GET_CUR, T, UVC_CT_AE_MODE_CONTROL, {0}).bytes[0], 1);
    // The bit is not simply the index shifted: V4L2's index 0 (auto) is bit value 2 and index 1
    // (manual) is 1, while the default index 3 (aperture priority) is 8.
    EXPECT_EQ(send(translator, controls, UVC_GET_DEF, T, UVC_CT_AE_MODE_CONTROL, {0}).bytes[0], 8);
    // For this control the resolution request returns the set of supported modes; indexes 0 to 3
    // fill all four bits.
    EXPECT_EQ(send(translator, controls, UVC_GET_RES, T, UVC_CT_AE_MODE_CONTROL, {0}).bytes[0], 0x0F);
    EXPECT_TRUE(send(translator, controls, UVC_SET_CUR, T, UVC_CT_AE_MODE_CONTROL, {2}).sent);
    EXPECT_EQ(controls.values[V4L2_CID_EXPOSURE_AUTO], 0);

    // Another entity id is nobody's.
    EXPECT_FALSE(send(translator, controls, UVC_GET_CUR, 9, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {0, 0}).sent);
}

TEST(UvcV4L2TranslatorTest, RollIsMappedOnceAndWithoutTheMappingItIsUnavailable)
{
    for (bool taken : {false, true}) {
        FakeControls controls;
        controls.rollMappingTaken = taken;
        // A new translator for each round, because it remembers whether the mapping was tried.
        UvcV4L2Translator translator;
        for (int i = 0; i < 2; ++i) {
            // Entity 1 is accepted as the camera terminal although setEntityIDs was not called, so
            // that is the id in force by default.
            auto answer = send(translator, controls, UVC_GET_INFO, 1, UVC_CT_ROLL_ABSOLUTE_CONTROL, {0});
            EXPECT_EQ(answer.sent, taken);
        }
        // Two requests lead to one try, and a refused mapping is not tried again either.
        EXPECT_EQ(controls.mappingTries, 1);
        if (taken) {
            EXPECT_TRUE(send(translator, controls, UVC_SET_CUR, 1, UVC_CT_ROLL_ABSOLUTE_CONTROL, {0xB4, 0}).sent);
            EXPECT_EQ(controls.values[UvcV4L2Translator::RollControlID], 180);
        }
    }
}

TEST(SoundCardTest, AudioInputsFindTheirCardByAlsaNameOrSoundServerName)
{
    // A card can be matched by its ALSA name, its bus path or its USB name; the cases below use
    // all three, and the expected number is the index in this list.
    std::vector<SoundCardIdentity> cards = {
        {"PCH", "pci-0000:00:1f.3", "", TransportType::PCI, std::nullopt},
        {"Camera", "pci-0000:00:14.0-usb-0:1.4:1.2", "usb-Maker_Document_Camera_0001-02", TransportType::USB,
            std::nullopt},
    };
    struct Case {
        std::string id;
        std::optional<std::size_t> card;
    };
    // The ALSA name is compared whole, so CameraTwo does not match Camera. Sound server names
    // write the colons of a bus path as underscores: pci-0000:00:1f.3 is found in
    // pci-0000_00_1f.3.
    const Case cases[] = {
        {"hw:CARD=Camera,DEV=0", 1},
        {"hw:CARD=CameraTwo,DEV=0", std::nullopt},
        {"alsa_input.usb-Maker_Document_Camera_0001-02.analog-stereo", 1},
        {"alsa_input.pci-0000_00_1f.3.analog-stereo", 0},
        {"bluez_input.00_11_22_33_44_55.0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundCardForAudioDevice(c.id, cards), c.card) << c.id;
    // Without a card the name itself decides: the bluez prefix means Bluetooth, the monitor ending
    // a virtual device, and the rest counts as other.
    EXPECT_EQ(transportTypeOfCardlessAudioDevice("bluez_input.x"), TransportType::Bluetooth);
    EXPECT_EQ(transportTypeOfCardlessAudioDevice("alsa_output.x.monitor"), TransportType::Virtual);
    EXPECT_EQ(transportTypeOfCardlessAudioDevice("something"), TransportType::Other);
}

// Here there are no video nodes and no USB: the real backends list nothing, and start and stop cleanly.
TEST(CameraAccessTest, RefusedOnlyWhenTheChosenCamerasOrElseEveryCaptureNodeIsRefused)
{
    // A document camera with a refused metadata node, a refused web camera, a readable built-in one.
    const std::vector<VideoNodeAccess> nodes = {
        {"usb:doc", true, false}, {"usb:doc", false, true}, {"usb:web", true, true}, {"v4l2:pci-0", true, false}};
    // Each node lists its device id, whether it captures, and whether opening it was refused. With
    // no camera chosen, one readable capture node is enough for access; usb:doc passes because its
    // refused node is the metadata one.
    const struct {
        std::vector<VideoNodeAccess> nodes;
        std::optional<std::string> chosen;
        bool denied;
    } cases[] = {
        {nodes, std::nullopt, false},
        {nodes, "usb:doc", false},
        {nodes, "usb:web", true},
        {nodes, "v4l2:pci-0", false},
        // A chosen camera that is gone: judged on every capture node.
        {nodes, "usb:gone", false},
        {{{"usb:web", true, true}, {"usb:doc", true, true}}, "usb:gone", true},
        {{{"usb:web", true, true}, {"usb:doc", true, true}}, std::nullopt, true},
        // No capture node at all is no refusal; a refused node that does not capture counts for nothing.
        {{}, std::nullopt, false},
        {{{"usb:doc", false, true}}, "usb:doc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoAccessDenied(c.nodes, c.chosen), c.denied)
            << c.chosen.value_or("none") << " of " << c.nodes.size();
}

TEST(RealMediaBackendTest, ListsNothingHereAndStartsAndStopsCleanly)
{
    // The second round shows that the first left nothing behind that keeps a new provider from
    // starting.
    for (int round = 0; round < 2; ++round) {
        LinuxMediaDeviceProvider provider;
        EXPECT_TRUE(provider.devicesWithMediaType(MediaType::Video).empty());
        EXPECT_TRUE(provider.devicesWithMediaType(MediaType::Audio).empty()) << "no application object";
        EXPECT_FALSE(provider.usbDevicePropertiesWithLocationID(0x01100000));
        EXPECT_EQ(
            provider.authorization().authorizationStatusForMediaType(MediaType::Video), MediaAuthorization::Authorized);
        int events = 0;
        provider.startWatching([&](const MediaDeviceEvent&) { ++events; });
        // Watching depends on udev, so starting may have no effect on a machine without it.
        EXPECT_EQ(provider.isWatching(), provider.hasUdev());
        provider.stopWatching();
        EXPECT_FALSE(provider.isWatching());
        EXPECT_EQ(events, 0);
        // Started again and left running, so that the provider's destructor has to end the watch.
        provider.startWatching([](const MediaDeviceEvent&) {});
    }
    for (int round = 0; round < 2; ++round) {
        LibusbTransport transport;
        // Class 14, subclass 1 is a video control interface. A USB device may be present as long
        // as it is not a camera without a video node.
        for (const UsbDeviceInfo& device : transport.devices())
            EXPECT_FALSE(transport.findInterface(device, 14, 1).has_value() &&
                videoNodeOfUsbLocation(device.locationID).empty());
        EXPECT_FALSE(transport.deviceTarget({0xF1E5, 0x0104, 0x01100000, "1-1"}));
    }
    EXPECT_EQ(videoNodeOfUsbLocation(0x01100000), "");
}

TEST(LibusbTransportTest, ParsedConfigurationsAreWrittenBackAsDescriptorBytes)
{
    std::uint8_t controlExtra[] = {13, 0x24, 1, 0, 1, 0x33, 0, 0x80, 0x8D, 0x5B, 0, 1, 1};
    // Everything not set below stays zero, descriptor types and lengths included, so the type
    // bytes and total length checked at the end must come from the serializer. There are no
    // endpoints to write either.
    libusb_interface_descriptor control {};
    control.bInterfaceNumber = 0;
    control.bInterfaceClass = 14;
    control.bInterfaceSubClass = 1;
    control.extra = controlExtra;
    control.extra_length = sizeof controlExtra;
    libusb_interface interfaces[1] = {};
    interfaces[0].altsetting = &control;
    interfaces[0].num_altsetting = 1;
    libusb_config_descriptor configuration {};
    configuration.bNumInterfaces = 1;
    configuration.bConfigurationValue = 1;
    configuration.interface = interfaces;
    Bytes bytes = LibusbTransport::serializeConfiguration(configuration);
    // Configuration header, interface descriptor and class-specific bytes follow one another: 9 +
    // 9 + 13 = 31.
    ASSERT_EQ(bytes.size(), 9u + 9u + sizeof controlExtra);
    EXPECT_EQ(bytes[1], 2);
    // The total length is little-endian and counts all that follows the header as well as the
    // header itself.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), int(bytes.size()));
    // The interface descriptor starts at offset 9, with its type at + 1 and its class at + 5; the
    // class-specific bytes start at 18.
    EXPECT_EQ(bytes[9 + 1], 4);
    EXPECT_EQ(bytes[9 + 5], 14);
    EXPECT_EQ(bytes[18 + 1], 0x24);
}

// The quarters' colours (red, green / blue, yellow) a quarter of the way in from each corner.
void expectQuarters(const VideoFrame& frame)
{
    // Taken from the frame's own size, so the same check serves reduced pictures: 100 x 56 is
    // sampled at columns 25 and 74 and rows 14 and 41.
    const int x = frame.width / 4;
    const int y = frame.height / 4;
    expectNear(bgr(frame, x, y), {0, 0, 255});
    expectNear(bgr(frame, frame.width - 1 - x, y), {0, 255, 0});
    expectNear(bgr(frame, x, frame.height - 1 - y), {255, 0, 0});
    expectNear(bgr(frame, frame.width - 1 - x, frame.height - 1 - y), {0, 255, 255});
}

TEST(VideoFrameConverterTest, AMotionJPEGPictureWantedSmallerIsDecodedReducedAndMadeWholeOnDemand)
{
    // The synthetic camera's picture of a 1920 x 1080 frame as a Motion-JPEG camera sends it.
    const Bytes jpeg = renderSyntheticJPEG(1920, 1080, 42, 90);
    const std::uint8_t* data = jpeg.data();
    struct Case {
        WantedVideoSize wanted;
        VideoPixelSize made;
        int reduction;
    };
    // The picture keeps its shape inside the wanted box and is not enlarged. The reduction counts
    // halvings made while decoding, as many as leave at least the final size: for 800 x 450, one
    // halving gives 960 x 540 and a second would be too small; 400 x 225 allows two (480 x 270)
    // and 100 x 56 three (240 x 135).
    const Case cases[] = {
        {std::nullopt, {1920, 1080}, 0}, {VideoPixelSize {}, {1920, 1080}, 0}, // any size: the stream's
        {VideoPixelSize {960, 540}, {960, 540}, 1},
        {VideoPixelSize {800, 600}, {800, 450}, 1}, // the box of the view's base size
        {VideoPixelSize {1280, 720}, {1280, 720}, 0}, {VideoPixelSize {400, 300}, {400, 225}, 2},
        {VideoPixelSize {100, 100}, {100, 56}, 3},
        {VideoPixelSize {4000, 3000}, {1920, 1080}, 0}, // zoomed in past the camera's size
    };
    // One converter serves all cases, so the wanted size may change from frame to frame, up as
    // well as down.
    VideoFrameConverter converter(V4L2PixelMJPG, 1920, 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.made.width << " x " << c.made.height);
        std::optional<VideoFrame> frame = converter.convert(data, std::size_t(jpeg.size()), c.wanted);
        ASSERT_TRUE(frame);
        EXPECT_EQ((VideoPixelSize {frame->width, frame->height}), c.made);
        EXPECT_EQ(frame->bytesPerRow, c.made.width * 4);
        EXPECT_EQ(converter.lastReduction(), c.reduction);
        expectQuarters(*frame);
        EXPECT_EQ(sourceSizeOf(*frame), (VideoPixelSize {1920, 1080}));
        const bool whole = c.made == VideoPixelSize {1920, 1080};
        // A reduced frame keeps its compressed picture for later; one of full size has no need of
        // it.
        EXPECT_EQ(frame->original == nullptr, whole);
        // The frame made whole again from its compressed picture, as a still or a recording takes it.
        frame->frameNumber = 9;
        // Decodes the kept picture at full size, or passes on a frame that is already whole. The
        // number set just before must carry over from the given frame, since the compressed
        // picture does not contain it.
        std::optional<VideoFrame> full = fullSizeVideoFrame(*frame);
        ASSERT_TRUE(full);
        EXPECT_EQ((VideoPixelSize {full->width, full->height}), (VideoPixelSize {1920, 1080}));
        EXPECT_EQ(full->frameNumber, 9u);
        EXPECT_FALSE(full->original);
        expectQuarters(*full);
    }
}

} // namespace
