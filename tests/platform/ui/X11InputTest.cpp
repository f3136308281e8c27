// The pointer events of the input injector and the input-device switch on a real X server: the private Xvfb of the
// test fixture.

#include "platform/input/InputDeviceSwitch.h"
#include "platform/input/XTestInputInjector.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using platform::MouseEventType;

namespace {

// A window of the test at (100, 100), 200 x 150, that hears its button presses and releases.
class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null name makes Xlib take the server from DISPLAY.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetWindowAttributes attributes {};
        // The window is mapped and placed without a window manager's say. With a border width of
        // 0, its inside starts exactly at root (100, 100), which the expected event positions
        // count on.
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        window = XCreateWindow(display, DefaultRootWindow(display), 100, 100, 200, 150, 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display, window);
        // The round trip makes sure the server has handled the map request, but not that the
        // window is viewable yet, so the state is polled next.
        XSync(display, False);
        ASSERT_TRUE(testkit::processEventsUntil([&] {
            XWindowAttributes state;
            XGetWindowAttributes(display, window, &state);
            return state.map_state == IsViewable;
        }));
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp has failed, and then the connection may
        // never have opened.
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // The next button event of the window: "press 1 at 50,60".
    std::string nextButtonEvent()
    {
        // Stays empty if no button event comes before the wait gives up, so the caller's
        // comparison fails instead of the test hanging.
        std::string text;
        testkit::processEventsUntil([&] {
            // XNextEvent blocks on an empty queue; asking XPending first keeps the wait able to
            // time out.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ButtonPress || event.type == ButtonRelease) {
                    // The event's x and y count from the window's corner: a press at root (150,
                    // 160) reads as "press 1 at 50,60".
                    text = std::string(event.type == ButtonPress ? "press " : "release ") +
                        std::to_string(event.xbutton.button) + " at " + std::to_string(event.xbutton.x) + "," +
                        std::to_string(event.xbutton.y);
                    // Stops at the first button event and leaves later ones queued, so successive
                    // calls return them in order.
                    return true;
                }
            }
            return false;
        });
        return text;
    }

    std::pair<int, int> pointer()
    {
        Window root, child;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        // Asked on the root window, so the answer is in screen coordinates wherever the pointer
        // stands.
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return {rootX, rootY};
    }

    Display* display = nullptr;
    Window window = 0;
};

} // namespace

TEST_F(X11InputTest, TheInjectorMovesThePointerAndClicksAWindow)
{
    platform::XTestInputInjector injector;
    // This point lies outside the test's window, which ends at (300, 250).
    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::Moved, 640, 512));
    EXPECT_TRUE(testkit::processEventsUntil([&] { return pointer() == std::pair(640, 512); }));

    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::LeftDown, 150, 160));
    // The window's event mask selects no motion, so the drag shows only in where the release
    // lands: 60,70 instead of 50,60.
    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::LeftDragged, 160, 170));
    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::LeftUp, 160, 170));
    // The right button is button 3 in X; 2 is the middle one.
    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::RightDown, 120, 110));
    ASSERT_TRUE(injector.postMouseEvent(MouseEventType::RightUp, 120, 110));
    // All five events were posted before the first is read; the connection's queue holds them in
    // the order they happened.
    EXPECT_EQ(nextButtonEvent(), "press 1 at 50,60");
    EXPECT_EQ(nextButtonEvent(), "release 1 at 60,70");
    EXPECT_EQ(nextButtonEvent(), "press 3 at 20,10");
    EXPECT_EQ(nextButtonEvent(), "release 3 at 20,10");
    // No wait is needed: the release just read happened at this position.
    EXPECT_EQ(pointer(), std::pair(120, 110));
}

TEST_F(X11InputTest, TheDeviceSwitchReportsXvfbsRefusalsAsFailures)
{
    platform::XInputDeviceSwitch devices({}, "/sys", std::nullopt);
    // 0 stands for "not found" until the loop meets the name.
    int xtestPointer = 0, xvfbMouse = 0;
    // Collected only for the failure message, to show which devices the server does have.
    std::string names;
    for (const platform::XInputDeviceInfo& device : devices.devices()) {
        names += device.name + "; ";
        if (device.name == "Virtual core XTEST pointer")
            xtestPointer = device.id;
        if (device.name == "Xvfb mouse")
            xvfbMouse = device.id;
    }
    ASSERT_NE(xtestPointer, 0) << names;
    ASSERT_NE(xvfbMouse, 0) << names;

    // The XTest pointer answers BadAccess and stays enabled: a failure.
    EXPECT_FALSE(devices.setDeviceEnabled(xtestPointer, false));
    EXPECT_EQ(devices.isDeviceEnabled(xtestPointer), true);
    // Whatever Xvfb does with its mouse, the answer is the state read back.
    const bool disabled = devices.setDeviceEnabled(xvfbMouse, false);
    // Either outcome passes as long as answer and state agree: true must leave the mouse disabled,
    // false must leave it enabled.
    EXPECT_EQ(devices.isDeviceEnabled(xvfbMouse), !disabled);
    // Also leaves the server's mouse switched on after the test.
    EXPECT_TRUE(devices.setDeviceEnabled(xvfbMouse, true));
    // A unit without X devices of its own is not reported as switched off either.
    EXPECT_FALSE(devices.disableDevicesOfUnit("/sys/class/hidraw/hidraw0"));
}

TEST_F(X11InputTest, DevicesLeftDisabledByAnEarlierRunAreEnabledAgain)
{
    // The process number keeps test processes running at the same time from sharing a file.
    const std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("quillan-disabled-" + std::to_string(::getpid()));
    int xvfbMouse = 0;
    {
        // Only looks up the mouse's id, and is gone before the state file is written.
        platform::XInputDeviceSwitch probe({}, "/sys", std::nullopt);
        for (const platform::XInputDeviceInfo& device : probe.devices()) {
            if (device.name == "Xvfb mouse")
                xvfbMouse = device.id;
        }
    }
    ASSERT_NE(xvfbMouse, 0);
    // One line per device: display name, device id and device name, separated by tabs. The stream
    // is a temporary, so the file is flushed and closed by the end of this statement, before the
    // switch below is given its path.
    std::ofstream(state) << DisplayString(display) << '\t' << xvfbMouse << "\tXvfb mouse\n"
                         << ":4711\t3\tkeyboard of another server\n";
    // Construction alone has to deal with the file: nothing else is called before it is read back.
    platform::XInputDeviceSwitch devices({}, "/sys", state);
    std::ifstream left(state);
    const std::string rest((std::istreambuf_iterator<char>(left)), std::istreambuf_iterator<char>());
    // The line for this display must be gone, and the one for :4711 kept unchanged for a run on
    // that server.
    EXPECT_EQ(rest, ":4711\t3\tkeyboard of another server\n") << "this server's lines are done with";
    EXPECT_EQ(devices.isDeviceEnabled(xvfbMouse), true);
    std::filesystem::remove(state);
}
