// The search for the pen-aware view or window under a location, and what the mouse does when the
// target under it changes.

#include "VirtualMouseTestSupport.h"

using namespace mouse_test;
using ::testing::ElementsAre;

// The windows span 100 to 400 and 200 to 500 on both axes, so (250, 250) lies in both and (150,
// 150) in the back one alone. Locations given to targetOfLocation are screen points, without the
// flip that display() makes for the event calls.
TEST_F(VirtualMouseTest, FrontMostWindowIsSearchedFirst)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto back = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    auto front = shownWindow({"ZAMWindow"}, Rect(200, 200, 300, 300));
    FakeView& backView = viewIn(*back, "back");
    FakeView& frontView = viewIn(*front, "front");
    EXPECT_EQ(mouse.targetOfLocation(Point(250, 250)), &frontView);
    EXPECT_EQ(mouse.targetOfLocation(Point(150, 150)), &backView);
    back->orderFront();
    EXPECT_EQ(mouse.targetOfLocation(Point(250, 250)), &backView);
    // An ordered-out window is not searched.
    back->orderOut();
    EXPECT_EQ(mouse.targetOfLocation(Point(250, 250)), &frontView);
    EXPECT_EQ(mouse.targetOfLocation(Point(150, 150)), nullptr);
}

TEST_F(VirtualMouseTest, FrontMostSubviewFirstAndHiddenViewsAreSearchedToo)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeView& content = viewIn(*window, "content");
    // On the screen lower spans 110 to 210 and upper 150 to 250, so (170, 170) is in both, (120,
    // 120) in lower alone and (300, 300) in neither. The view added last is in front.
    auto& lower = *views.emplace_back(std::make_unique<FakeView>("lower", journal, Rect(10, 10, 100, 100)));
    auto& upper = *views.emplace_back(std::make_unique<FakeView>("upper", journal, Rect(50, 50, 100, 100)));
    content.addSubview(lower);
    content.addSubview(upper);
    EXPECT_EQ(mouse.targetOfLocation(Point(170, 170)), &upper);
    EXPECT_EQ(mouse.targetOfLocation(Point(120, 120)), &lower);
    EXPECT_EQ(mouse.targetOfLocation(Point(300, 300)), &content);

    // No frame test on the way down: a hidden view that claims the point is the answer.
    upper.setHidden(true);
    EXPECT_EQ(mouse.targetOfLocation(Point(170, 170)), &upper);
    // Its frame is one point wide at the corner of lower, far from (120, 120), and it is hidden as
    // well. That it is still found shows that subviews are asked before their parent and that
    // their own hitTestLocation alone decides.
    auto& stray = *views.emplace_back(std::make_unique<FakeView>("stray", journal, Rect(0, 0, 1, 1)));
    stray.claimsEverything = true;
    stray.setHidden(true);
    lower.addSubview(stray);
    EXPECT_EQ(mouse.targetOfLocation(Point(120, 120)), &stray);
}

// The frame is widened on each side before the test, with the lower edge included and the upper
// one not: 95 up to but not including 305 for resizable windows, 99 up to but not including 301
// for the others. ZAMCameraFullScreenWindow gets the wide margin too, at 95.5, with
// ZAMResizableWindow second in its class list.
TEST_F(VirtualMouseTest, ResizableWindowsAreHitUpToFivePointsOutsideOthersUpToOne)
{
    struct Case {
        std::vector<std::string> classes;
        Point location;
        bool hit;
    };
    // Frames at (100, 100, 200, 200); the window object claims every location it is asked about.
    const Case cases[] = {
        {{"ZAMResizableWindow", "ZAMWindow"}, Point(95.0, 200), true},
        {{"ZAMResizableWindow", "ZAMWindow"}, Point(94.9, 200), false},
        {{"ZAMResizableWindow", "ZAMWindow"}, Point(304.9, 200), true},
        {{"ZAMResizableWindow", "ZAMWindow"}, Point(305.0, 200), false},
        {{"ZAMCameraFullScreenWindow", "ZAMResizableWindow", "ZAMWindow"}, Point(200, 95.5), true},
        {{"ZAMWindow"}, Point(99.0, 200), true},
        {{"ZAMWindow"}, Point(98.9, 200), false},
        {{"ZAMWindow"}, Point(200, 300.9), true},
        {{"ZAMWindow"}, Point(200, 301.0), false},
        {{"ZAMWindow"}, Point(96.0, 200), false},
    };
    ZAMVirtualHIDMouse& mouse = pen();
    for (const Case& c : cases) {
        auto window = shownWindow(c.classes, Rect(100, 100, 200, 200));
        FakeWindow object("window", journal, window);
        // By default the object accepts just its window's frame and would turn down 95.0 itself;
        // claiming everything leaves the decision to the mouse's margin.
        object.claimsEverything = true;
        EXPECT_EQ(mouse.targetOfLocation(c.location) == &object, c.hit)
            << c.classes.front() << " " << describe(c.location);
    }
}

