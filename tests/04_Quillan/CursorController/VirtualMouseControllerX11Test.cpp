// The virtual-mouse controller on a real X server (the private Xvfb of the test fixture): the pointer's press over
// a window of ours, its drags and its release, posted through XTest, reach the system cursor's virtual mouse
// through the application's own press and the XInput2 event tap, or the window's own drags for a warped pointer;
// parking the pointer moves it without events.

#include "VirtualMouseTestSupport.h"

#include "04_Quillan/CursorController/PenControllerFixture.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseController.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/input/XTestInputInjector.h"
#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/PressCounter.h"

#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <filesystem>

using mouse_test::FakeView;
using platform::Point;
using platform::Rect;
using testkit::processEventsUntil;

namespace {

// Counts the journal lines that begin with the prefix. "canvas.leftDrag" counts drags at any
// point, while "canvas.leftDrag 320,310" counts those at that one.
std::size_t countOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

} // namespace

// Makes two presses on the one window, the first moved by device events and the second by a warp,
// then parks the pointer. The journal is not cleared in between, so the counts waited for run on
// from the first press to the second.
TEST(VirtualMouseControllerX11Test, APointerPressDragsAndReleaseOverOurWindowReachTheSystemCursorsMouse)
{
    ASSERT_TRUE(platform::x11::isAvailable()) << "the test needs Qt on X11";
    const std::filesystem::path home = platform::privateTemporaryDirectory(nullptr);
    ASSERT_FALSE(home.empty());
    ZAMUserDefaults store(home / "settings.plist");
    ZAMPreferenceManager preferences(store);
    platform::QtScreenProvider screens;
    // Each scoped installer is declared after the object it installs, so on leaving the test it is
    // undone before that object is destroyed.
    platform::ScopedScreenProvider screensInstalled(screens);
    platform::NotificationCenter center;
    platform::QtWindowSystem windows(screens, center);
    platform::ScopedWindowSystem windowsInstalled(windows);
    platform::XTestInputInjector injector;
    platform::ScopedInputInjector injectorInstalled(injector);
    QuillanApplication application(nullptr, {}, &preferences);

    KyrnoPenController::Environment pens;
    pens.backend = std::make_shared<platform::SimulatedHidBackend>();
    pens.units = std::make_shared<KyrnoPenUnitList>();
    pens.lookUpDriver = false;
    pens.deviceSwitch = std::make_shared<RecordingDeviceSwitch>();
    ZAMGAUsageDataManager usage(ZAMGAUsageEventTable(), "Quillan", "1.0");
    ZAMVirtualHIDMouseController::Environment environment;
    environment.penController = std::make_unique<KyrnoPenController>(std::move(pens));
    environment.sleepAssertions = std::make_shared<platform::RecordingDisplaySleepAssertions>();
    environment.usage = &usage;
    ZAMVirtualHIDMouseController controller(std::move(environment));
    controller.start();
    // In mouse mode the system cursor's events would not reach its virtual mouse without camera
    // annotation, so the mode is changed before anything is posted.
    controller.setMultiPenMode(false);
    // Presses and other events enter the controller by different methods. The second branch is
    // what carries the window's own drags, on which the warped press below depends. The filter is
    // declared after the controller its callback refers to, so it is destroyed first.
    platform::ApplicationEventFilter events(windows, [&](const platform::Event& event) {
        if (event.isMouseDown())
            controller.sendMouseDownEventToSystemCursorController(event);
        else
            controller.sendMouseTrackingEventToSystemCursorController(event);
        return false;
    });

    const Rect frame(100, 100, 400, 300);
    auto window = windows.createWindowWithWidget(
        platform::WindowDescription::make({"ZAMWindow"}, frame), std::make_unique<testkit::PressCounter>());
    shell_test::Journal journal;
    // The canvas fills the window, so the points used below, from (200, 200) to (320, 310), all
    // fall on it.
    FakeView canvas("canvas", journal, Rect(0, 0, frame.width(), frame.height()));
    window->frameView().addSubview(canvas);
    window->orderFront();
    // The X server delivers pointer events to a window only once it is mapped. A press posted
    // before that would miss it.
    ASSERT_TRUE(processEventsUntil([&] { return window->widget()->windowHandle()->isExposed(); }));

    // A connection of the test's own, apart from Qt's. Xlib buffers its requests, so each group of
    // them has to be flushed or the following wait would run out with nothing sent.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Turns a screen point, with y counted upwards, into whole pixels of the root window, where y
    // counts downwards.
    const auto root = [&](Point screen) {
        return screens.displaySpace().globalPointFromScreen(screen).toQPointF().toPoint();
    };
    const auto moveTo = [&](Point screen) {
        // A screen number of -1 stands for the screen the pointer is on.
        XTestFakeMotionEvent(display, -1, root(screen).x(), root(screen).y(), CurrentTime);
        XFlush(display);
    };
    const auto lines = [&] { return journal.entries(); };
    moveTo(Point(200, 200));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftDown") == 1; }));
    for (const Point step : {Point(210, 205), Point(220, 210), Point(230, 215)})
        moveTo(step);
    // The three moves may be merged on their way, so the test waits for some drag and does not
    // expect a fixed number of them.
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftDrag") > 0; }));
    moveTo(Point(240, 220));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftUp") > 0; }));
    std::vector<std::string> received = lines();
    std::erase_if(received, [](const std::string& line) { return line.find("targetDidChange") != std::string::npos; });
    // The first move reaches the window as a hover when the tap already listens; what counts starts at the press.
    received.erase(received.begin(), std::find_if(received.begin(), received.end(), [](const std::string& line) {
        return line.rfind("canvas.leftDown", 0) == 0;
    }));
    // front() and back() are undefined on an empty vector, so the test has to end here if the
    // press was not found.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), "canvas.leftDown 200,200");
    EXPECT_EQ(countOf(received, "canvas.leftDown"), 1u);
    EXPECT_EQ(countOf(received, "canvas.leftUp"), 1u);
    EXPECT_EQ(received.back(), "canvas.leftUp 240,220");
    // While the button is down, motion has to arrive as drags. A hover line after the press would
    // mean that an event had been taken for a plain move.
    EXPECT_EQ(countOf(received, "canvas.move"), 0u) << ::testing::PrintToString(received);

    // A pointer warped while pressed moves without device motion, unheard by the tap: the window's own drag
    // steers, and the tap's release ends the press there.
    moveTo(Point(300, 300));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftDown") == 2; }));
    // With no source window and the root as destination, the coordinates are absolute. The warp is
    // a single jump, so the wait can ask for the exact point.
    XWarpPointer(
        display, None, DefaultRootWindow(display), 0, 0, 0, 0, root(Point(320, 310)).x(), root(Point(320, 310)).y());
    XFlush(display);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftDrag 320,310") == 1; }));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(lines(), "canvas.leftUp") == 2; }));
    // The release lands at the warped location and not at (300, 300), although the tap heard of no
    // motion: the window's drag has updated the location the release uses.
    EXPECT_EQ(lines().back(), "canvas.leftUp 320,310");

    // Parking the pointer: one point inside the right edge, 100 points above the bottom of the main display.
    controller.hideSystemCursor();
    const QRect main = screens.displaySpace().mainScreenGlobalGeometry().toQRectF().toRect();
    Window rootWindow = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // Asks the server itself for the pointer, in root pixels with y downwards. On a main display
    // of 1920 by 1080 at the origin, the expected point would be (1919, 980).
    XQueryPointer(display, DefaultRootWindow(display), &rootWindow, &child, &x, &y, &windowX, &windowY, &mask);
    EXPECT_EQ(x, main.x() + main.width() - 1);
    EXPECT_EQ(y, main.y() + main.height() - 100);
    XCloseDisplay(display);
    // Stopped while the window system, the injector and the usage table it works with still exist;
    // they are destroyed when the test returns.
    controller.stop();
    std::filesystem::remove_all(home);
}
