// A virtual mouse's cursor window on a real X server (the private Xvfb of the test fixture): it
// stands above a normal window with its hot spot on the pen's location, and clicks go through it.

#include "04_Quillan/CursorController/ZAMCursorWindow.h"

#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/PressCounter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

using platform::Point;
using platform::Rect;
using testkit::PressCounter;
using testkit::processEventsUntil;

namespace {

// Widgets are created below, so the environment has to supply a full QApplication and not just a
// QGuiApplication.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_virtualmouse_x11_tests");

} // namespace

TEST(VirtualMouseX11Test, CursorWindowStandsAboveAWindowAtItsHotSpotAndLetsClicksThrough)
{
    ASSERT_TRUE(platform::x11::isAvailable()) << "the test needs Qt on X11";
    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    platform::QtWindowSystem system(screens, center);
    // The cursor window is given no window system of its own, so this one must be installed before
    // it is constructed. Being declared later, the cursor is also destroyed first.
    platform::ScopedWindowSystem installed(system);

    auto below = system.createWindowWithWidget(
        platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 300)), std::make_unique<PressCounter>());
    below->orderFront();
    auto* counter = static_cast<PressCounter*>(below->widget());

    ZAMCursorWindow cursor;
    cursor.changeToPenCursor(20.0, platform::Color::colorWithColorType(1));
    const Point hotSpot(250, 250);
    cursor.moveCursorTo(hotSpot);
    cursor.unhide();
    // The X server maps windows asynchronously. Reading the stacking order or the screen before
    // both windows are exposed could miss one of them.
    ASSERT_TRUE(processEventsUntil([&] {
        return below->widget()->windowHandle()->isExposed() && cursor.window().widget()->windowHandle()->isExposed();
    }));

    const auto stack = platform::x11::rootStackingOrder();
    // A window that is not in the list gets the position past its end, which equals the list's
    // size.
    const auto position = [&](const platform::Window& window) {
        return std::find(stack.begin(), stack.end(), platform::QtWindowSystem::nativeWindowId(window)) - stack.begin();
    };
    // Without this check a missing cursor window would pass the next comparison, because the
    // position past the end is larger than that of the window below.
    ASSERT_LT(position(cursor.window()), static_cast<long>(stack.size()));
    EXPECT_LT(position(*below), position(cursor.window()));

    // The red dot is on the screen at the hot spot, over the window below.
    const QPoint root = screens.displaySpace().globalPointFromScreen(hotSpot).toQPointF().toPoint();
    QColor shown;
    // Painting may reach the screen after exposure, so the pixel is read repeatedly. Grabbing
    // window 0 takes the screen as composed, not the cursor's own contents.
    EXPECT_TRUE(processEventsUntil([&] {
        shown = QGuiApplication::primaryScreen()->grabWindow(0, root.x(), root.y(), 1, 1).toImage().pixelColor(0, 0);
        const QColor red = platform::Color::colorWithColorType(1).toQColor();
        return std::abs(shown.red() - red.red()) < 24 && std::abs(shown.green() - red.green()) < 24 &&
            std::abs(shown.blue() - red.blue()) < 24;
    })) << shown.name().toStdString();

    // The click comes over a separate connection and is injected in the server, which picks the
    // receiving window itself. Calling the widget directly would not test that.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, root.x(), root.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Closing the connection also sends the requests still buffered in it, so no separate flush is
    // needed.
    XCloseDisplay(display);
    // The press has to arrive in the lower window although the cursor window stands above it at
    // that very point.
    EXPECT_TRUE(processEventsUntil([&] { return counter->presses == 1; }));
}
