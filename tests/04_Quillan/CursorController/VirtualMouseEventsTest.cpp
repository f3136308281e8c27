// Presses, drags and releases of a virtual mouse reaching pen-aware views: click counts, the
// held-back left release, tracking, the two notifications, and targets that go in between.

#include "VirtualMouseTestSupport.h"

#include "platform/foundation/NotificationCenter.h"

using namespace mouse_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Puts one window with a single full-size view under the pen. The window spans x 100 to 500 and y
// 100 to 400 on the screen, so (150, 150) lies on the canvas while (50, 50) and (700, 700) lie off
// it.
class VirtualMouseEventsTest : public VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        window = shownWindow({"ZAMWindow"}, Rect(100, 100, 400, 300));
        canvas = &viewIn(*window, "canvas");
    }

    std::shared_ptr<platform::Window> window;
    // Borrowed from the fixture's views, which owns the object; clearing that list ends its life.
    FakeView* canvas = nullptr;
};

struct ClickCase {
    Point delta;
    std::chrono::milliseconds interval;
    std::uint64_t count;
};

} // namespace

// The offset is compared per axis and not as a distance: (9.9, -9.9) lies 14.0 points away and
// still counts as a double click, while 10.0 on one axis does not. Both limits are exclusive, so
// 499 ms gives 2 and 500 ms gives 1.
TEST_F(VirtualMouseEventsTest, SecondPressCountsAsDoubleClickOnlyCloseInTimeAndPlace)
{
    const ClickCase cases[] = {
        {Point(9.9, -9.9), 400ms, 2},
        {Point(-9.9, 9.9), 400ms, 2},
        {Point(10.0, 0), 400ms, 1},
        {Point(0, -10.0), 400ms, 1},
        {Point(0, 0), 500ms, 1},
        {Point(0, 0), 499ms, 2},
    };
    for (const ClickCase& c : cases) {
        // A new mouse per case, with the case's index added to the identifier, keeps the click
        // count and last press of one case out of the next.
        ZAMVirtualHIDMouse& mouse = pen(0x1000 + static_cast<std::uint64_t>(&c - cases));
        const Point first = display(Point(300, 250));
        mouse.leftDown(first, 0);
        mouse.leftUp(first, 0);
        // Press and release share one virtual instant, so the interval is the same measured from
        // either. It is also long enough for the held-back release to go out before the second
        // press.
        advance(c.interval);
        mouse.leftDown(Point(first.x + c.delta.x, first.y + c.delta.y), 0);
        EXPECT_EQ(mouse.clickCount(), c.count) << describe(c.delta) << " after " << c.interval.count() << " ms";
        mouse.leftUp(first, 0);
        advance(1s);
    }
}

// The canvas starts tracking in its penLeftDown and ends it in its penLeftUp, so the tracking has
// to outlast the hold: the pen is at (700, 700), off the window, when the release is finally
// delivered.
TEST_F(VirtualMouseEventsTest, LeftReleaseReachesTheTrackingViewOneTenthOfASecondLate)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftDrag(display(Point(160, 150)), 0);
    // Tracking: the drag and the release outside the view still reach it.
    mouse.leftDrag(display(Point(700, 700)), 0);
    mouse.leftUp(display(Point(700, 700)), 0);
    // The release is missing from the exact list although leftUp has already returned.
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,150", "canvas.leftDrag 160,150",
            "canvas.leftDrag 700,700"));
    advance(99ms);
    EXPECT_EQ(received().size(), 4u);
    advance(1ms);
    EXPECT_EQ(received().back(), "canvas.leftUp 700,700");
    EXPECT_EQ(mouse.trackingTarget(), nullptr);

    // Delivered at once when asked.
    journal.clear();
    // The clock is not moved after this, so the release entry can come only from within leftUp
    // itself. No target change is listed, as the canvas has stayed the target.
    mouse.setSendEventImmediately(true);
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftUp(display(Point(151, 150)), 0);
    EXPECT_THAT(received(), ElementsAre("canvas.leftDown 150,150", "canvas.leftUp 151,150"));
}

TEST_F(VirtualMouseEventsTest, RightPressFlushesThePendingReleaseWithTheRightClickMark)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftUp(display(Point(150, 150)), 0);
    advance(50ms);
    // Comes 50 ms into the 100 ms hold, while the release still waits. The release goes out ahead
    // of the right press with the modifier 0x20000000, which the journal writes in hex after an
    // "m", so a view can tell it from a plain release.
    mouse.rightDown(display(Point(150, 150)), 0);
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,150", "canvas.leftUp 150,150 m20000000",
            "canvas.rightDown 150,150"));
    // The flushed release does not come a second time.
    advance(200ms);
    EXPECT_EQ(received().size(), 4u);
}

