/*
 * Checks how the camera window controller picks a capture format and frame rate, and which cameras
 * take commands and roll. The first two tests call the static choosers on hand-built format lists.
 * The others go through the pop-up of an open window and read the result from the synthetic device
 * or the controller. There the device is added to the provider before the window opens, and
 * settings such as the aspect ratio or the refused lock are made before the pick that has to obey
 * them.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

namespace {

using platform::MediaSubType::JPEGOpenDML;
using platform::MediaSubType::YCbCr420VideoRange;

constexpr std::uint32_t kYUYV = 0x56595559; // V4L2 "YUYV" read little-endian

// Turns a null format into {0, 0}, so that "no format found" fits into the same table of expected
// sizes as a real answer.
std::pair<int, int> sizeOf(const platform::CaptureDeviceFormat* format)
{
    return format ? std::pair {format->width, format->height} : std::pair {0, 0};
}

TEST(ZAMCameraFormatTest, TheBestFormatIsTheLargestOfTheAspectUpTo1280WideElseTheSmallest)
{
    auto makers = formatsOf(JPEGOpenDML, {{1920, 1080}, {1280, 720}, {1280, 960}, {640, 480}});
    auto others = formatsOf(YCbCr420VideoRange, {{1024, 576}, {800, 600}});
    // Both pixel formats share one list, so a choice that ignored the pixel format would show: the
    // best 4:3 size is 1280x960 in JPEG but 800x600 in YCbCr.
    makers.insert(makers.end(), others.begin(), others.end());
    // The fallback looks at size and not at aspect. 1600x1200 has 1,920,000 pixels against
    // 2,073,600 for 1920x1080, so it is expected even though 16:9 is preferred and 1920x1080 has
    // that aspect.
    auto wide = formatsOf(JPEGOpenDML, {{1920, 1080}, {2592, 1944}, {1600, 1200}});
    // 1280x800 is 16:10 and 720x480 is 3:2, so neither matches a row of the table below.
    auto odd = formatsOf(JPEGOpenDML, {{1280, 800}, {720, 480}});

    struct Case {
        const std::vector<platform::CaptureDeviceFormat>* formats;
        std::optional<std::uint32_t> pixelFormat;
        std::optional<ZAMAspectRatio> preferred;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {&makers, JPEGOpenDML, ZAMAspectRatio {16, 9}, {1280, 720}},
        {&makers, JPEGOpenDML, ZAMAspectRatio {4, 3}, {1280, 960}},
        {&makers, JPEGOpenDML, std::nullopt, {1280, 720}},
        {&makers, YCbCr420VideoRange, ZAMAspectRatio {4, 3}, {800, 600}},
        {&makers, YCbCr420VideoRange, ZAMAspectRatio {16, 9}, {1024, 576}},
        {&makers, std::nullopt, ZAMAspectRatio {16, 9}, {1280, 720}},
        // Every format wider than 1280: the smallest of the pixel format.
        {&wide, JPEGOpenDML, ZAMAspectRatio {16, 9}, {1600, 1200}},
        // No format of either aspect: the smallest.
        {&odd, JPEGOpenDML, ZAMAspectRatio {4, 3}, {720, 480}},
        // No format of the pixel format: none.
        {&wide, YCbCr420VideoRange, ZAMAspectRatio {4, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so that nothing a call may leave in the rows reaches the
        // next one.
        ZAMResolutionConfiguration rows[2] = {{nullptr, 16.0, 9.0, 0}, {nullptr, 4.0, 3.0, 0}};
        // Null means no preference. The table then expects 1280x720, although 1280x960 is just as
        // wide and taller.
        const ZAMAspectRatio* preferred = c.preferred ? &*c.preferred : nullptr;
        auto* format = ZAMCameraWindowController::getBestDeviceFormat(*c.formats, rows, 2, c.pixelFormat, preferred);
        EXPECT_EQ(sizeOf(format), c.expected) << c.expected.first << "x" << c.expected.second;
        if (format) {
            // Without a requested pixel format either kind is accepted; with one, a format of the
            // right size but the wrong kind still fails.
            EXPECT_TRUE(!c.pixelFormat || format->mediaSubType == *c.pixelFormat);
        }
    }
}

TEST(ZAMCameraFormatTest, TheRateIsTenOrTheHighestBelowTen)
{
    struct Case {
        std::initializer_list<double> maxima;
        std::optional<double> expected;
    };
    // The order of the rates must not matter: 30, 7.5, 5 and 5, 7.5, 30 both give 7.5. When every
    // rate is above ten, as with 30 and 15, the answer is null and not the nearest rate.
    const Case cases[] = {{{30.0, 10.0}, 10.0}, {{30.0, 7.5, 5.0}, 7.5}, {{5.0, 7.5, 30.0}, 7.5},
        {{30.0}, std::nullopt}, {{30.0, 15.0}, std::nullopt}, {{10.0, 5.0}, 10.0}};
    for (const Case& c : cases) {
        // The format is copied out of the temporary list, so a range that points into it stays
        // valid for the checks below.
        auto format = formatsOf(JPEGOpenDML, {{1280, 720}}, c.maxima).front();
        auto* range = ZAMCameraWindowController::getBestFrameRate(format);
        // Ends the test on a mismatch, because reading *c.expected below would be undefined if a
        // range came back where none was expected.
        ASSERT_EQ(range != nullptr, c.expected.has_value());
        if (range) {
            EXPECT_EQ(range->maxFrameRate, *c.expected);
        }
    }
}

class CameraFormatChoiceTest : public CameraWindowFixture {
protected:
    // Chooses the camera in a shown window and answers its active format.
    std::shared_ptr<platform::CaptureDevice> choose(platform::SyntheticMediaDeviceProvider::DeviceSpec spec)
    {
        auto device = provider.addDevice(std::move(spec));
        openWindow();
        // Entry 0 stands for no camera. Entry 1 is the new device only while no other camera is
        // plugged in, which is why the looping tests disconnect theirs at the end of each pass.
        popUp.pick(1);
        EXPECT_EQ(controller().videoDeviceInput()->device(), device);
        return device;
    }
};

TEST_F(CameraFormatChoiceTest, TheMakersYUYVSizesGiveTheSameChoicesAsMJPG)
{
    for (std::int32_t aspect : {0, 1}) {
        SCOPED_TRACE(aspect);
        auto formats = formatsOf(JPEGOpenDML, {{1920, 1080}, {1280, 720}, {1280, 960}, {640, 480}}, {30.0, 10.0});
        // Both kinds offer the same sizes and rates, so neither can decide between them, and the
        // checks below show that the YUYV format is the one taken.
        for (auto format :
            formatsOf(YCbCr420VideoRange, {{1920, 1080}, {1280, 720}, {1280, 960}, {640, 480}}, {30.0, 10.0})) {
            format.nativePixelFormat = kYUYV;
            formats.push_back(format);
        }
        controller().setCameraWindowAspectRatio(aspect);
        // The shift gives each pass its own location: 0x01100000 for aspect 0 and 0x01200000 for
        // aspect 1.
        auto device = choose(
            cameraSpec("Visualiser" + std::to_string(aspect), 0x01100000 + (aspect << 20), "QRT4-1", true, formats));
        auto active = device->activeFormat();
        EXPECT_EQ(active.mediaSubType, YCbCr420VideoRange);
        EXPECT_EQ(active.nativePixelFormat, kYUYV);
        auto expected = aspect == 1 ? std::pair {1280, 960} : std::pair {1280, 720};
        EXPECT_EQ((std::pair {active.width, active.height}), expected);
        // Of the maxima 30 and 10 the rate of ten is taken, and one frame at ten per second lasts
        // 0.1 s.
        EXPECT_EQ(device->activeVideoMinFrameDuration().seconds(), 0.1);
        provider.disconnectDevice(device->uniqueID());
    }
}

TEST_F(CameraFormatChoiceTest, AnotherVendorsCameraTakesTheLargestFormatThatKeepsTheBestRate)
{
    struct Case {
        std::vector<platform::CaptureDeviceFormat> formats;
        std::pair<int, int> expected;
    };
    // Going from 640x480 to 1920x1080 would drop the rate from 30 to 5, so the small format wins.
    // In the second list both sizes run at 30 and the large one wins, so the 1280 width limit does
    // not hold here.
    auto slowLarge = formatsOf(YCbCr420VideoRange, {{640, 480}}, {30.0});
    auto large = formatsOf(JPEGOpenDML, {{1920, 1080}}, {5.0});
    slowLarge.insert(slowLarge.end(), large.begin(), large.end());
    auto fastLarge = formatsOf(YCbCr420VideoRange, {{640, 480}, {1920, 1080}}, {30.0});
    std::vector<Case> cases = {{slowLarge, {640, 480}}, {fastLarge, {1920, 1080}}};
    std::uint32_t location = 0x01100000;
    for (const Case& c : cases) {
        auto device = choose(cameraSpec("Webcam", location, std::nullopt, false, c.formats));
        EXPECT_EQ((std::pair {device->activeFormat().width, device->activeFormat().height}), c.expected);
        // No frame duration is set on such a camera, unlike the 0.1 s above.
        EXPECT_FALSE(device->activeVideoMinFrameDuration().isValid());
        provider.disconnectDevice(device->uniqueID());
        location += 0x00100000;
    }
}

TEST_F(CameraFormatChoiceTest, ARefusedConfigurationLockKeepsTheFormat)
{
    auto spec = cameraSpec(
        "Visualiser", 0x01100000, "QRT4-1", true, formatsOf(YCbCr420VideoRange, {{640, 480}, {1280, 720}}, {10.0}));
    auto device = provider.addDevice(spec);
    device->setRefusesConfigurationLock(true);
    openWindow();
    popUp.pick(1);
    // The refused lock costs only the change of format: the camera is still attached, and stays at
    // 640x480 although 1280x720 is offered at the same rate.
    ASSERT_TRUE(controller().videoDeviceInput());
    EXPECT_EQ(device->activeFormat().width, 640);
}

TEST_F(CameraFormatChoiceTest, DebugUseUVCMasksTheKindsThatTakeCameraCommandsAndRoll)
{
    provider.addDevice(cameraSpec("Webcam", 0x01100000, std::nullopt, false));
    provider.addDevice(cameraSpec("Visualiser", 0x01200000, "QRT2-1"));
    provider.addDevice(cameraSpec("Visualiser4", 0x01300000, "QRT4-1"));
    openWindow();
    struct Case {
        std::optional<std::string> variable;
        std::string camera;
        bool commands;
        bool roll;
    };
    // Unset, each camera keeps its own abilities. Once set, the number replaces them, and a camera
    // whose bit is set gets both commands and roll. 1 has only the lowest bit, which lets the
    // webcam in and shuts the Visualiser out; 31 is binary 11111 and admits both. Text that is not
    // a number acts like 0, yet still counts as set.
    const Case cases[] = {
        {std::nullopt, "Webcam", false, false},
        {std::nullopt, "Visualiser", true, false},
        {std::nullopt, "Visualiser4", true, true},
        {"1", "Webcam", true, true},
        {"1", "Visualiser", false, false},
        {"31", "Webcam", true, true},
        {"31", "Visualiser", true, true},
        {"0", "Visualiser4", false, false},
        {"junk", "Visualiser4", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("unset") + " " + c.camera);
        // In place before the pick and until the queries are done, so the result is the same
        // whichever of them reads the variable.
        ScopedEnvironment variable("DebugUseUVC", c.variable);
        popUp.pick(popUpIndexOf(c.camera));
        ASSERT_TRUE(controller().videoDeviceInput());
        EXPECT_EQ(controller().hasUVCBitsDebug(), c.variable.has_value());
        EXPECT_EQ(controller().useUVCCommand(), c.commands);
        EXPECT_EQ(controller().useUVCCommandRoll(), c.roll);
    }
}

} // namespace