TEST_F(VirtualMouseTest, WindowAnswersWhenNoneOfItsViewsClaimsTheLocation)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeWindow object("window", journal, window);
    // Covers screen 100 to 150 on both axes. At (120, 120) both the view and the window object
    // would accept, so the view's answer shows that views are asked first; at (300, 300) the
    // object is what remains.
    FakeView& corner = viewIn(*window, "corner", Rect(0, 0, 50, 50));
    EXPECT_EQ(mouse.targetOfLocation(Point(120, 120)), &corner);
    EXPECT_EQ(mouse.targetOfLocation(Point(300, 300)), &object);
}

TEST_F(VirtualMouseTest, InactiveApplicationInWhiteboardWindowModeFindsNothing)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeView& view = viewIn(*window, "view");
    struct Case {
        bool active;
        int mode;
        bool found;
    };
    // It takes both conditions to stop the search: mode 2 with an active application still finds
    // the view, and so does an inactive application in mode 0 or 1.
    for (const Case c : {Case {false, 2, false}, Case {true, 2, true}, Case {false, 0, true}, Case {false, 1, true}}) {
        windowSystem.setActive(c.active);
        application->setCurrentZAMMode(c.mode);
        EXPECT_EQ(mouse.targetOfLocation(Point(200, 200)) == &view, c.found)
            << "active " << c.active << ", mode " << c.mode;
    }
}

// The views meet at screen x 250. The move from 120 to 130 stays in left and adds no entry; the
// one to 350 tells left and then right, each time naming the new target. With no old target at the
// start, or no new one at 700, there is a single entry.
TEST_F(VirtualMouseTest, TargetChangeIsToldToTheOldTargetThenTheNewOne)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    viewIn(*window, "left", Rect(0, 0, 150, 300));
    viewIn(*window, "right", Rect(150, 0, 150, 300));
    mouse.move(display(Point(120, 200)), 0);
    mouse.move(display(Point(130, 200)), 0);
    mouse.move(display(Point(350, 200)), 0);
    mouse.move(display(Point(700, 200)), 0);
    EXPECT_THAT(received(),
        ElementsAre("left.targetDidChange:left", "left.targetDidChange:right", "right.targetDidChange:right",
            "right.targetDidChange:none"));
}

TEST_F(VirtualMouseTest, PenOverNoTargetHidesItsCursorAndClosesItsTip)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeView& view = viewIn(*window, "view");
    view.tooltip = "Pen";
    advance(1s); // past the pause after which a movement shows the hidden cursor
    mouse.move(display(Point(200, 200)), 0);
    advance(500ms);
    // Cursor and tip must both be there first, or the checks after the next move would pass
    // without anything having been closed.
    ASSERT_TRUE(mouse.hasPenCursor());
    ASSERT_NE(mouse.toolTipWindow(), nullptr);

    mouse.move(display(Point(700, 700)), 0);
    EXPECT_FALSE(mouse.hasPenCursor());
    EXPECT_EQ(mouse.toolTipWindow(), nullptr);
    EXPECT_EQ(mouse.rolloverTarget(), nullptr);
    // The cursor window itself stays; it is switched to the hidden shape. This is why
    // hasPenCursor() and cursorWindow() can disagree, and why the shape can come back without a
    // new window.
    EXPECT_EQ(mouse.cursorWindow()->cursorShape(), ZAMCursorWindow::kShapeHidden);

    // Back over the view, the cursor shows again with the tool's shape.
    mouse.move(display(Point(200, 200)), 0);
    EXPECT_TRUE(mouse.hasPenCursor());
    EXPECT_EQ(mouse.cursorWindow()->cursorShape(), ZAMCursorWindow::kShapePen);
}