TEST_F(VirtualMouseEventsTest, LeftPressDeliversThePendingReleaseFirstUnmarked)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftUp(display(Point(150, 150)), 0);
    advance(50ms);
    // Also 50 ms into the hold, but here the flushed release carries no modifier. The order
    // matters to a view, which would otherwise see two presses in a row. At 2 points and 50 ms
    // from the first press it counts as the second click.
    mouse.leftDown(display(Point(152, 150)), 0);
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,150", "canvas.leftUp 150,150",
            "canvas.leftDown 152,150"));
    EXPECT_EQ(mouse.clickCount(), 2u);
}

TEST_F(VirtualMouseEventsTest, ViewThatDoesNotTrackGetsNoDragsNorReleaseButRightReleaseReachesTheViewUnderThePen)
{
    // Without a startTracking call from the view, the mouse has no receiver for what follows the
    // press.
    canvas->tracks = false;
    // Covers screen x 400 to 500 in front of the canvas, so (450, 150) belongs to this view and
    // (150, 150) to the canvas.
    FakeView& side = viewIn(*window, "side", Rect(300, 0, 100, 300));
    side.tracks = false;
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftDrag(display(Point(160, 150)), 0);
    mouse.leftUp(display(Point(160, 150)), 0);
    advance(200ms);
    mouse.rightDown(display(Point(150, 150)), 0);
    // Neither view is sent this drag. The release after it goes to the view at its own location
    // and not to the one that was pressed, and no target change is listed in between.
    mouse.rightDrag(display(Point(450, 150)), 0);
    mouse.rightUp(display(Point(450, 150)), 0);
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,150", "canvas.rightDown 150,150",
            "side.rightUp 450,150"));
}

TEST_F(VirtualMouseEventsTest, NotificationsComeAroundPressAndReleaseNamingTheTarget)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Writes the notifications into the same journal as the deliveries, so that one list proves
    // their order. A sender other than this mouse would add a suffix and fail the exact match.
    const auto note = [&](const char* what) {
        return [this, what, &mouse](const platform::Notification& notification) {
            const auto* target = dynamic_cast<FakeReceiver*>(ZAMVirtualHIDMouse::penTargetOfNotification(notification));
            journal.note(std::string("note.") + what + ":" + (target ? target->name() : "none") +
                (notification.object == &mouse ? "" : " (other object)"));
        };
    };
    const auto down = center.addObserver(ZAMVirtualHIDMouseWillPenLeftDownNotification, note("willLeftDown"));
    const auto up = center.addObserver(ZAMVirtualHIDMouseDidPenLeftUpNotification, note("didLeftUp"));

    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftUp(display(Point(150, 150)), 0);
    advance(100ms);
    // A press over no pen-aware target posts nothing.
    mouse.leftDown(display(Point(50, 50)), 0);
    mouse.leftUp(display(Point(50, 50)), 0);
    advance(100ms);
    // The observers hold references to this test's mouse and fixture, so they have to be gone
    // before the test ends.
    center.removeObserver(down);
    center.removeObserver(up);
    // The will notification comes after the target change but before the press is delivered, and
    // the did notification after the release is delivered. The later press off the window shows up
    // only as the change to no target.
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "note.willLeftDown:canvas", "canvas.leftDown 150,150",
            "canvas.leftUp 150,150", "note.didLeftUp:canvas", "canvas.targetDidChange:none"));
}

TEST_F(VirtualMouseEventsTest, OperationsTheTargetDoesNotAnswerAreNeverSent)
{
    // Clears two bits of the mask. The missing press bit also suppresses the notification that
    // goes with a press, while the right press, whose bit is still set, arrives as usual.
    canvas->answered = kAllOperations & ~(Operation::PenLeftDown | Operation::PenTargetDidChange);
    bool notified = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        ZAMVirtualHIDMouseWillPenLeftDownNotification, [&](const platform::Notification&) { notified = true; });
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.rightDown(display(Point(150, 150)), 0);
    center.removeObserver(token);
    EXPECT_FALSE(notified);
    EXPECT_THAT(received(), ElementsAre("canvas.rightDown 150,150"));
}

