/*
 * Checks free helper functions for screens, rectangles, key events, menus and the system name. The
 * tests on the ShellTest fixture feed a scripted screen layout or read back the injected key
 * events, while the others call a helper directly. Where many inputs matter, a table of cases runs
 * through one loop, and the failing input is printed with the message.
 */
#include "ShellTestSupport.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"

#include <QMenu>

using namespace shell_test;
using platform::Point;
using platform::Rect;
using platform::ScriptedScreenProvider;

// A screen owns its left edge but not its right one, so x 1919 is on the first screen and 1920 on
// the second. Misses fall back to the first screen, which makes the row at 3199, 1024 the one that
// proves the top edge counts.
TEST_F(ShellTest, ScreenAtPointGivesAScreensRightEdgeToTheScreenBeside)
{
    screens.setScreens({ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1, "first"),
        ScriptedScreenProvider::screen(Rect(1920, 0, 1280, 1024), 2, "second")});
    struct Case {
        Point point;
        const char* screen;
    };
    const Case cases[] = {
        {Point(1919, 500), "first"},
        {Point(1920, 500), "second"},
        {Point(0, 0), "first"},
        {Point(0, 1080), "first"}, // the top edge belongs to it
        {Point(3199, 1024), "second"},
        {Point(3200, 10), "first"}, // right of everything: the first screen
        {Point(-5, -5), "first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenAtPoint(c.point)->name, c.screen) << c.point.x << ", " << c.point.y;
    // The flip uses the first screen's height, 1080 - 1000 = 80, and the same sum turns it back.
    EXPECT_EQ(CGScreenPointFromNSScreenPoint(Point(10, 1000)), Point(10, 80));
    EXPECT_EQ(CGScreenPointToNSScreenPoint(Point(10, 80)), Point(10, 1000));
    EXPECT_FALSE(hasSeparateSpaces());

    // Without screens even the fallback has nothing to give, so callers must expect an empty
    // result.
    screens.setScreens({});
    EXPECT_FALSE(screenAtPoint(Point(0, 0)));
    EXPECT_FALSE(firstScreen());
}

TEST(ZAMScreenHelpers, PointOnRectIncludesEveryEdge)
{
    // The far corner is 10 + 30 = 40 and 20 + 40 = 60, and it still counts as inside, unlike the
    // right edge in screenAtPoint.
    const Rect rect(10, 20, 30, 40);
    EXPECT_TRUE(NSPointOnRect(Point(10, 20), rect));
    EXPECT_TRUE(NSPointOnRect(Point(40, 60), rect));
    EXPECT_FALSE(NSPointOnRect(Point(40.5, 60), rect));
    EXPECT_FALSE(NSPointOnRect(Point(9.99, 30), rect));
}

// The outer quotes go and backslash escapes are resolved, but double quotes inside single ones
// stay. A commented line does not count, and no match gives nullopt rather than an empty name.
TEST(ZAMScreenHelpers, OsReleaseGivesThePrettyName)
{
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
            "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Quoted \"inside\"'", "Quoted \"inside\""},
        {"PRETTY_NAME=Plain", "Plain"},
        {"PRETTY_NAME=\"Escaped \\\"quote\\\" and \\\\\"", "Escaped \"quote\" and \\"},
        {"NAME=Nothing\n#PRETTY_NAME=\"commented\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prettyNameFromOsRelease(c.text), c.name) << c.text;
}

// With the function flag 126 becomes 116 and 36 becomes 76, while 0 has no counterpart and stays.
// The function flag itself is dropped from what is sent, but shift is kept.
TEST_F(ShellTest, FunctionKeyArrowsAreSentAsTheirNavigationKeys)
{
    constexpr std::uint64_t kFn = platform::EventModifierFlag::Function;
    constexpr std::uint64_t kShift = platform::EventModifierFlag::Shift;
    sendKeyEvent(126, true, kFn);
    sendKeyEvent(126, false, kFn | kShift);
    sendKeyEvent(126, true, 0);
    sendKeyEvent(36, true, kFn);
    sendKeyEvent(0, true, kFn);
    using KeyEvent = platform::RecordingInputInjector::KeyEvent;
    EXPECT_EQ(keys.keyEvents(),
        (std::vector<KeyEvent> {{116, true, 0}, {116, false, kShift}, {126, true, 0}, {76, true, 0}, {0, true, 0}}));
}

TEST(ZAMScreenHelpers, SafeCancelTrackingClosesOurOpenPopUpMenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    // popup returns at once, where exec would block the test until the menu closed.
    menu.popup(QPoint(10, 10));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    safeCancelTracking();
    EXPECT_FALSE(menu.isVisible());
    safeCancelTracking(); // nothing open: nothing happens
}
