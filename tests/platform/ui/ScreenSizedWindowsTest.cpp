/*
 * A window with exactly a screen's frame is expected to come back one pixel larger, so that it no
 * longer matches that screen. The extra pixels form a column at the right where that is free,
 * otherwise a row at the bottom; with both taken by other screens the frame stays as it is. A
 * table of layouts checks this, and a second test checks which window manager names call for it.
 */
#include "platform/ui/ScreenSizedWindows.h"

#include <gtest/gtest.h>

#include <QRegion>

namespace {

using platform::screenSizedWindowGeometry;

TEST(ScreenSizedWindowsTest, AScreenSizedWindowGrowsOnlyWherePixelsLieOnNoScreen)
{
    // QRect takes x, y, width and height, so this covers columns 0 to 1919, and column 1920 is the
    // first one outside.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1920, 1080);
    const QRect below(0, 1080, 1920, 1080);
    const QRect belowRight(1920, 1080, 1920, 1080);
    // A smaller screen beside the first one, its top 200 pixels lower.
    const QRect lowerBeside(1920, 200, 1280, 720);
    struct Case {
        const char* name;
        std::vector<QRect> screens;
        QRect window;
        QRect wanted;
    };
    // With lowerBeside, an added column 1920 would cross its rows 200 to 919, so a partly free
    // edge is not enough and row 1080 is added instead.
    const Case cases[] = {
        {"one screen: a column wider", {left}, left, QRect(0, 0, 1921, 1080)},
        {"the left one of two side by side: a row taller", {left, right}, left, QRect(0, 0, 1920, 1081)},
        {"the right one of two side by side: a column wider", {left, right}, right, QRect(1920, 0, 1921, 1080)},
        {"the upper one of two stacked: a column wider", {left, below}, left, QRect(0, 0, 1921, 1080)},
        {"a neighbour beside part of the edge only", {left, lowerBeside}, left, QRect(0, 0, 1920, 1081)},
        {"the neighbour's own size", {left, lowerBeside}, lowerBeside, QRect(1920, 200, 1281, 720)},
        {"top left of four: screens beyond both edges", {left, right, below, belowRight}, left, left},
        {"bottom right of four", {left, right, below, belowRight}, belowRight, QRect(1920, 1080, 1921, 1080)},
        {"smaller than the screen", {left}, QRect(0, 0, 1920, 1000), QRect(0, 0, 1920, 1000)},
        {"the screen's size elsewhere", {left, right}, QRect(100, 0, 1920, 1080), QRect(100, 0, 1920, 1080)},
        {"covering both screens", {left, right}, QRect(0, 0, 3840, 1080), QRect(0, 0, 3840, 1080)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenSizedWindowGeometry(c.window, c.screens, true), c.wanted) << c.name;
        // Wherever it grows, the added pixels lie on no screen.
        const QRegion added = QRegion(screenSizedWindowGeometry(c.window, c.screens, true)).subtracted(c.window);
        // The window itself is subtracted, so only the new strip is tested; for an unchanged frame
        // it is empty and passes.
        for (const QRect& screen : c.screens)
            EXPECT_TRUE(added.intersected(screen).isEmpty()) << c.name;
        // A window manager without the rule is given the frame itself.
        EXPECT_EQ(screenSizedWindowGeometry(c.window, c.screens, false), c.window) << c.name;
    }
}

TEST(ScreenSizedWindowsTest, OpenboxAndXfwm4TakeScreenSizedWindowsForFullScreen)
{
    using platform::windowManagerTakesScreenSizedWindowsForFullScreen;
    // The whole name has to match, case included: "openbox" and "Openbox-3" are refused below.
    for (const char* name : {"Openbox", "Xfwm4"})
        EXPECT_TRUE(windowManagerTakesScreenSizedWindowsForFullScreen(name)) << name;
    // No window manager, one that gives no name, and names that only resemble them.
    for (const std::optional<std::string>& other : {std::optional<std::string>(), std::optional<std::string>(""),
             std::optional<std::string>("openbox"), std::optional<std::string>("Openbox-3")})
        EXPECT_FALSE(windowManagerTakesScreenSizedWindowsForFullScreen(other)) << other.value_or("no window manager");
}

} // namespace