TEST_F(VirtualMouseEventsTest, TrackingViewDestroyedBeforeTheReleaseIsNotCalledAndTrackingEnds)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    ASSERT_EQ(mouse.trackingTarget(), canvas);
    mouse.leftUp(display(Point(150, 150)), 0);
    // Destroys the canvas during the hold, so the waiting release has lost its receiver. The mouse
    // must drop the target by itself, since the view can no longer call endTracking.
    views.clear();
    canvas = nullptr;
    EXPECT_EQ(mouse.trackingTarget(), nullptr);
    EXPECT_EQ(mouse.trackingCount(), 0);
    advance(200ms);
    EXPECT_EQ(received().back(), "canvas.leftDown 150,150");

    // The pen's next press tracks again.
    FakeView& next = viewIn(*window, "next");
    mouse.leftDown(display(Point(150, 150)), 0);
    EXPECT_EQ(mouse.trackingTarget(), &next);
    EXPECT_EQ(mouse.trackingCount(), 1);
}

TEST_F(VirtualMouseEventsTest, TrackingViewDestroyedWhileThePenDragsEndsTheTrackingAtOnce)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(150, 150)), 0);
    // Here the view goes while the button is still down, so both the drag and the release meet a
    // tracking target that no longer exists. A count left above 0 would keep the next view from
    // being tracked.
    views.clear();
    mouse.leftDrag(display(Point(160, 150)), 0);
    mouse.leftUp(display(Point(160, 150)), 0);
    advance(200ms);
    EXPECT_EQ(mouse.trackingCount(), 0);
    FakeView& next = viewIn(*window, "next");
    mouse.leftDown(display(Point(150, 150)), 0);
    EXPECT_EQ(mouse.trackingTarget(), &next);
}

TEST_F(VirtualMouseEventsTest, WindowOnlyClosedStillGetsItsRelease)
{
    auto panel = shownWindow({"ZAMWindow"}, Rect(600, 100, 200, 200));
    FakeWindow panelObject("panel", journal, panel);
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.leftDown(display(Point(650, 150)), 0);
    mouse.leftUp(display(Point(650, 150)), 0);
    // Closing does not destroy the window object: the local panelObject is still alive when the
    // hold ends, so the release is delivered to it. What cancels a release is the end of its
    // receiver, not of its window's display.
    panel->close();
    advance(100ms);
    EXPECT_EQ(received().back(), "panel.leftUp 650,150");
}

// Starts and ends are counted. The second start raises the count without replacing the target, so
// it takes two ends to let the canvas go.
TEST_F(VirtualMouseEventsTest, NestedTrackingKeepsTheFirstTarget)
{
    ZAMVirtualHIDMouse& mouse = pen();
    FakeView& other = viewIn(*window, "other", Rect(0, 0, 10, 10));
    mouse.startTracking(canvas);
    mouse.startTracking(&other);
    EXPECT_EQ(mouse.trackingTarget(), canvas);
    mouse.endTracking();
    EXPECT_EQ(mouse.trackingTarget(), canvas);
    mouse.endTracking();
    EXPECT_EQ(mouse.trackingTarget(), nullptr);
}

TEST_F(VirtualMouseEventsTest, PressesWhileAMenuIsOpenOrTheButtonIsDownAreIgnored)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.setMenuOpen(true);
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.rightDown(display(Point(150, 150)), 0);
    // The ignored presses do not even register as buttons held down; otherwise the next left press
    // would be ignored too.
    EXPECT_EQ(mouse.buttonState(), 0);
    mouse.setMenuOpen(false);
    mouse.leftDown(display(Point(150, 150)), 0);
    mouse.leftDown(display(Point(151, 150)), 0);
    EXPECT_THAT(received(), ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,150"));
    // A release of a button that is not down is ignored.
    journal.clear();
    mouse.rightUp(display(Point(150, 150)), 0);
    EXPECT_THAT(received(), IsEmpty());
}

TEST_F(VirtualMouseEventsTest, ForeignDragLeavesTheTargetUnevaluated)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.move(display(Point(50, 50)), ZAMPenModifierForeignDrag);
    mouse.move(display(Point(150, 150)), ZAMPenModifierForeignDrag);
    EXPECT_EQ(mouse.rolloverTarget(), nullptr);
    // Same point as the move before, so the missing modifier alone accounts for the target being
    // found now.
    mouse.move(display(Point(150, 150)), 0);
    EXPECT_EQ(mouse.rolloverTarget(), canvas);
    EXPECT_EQ(canvas->rollovers, 1);
}