// The move has already made the view the target, yet the press announces it again, as for a newly
// found one. The cursor is there only while the finger is down: it is gone right after leftUp,
// without a clock step.
TEST_F(VirtualMouseTest, TouchPressMakesTheTargetUnderTheFingerNewAndShowsTheCursor)
{
    ZAMVirtualHIDMouse& finger = pen(0x2000, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeView& view = viewIn(*window, "view");
    view.tracks = false;
    finger.move(display(Point(200, 200)), 0);
    journal.clear();
    finger.leftDown(display(Point(200, 200)), 0);
    EXPECT_THAT(received(), ElementsAre("view.targetDidChange:view", "view.leftDown 200,200"));
    EXPECT_TRUE(finger.hasPenCursor());
    finger.leftUp(display(Point(200, 200)), 0);
    EXPECT_FALSE(finger.hasPenCursor());
}

TEST_F(VirtualMouseTest, CursorFollowsThePenInScreenCoordinates)
{
    ZAMVirtualHIDMouse& mouse = pen();
    const Point screen = mouse.updateCursorLocation(Point(300, 400));
    // The argument is in display coordinates and the result in screen coordinates: 1080 - 400 =
    // 680. penLocation() keeps the display form.
    EXPECT_EQ(screen, Point(300, 680));
    EXPECT_EQ(mouse.penLocation(), Point(300, 400));
    const platform::Rect frame = mouse.cursorWindow()->window().frame();
    const Point hotSpot = mouse.cursorWindow()->hotSpotOffset();
    // The window is placed so that its hot spot, not its corner, lies on the pen's point.
    EXPECT_EQ(Point(frame.minX() + hotSpot.x, frame.minY() + hotSpot.y), screen);
}

TEST_F(VirtualMouseTest, FacadeAnswersTheRealVirtualMice)
{
    ZAMVirtualHIDMouse& system = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    ZAMVirtualHIDMouse& orange = pen(0x1000);
    // The two pens differ in identifier and report id: pen() gives report id 1, this one has 2.
    ZAMVirtualHIDMouse& blue = mice->add(0x2000, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 2);
    shell_test::FakeControl pressedByBlue(&blue);
    EXPECT_EQ(QuillanApplicationClass::virtualHIDMouseWithSender(&pressedByBlue), &blue);
    EXPECT_EQ(QuillanApplicationClass::orangePen(), &orange);
    EXPECT_EQ(QuillanApplicationClass::bluePen(), &blue);
    EXPECT_EQ(QuillanApplicationClass::virtualMouseOfSystemCursor(), &system);

    orange.setPenColor(platform::Color::colorWithColorType(1), false);
    QuillanApplicationClass::copyToSystemVirtualMouseSettings(&orange);
    EXPECT_EQ(system.penColor(), platform::Color::colorWithColorType(1));
    EXPECT_NE(blue.penColor(), platform::Color::colorWithColorType(1));

    // A mouse that goes stops being the last acting one.
    QuillanApplicationClass::setLastOperationUser(&blue);
    // Destroys the mouse, so the reference blue must not be used after this.
    mice->remove(blue);
    EXPECT_EQ(QuillanApplicationClass::lastOperationUser(), nullptr);
}

// The owner's sibling list contains the mouse itself, and setters work through that list. Without
// an owner it is empty, so even the mouse's own size stays at 2.0.
TEST_F(VirtualMouseTest, MouseWithoutOwnerOrApplicationAnswersAsAMissingObject)
{
    ZAMVirtualHIDMouse lone(0x3000);
    lone.setDeviceType(ZAMVirtualHIDMouseInterface::kDeviceTypePen);
    EXPECT_TRUE(lone.siblingPens().empty());
    // Without siblings a setter reaches nobody.
    lone.setPenSize(10.0, true);
    EXPECT_EQ(lone.penSize(), 2.0);

    application.reset();
    EXPECT_EQ(lone.targetOfLocation(Point(200, 200)), nullptr);
    lone.leftDown(Point(200, 200), 0);
    // Clicks are counted before and apart from the search for a target, so the press counts though
    // nothing can receive it.
    EXPECT_EQ(lone.clickCount(), 1u);
}

TEST_F(VirtualMouseTest, RemovedMouseTakesItsCursorOffTheScreen)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    viewIn(*window, "view");
    advance(1s);
    mouse.move(display(Point(200, 200)), 0);
    const auto cursorWindows = [&] {
        int count = 0;
        for (const auto& shown : windowSystem.orderedWindows())
            count += shown->isKindOfClass("ZAMCursorWindow");
        return count;
    };
    // Exactly one beforehand, so the drop to 0 is the work of shouldRemove(). That call is more
    // than a query: it takes the cursor away as it answers. The owner still holds the mouse, which
    // keeps the reference valid for the calls below.
    ASSERT_EQ(cursorWindows(), 1);
    EXPECT_TRUE(mouse.shouldRemove());
    EXPECT_EQ(cursorWindows(), 0);
    // What the mouse is still asked answers as without a cursor.
    mouse.move(display(Point(210, 200)), 0);
    mouse.setPenSize(10.0, true);
    EXPECT_FALSE(mouse.hasPenCursor());
    EXPECT_EQ(mouse.cursorWindow(), nullptr);
}
