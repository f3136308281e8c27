#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "04_Quillan/CursorController/HIDEventHandler.h"
#include "04_Quillan/CursorController/HIDScreenGeometryPublisher.h"

#include "04_Quillan/CursorController/RecordingPenOwner.h"
#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

std::string describe(const HIDDisplayBounds& b)
{
    return std::to_string(int(b.x)) + "," + std::to_string(int(b.y)) + " " + std::to_string(int(b.width)) + "x" +
        std::to_string(int(b.height));
}

// The displays of a geometry as "x,y wxh #maker", the main display first.
std::vector<std::string> describe(const HIDDisplayGeometry& geometry)
{
    std::vector<std::string> result {"main " + describe(geometry.mainDisplay)};
    for (std::size_t d = 0; d < geometry.displayCount; ++d)
        result.push_back(
            describe(geometry.displays[d].bounds) + " #" + std::to_string(geometry.displays[d].edidManufacturer));
    return result;
}

using Strings = std::vector<std::string>;

// The window system of these tests: the offscreen platform with two screens side by side, the primary one on the
// right of the other, so that the desktop's origin is not the main display's corner. (The platform takes its
// screens in the order of their names; the first is the primary one.)
void ensureTwoScreenApplication()
{
    if (QCoreApplication::instance())
        return;
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("quillan-two-screens-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config) << R"({"screens": [{"name": "1 main", "x": 1280, "y": 0, "width": 1920, "height": 1080},)"
                          << R"( {"name": "2 left", "x": 0, "y": 200, "width": 1280, "height": 1024}]})";
    static std::string platformName = "offscreen:configfile=" + config.string();
    static int argc = 3;
    static char name[] = "quillan-tests";
    static char option[] = "-platform";
    static char* argv[] = {name, option, platformName.data(), nullptr};
    static QGuiApplication application(argc, argv);
    std::filesystem::remove(config); // read while the application starts
}

} // namespace

TEST(HIDDisplayGeometryTest, ScreensAreMovedOntoTheMainDisplaysCornerAndEightAreKept)
{
    EXPECT_EQ(describe(makeHIDDisplayGeometry({})), (Strings {"main 0,0 0x0"}));

    const HIDDisplayInfo mainOnTheRight {{1280, -100, 1920, 1080}, 0x1111};
    const HIDDisplayInfo left {{0, 0, 1280, 1024}, 0x2222};
    EXPECT_EQ(describe(makeHIDDisplayGeometry(std::vector {mainOnTheRight, left})),
        (Strings {"main 0,0 1920x1080", "0,0 1920x1080 #4369", "-1280,100 1280x1024 #8738"}));

    std::vector<HIDDisplayInfo> nine;
    for (int d = 0; d < 9; ++d)
        nine.push_back({{d * 100.0, 0, 100, 100}, std::uint32_t(d)});
    const HIDDisplayGeometry eight = makeHIDDisplayGeometry(nine);
    EXPECT_EQ(eight.displayCount, 8u);
    EXPECT_EQ(describe(eight.displays[7].bounds), "700,0 100x100");
}

TEST(HIDScreenGeometryPublisherTest, TheWindowSystemsScreensArePublishedWithTheMainDisplayAtTheOrigin)
{
    ensureTwoScreenApplication();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    publishHIDDisplayGeometry({});
    HIDScreenGeometryPublisher publisher;
    EXPECT_EQ(describe(*currentHIDDisplayGeometry()),
        (Strings {"main 0,0 1920x1080", "0,0 1920x1080 #0", "-1280,200 1280x1024 #0"}));

    // A pen unit's right edge is the main display's right edge, whatever lies left of it.
    setHIDMakerDisplayManufacturer(0);
    RecordingPenOwner owner;
    HIDEventHandler handler(0x0D, 0x02, 1, 2, 0, 0, 0, 1, nullptr);
    handler.handleArrangedRecord(
        makeHID(kHIDReportIdFirstPen, testdescriptors::penRecord(0, 0x7FFF, 0x4000, 0, 1)), &owner);
    EXPECT_EQ(owner.take(), (Actions {"0 in 1920,540", "0 move 1920,540"}));

    // Leaving out a screen that goes away.
    publisher.publish(QGuiApplication::screens().at(1));
    EXPECT_EQ(describe(*currentHIDDisplayGeometry()), (Strings {"main 0,0 1920x1080", "0,0 1920x1080 #0"}));
}
