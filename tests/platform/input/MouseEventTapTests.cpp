/*
 * Plays pointer motion and button presses through XTest and compares what the mouse tap reports.
 * The tap lives on its own run loop thread and appends to a list; the test thread posts one step,
 * then waits on a condition variable until the list has grown. The mutex guards that list, and the
 * steps must stay in order because their counts are cumulative.
 */
#include "platform/input/MouseEventTap.h"

#include "platform/foundation/RunLoopThread.h"
#include "platform/foundation/TestApplication.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

using platform::MouseTapEvent;

// XTest's pointer on the private X server of the test command, seen by the tap on a thread of its own.
TEST(XInputMouseEventTapTest, ReleasesAndDragsCarryTheTimeOfTheirPressAndOtherButtonsAreIgnored)
{
    if (!std::getenv("QUILLAN_PRIVATE_X_SERVER"))
        GTEST_SKIP() << "needs the private X server of the test command";
    ensureCoreApplication();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<MouseTapEvent> seen;
    platform::RunLoopThread thread("tap");
    thread.start();
    std::unique_ptr<platform::MouseEventTap> tap;
    // The tap is made on the thread whose loop will serve it, and waiting ensures the pointer is
    // set before it is read below.
    ASSERT_TRUE(thread.postAndWait([&] {
        tap = platform::xinputMouseEventTapMaker()([&](const MouseTapEvent& event) {
            std::lock_guard lock(mutex);
            seen.push_back(event);
            arrived.notify_all();
        });
    }));
    ASSERT_TRUE(tap);

    // Each step waits until the tap has seen it: the tap reads the pointer's location when an event arrives.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto step = [&](std::size_t count, auto post) {
        post();
        // Xlib buffers requests; without the flush the server might not see the event before the
        // wait times out.
        XFlush(display);
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
    };
    ASSERT_TRUE(step(1, [&] { XTestFakeMotionEvent(display, -1, 10, 20, CurrentTime); }));
    ASSERT_TRUE(step(2, [&] { XTestFakeButtonEvent(display, 1, True, CurrentTime); }));
    ASSERT_TRUE(step(3, [&] { XTestFakeMotionEvent(display, -1, 30, 40, CurrentTime); }));
    ASSERT_TRUE(step(4, [&] { XTestFakeButtonEvent(display, 1, False, CurrentTime); }));
    // Button 2 adds no events, so the fifth one is the motion posted after it. Waiting for that
    // motion also gives a wrongly reported button time to show up.
    ASSERT_TRUE(step(5, [&] {
        XTestFakeButtonEvent(display, 2, True, CurrentTime);
        XTestFakeButtonEvent(display, 2, False, CurrentTime);
        XTestFakeMotionEvent(display, -1, 50, 60, CurrentTime);
    }));
    // Destroyed on its own thread, so no callback is running when the list is read for the last
    // time.
    thread.postAndWait([&] { tap.reset(); });
    XCloseDisplay(display);

    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 5u);
    const std::int32_t pressTime = seen[1].number;
    EXPECT_NE(pressTime, 0);
    // Type and number of each event: move, press, drag, release, move. Motion with no button held
    // carries 0, the others the time of the press.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected {
        {5, 0}, {1, pressTime}, {6, pressTime}, {2, pressTime}, {5, 0}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(seen[index].type, expected[index].first) << index;
        EXPECT_EQ(seen[index].number, expected[index].second) << index;
    }
    EXPECT_EQ(seen[2].location, platform::Point(30, 40));
    EXPECT_EQ(seen[3].location, platform::Point(30, 40));
    EXPECT_EQ(seen[4].location, platform::Point(50, 60));
}
