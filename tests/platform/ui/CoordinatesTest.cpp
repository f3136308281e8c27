#include "platform/ui/Coordinates.h"
#include "platform/ui/ScreenProvider.h"

#include <gtest/gtest.h>

using platform::DisplaySpace;
using platform::Point;
using platform::Rect;

TEST(DisplaySpace, ScreensOfTheDesktopInScreenCoordinates)
{
    // Main screen 1920 x 1080 at the root's origin; a smaller screen to its right, top-aligned;
    // one above the main screen.
    const DisplaySpace space(Rect(0, 0, 1920, 1080));
    struct Case {
        Rect global;
        Rect screen;
    };
    const Case cases[] = {
        {Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)},
        {Rect(1920, 0, 1280, 1024), Rect(1920, 56, 1280, 1024)},
        {Rect(0, -900, 1600, 900), Rect(0, 1080, 1600, 900)},
        {Rect(100, 200, 300, 50), Rect(100, 830, 300, 50)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(space.screenRectFromGlobal(c.global), c.screen);
        EXPECT_EQ(space.globalRectFromScreen(c.screen), c.global);
    }
}

TEST(DisplaySpace, MainScreenAwayFromTheRootOrigin)
{
    // The main screen is the right one of two: the root's origin lies on the other screen.
    const DisplaySpace space(Rect(1280, 100, 1920, 1080));
    EXPECT_EQ(space.displayPointFromGlobal(Point(1280, 100)), Point(0, 0));
    EXPECT_EQ(space.screenPointFromGlobal(Point(1280, 100)), Point(0, 1080));
    EXPECT_EQ(space.screenPointFromGlobal(Point(1280, 1180)), Point(0, 0));
    EXPECT_EQ(space.screenPointFromGlobal(Point(0, 100)), Point(-1280, 1080));
    EXPECT_EQ(space.globalPointFromScreen(Point(-1280, 1080)), Point(0, 100));
    // Screen and display coordinates meet at the main screen's top left.
    EXPECT_EQ(space.displayPointFromScreen(Point(10, 1070)), Point(10, 10));
    EXPECT_EQ(space.screenPointFromDisplay(Point(10, 10)), Point(10, 1070));
}

TEST(DisplaySpace, ScriptedLayoutPutsItsMainScreenAtTheRootOrigin)
{
    platform::ScriptedScreenProvider screens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1440, 900), 1),
        platform::ScriptedScreenProvider::screen(Rect(1440, 0, 1440, 900), 2)});
    EXPECT_EQ(screens.displaySpace().globalRectFromScreen(screens.screens()[1].frame), Rect(1440, 0, 1440, 900));
    EXPECT_EQ(screens.mainDisplayID(), 1u);
}
