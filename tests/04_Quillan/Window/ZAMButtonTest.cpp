// Buttons and menu items under pens and the system mouse: who may press, where the release must
// fall, the acting pen during the action, the processing button behind shields, and the menu
// item's blink.

#include "WindowKitTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Window/ZAMMenuButton.h"

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

// Puts one button in a shown window and works it with virtual pens or system mouse events. A press
// that is accepted makes the button the pen's tracking target, a drag moves the highlight, and a
// release on the button runs the action. The action writes the button's state and the acting pen's
// identifier to the journal, and the tests compare those entries; 4096 there is pen 0x1000. Time
// passes through advance(), which is how the tests reach the ends of holds, blinks and tool tip
// delays. Some tests replace the action or use a button of their own.
class ZAMButtonTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        window = shown(Rect(100, 100, 400, 300));
        button = std::make_unique<ZAMButton>();
        button->setFrame(Rect(50, 50, 100, 40));
        window->contentView().addSubview(*button);
        // The acting pen is looked up while the action runs, because the button names it only for
        // that long. With no pen found the entry says "none".
        button->setAction([this](ZAMButton& sender) {
            const ZAMVirtualHIDMouseInterface* acting = QuillanApplicationClass::virtualHIDMouseWithSender(&sender);
            journal.note("action state " + std::to_string(sender.state()) + " by " +
                (acting ? std::to_string(acting->identifierValue()) : std::string("none")));
        });
    }
    void TearDown() override
    {
        // The fixture still owns the button after addSubview(), so it goes before the window that
        // holds it, and both go before the base fixture is torn down.
        button.reset();
        window.reset();
        WindowKitTest::TearDown();
    }

    // Filtering by prefix keeps whatever else is in the journal out of the comparisons.
    std::vector<std::string> actions() const { return entriesStartingWith("action"); }

    // Inside the button and outside it, on the screen.
    const Point inside {200, 170};
    // The button spans (150, 150) to (250, 190) on the screen. This point misses it but still lies
    // within the window, which spans (100, 100) to (500, 400).
    const Point outside {400, 300};
    std::unique_ptr<ZAMWindow> window;
    std::unique_ptr<ZAMButton> button;
};

} // namespace

TEST_F(ZAMButtonTest, SecondPenIsRefusedUntilTheFirstReleasesOrTwoSecondsPass)
{
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);

    press(first, inside);
    press(second, inside);
    EXPECT_EQ(second.trackingTarget(), nullptr);
    // The refused pen's release must neither run the action nor end the first pen's hold; the
    // single entry below comes from the first pen.
    release(second, inside);
    release(first, inside);
    EXPECT_THAT(actions(), ElementsAre("action state 1 by 4096"));

    press(second, inside);
    EXPECT_EQ(second.trackingTarget(), button.get()) << "accepted after the first pen's release";
    // The holding pen never lets go: after 2 s another pen may press.
    press(first, inside);
    EXPECT_EQ(first.trackingTarget(), nullptr);
    // Each refused press is ended with its own leftUp, so that the next try is a new press.
    first.leftUp(display(inside), 0);
    advance(1900ms);
    press(first, inside);
    EXPECT_EQ(first.trackingTarget(), nullptr);
    first.leftUp(display(inside), 0);
    // 1900 + 100 ms makes the two seconds, counted from the second pen's press. The try refused at
    // 1900 ms must not start the count again.
    advance(100ms);
    press(first, inside);
    EXPECT_EQ(first.trackingTarget(), button.get());
}

TEST_F(ZAMButtonTest, SecondFingerOfATouchUnitIsRefusedAPenAtTheSameTimeIsNot)
{
    // The canvas covers x 400 to 500 on the screen, clear of the button. The first finger holds
    // this view and not the button, so the refusal below cannot come from the button being held.
    auto& canvas = viewIn(window->window(), "canvas", Rect(300, 0, 100, 300));
    ZAMVirtualHIDMouse& finger = pen(0x3001, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& otherFinger = pen(0x3002, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& stylus = pen(0x1000);
    press(finger, Point(450, 200));
    ASSERT_EQ(finger.trackingTarget(), &canvas);

    press(otherFinger, inside);
    EXPECT_EQ(otherFinger.trackingTarget(), nullptr);
    // Same place and same moment as the refused finger: only the kind of device differs.
    press(stylus, inside);
    EXPECT_EQ(stylus.trackingTarget(), button.get());
    release(stylus, inside);
    EXPECT_THAT(actions(), ElementsAre("action state 1 by 4096"));
}

TEST_F(ZAMButtonTest, ReleaseActsOnlyOnTheButtonAndTheHighlightFollowsThePen)
{
    ZAMVirtualHIDMouse& mouse = pen();
    press(mouse, inside);
    EXPECT_TRUE(button->isHighlighted());
    drag(mouse, outside);
    EXPECT_FALSE(button->isHighlighted());
    release(mouse, outside);
    EXPECT_TRUE(actions().empty());
    // A release outside must not leave the button refusing presses, or the next press would be
    // lost.
    EXPECT_FALSE(button->isRejectingSecondClick());

    press(mouse, inside);
    drag(mouse, outside);
    // The button stays the pen's target while the pen is outside, so coming back lights it again
    // and the release counts.
    drag(mouse, inside);
    EXPECT_TRUE(button->isHighlighted());
    release(mouse, inside);
    EXPECT_THAT(actions(), ElementsAre("action state 1 by 4096"));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->actionVM(), nullptr) << "the acting pen is named only during the action";
}

TEST_F(ZAMButtonTest, APenAnswersOverTheWholeButtonItsCornersAndEdgesIncluded)
{
    // The button lies at (150, 150) to (250, 190) on the screen: a pen on the top row of its pixels stands
    // at its top edge, y 190, once flipped into screen coordinates.
    const Rect frame = button->convertRectToScreen(button->bounds());
    // The points below are written as plain numbers and mean edges and corners only while the
    // button lies exactly here.
    ASSERT_EQ(frame, Rect(150, 150, 100, 40));
    // x 250 and y 190 are origin plus size. A test that leaves out the far edge, as is usual for
    // rectangles, would fail on these points.
    const Point places[] = {
        Point(150, 150), Point(250, 150), Point(150, 190), Point(250, 190), Point(200, 190), Point(250, 170)};
    std::uint64_t identifier = 0x1000;
    for (const Point at : places) {
        SCOPED_TRACE(platform::stringFromPoint(at));
        journal.clear();
        // The identifier is raised before use, so each place gets a pen of its own, starting with
        // 0x2000.
        ZAMVirtualHIDMouse& mouse = pen(identifier += 0x1000);
        click(mouse, at);
        EXPECT_EQ(actions().size(), 1u);
        // Longer than the two seconds for which a button may refuse another pen, so no place
        // affects the next.
        advance(3s);
    }
    journal.clear();
    // One unit beyond each of the four sides is already outside.
    for (const Point beside : {Point(149, 170), Point(251, 170), Point(200, 191), Point(200, 149)}) {
        ZAMVirtualHIDMouse& mouse = pen(identifier += 0x1000);
        click(mouse, beside);
    }
    EXPECT_TRUE(actions().empty());
}

TEST_F(ZAMButtonTest, ToggleFlipsBeforeItsActionAndADisabledButtonDoesNothing)
{
    ZAMVirtualHIDMouse& mouse = pen();
    // State 1 becomes 0 and -1 becomes 1. The journal shows the new values, so the flip comes
    // before the action.
    button->setState(1);
    click(mouse, inside);
    button->setState(-1);
    click(mouse, inside);
    EXPECT_THAT(actions(), ElementsAre("action state 0 by 4096", "action state 1 by 4096"));

    button->setEnabled(false);
    press(mouse, inside);
    EXPECT_TRUE(button->isHighlighted()) << "a disabled button still takes the pen";
    release(mouse, inside);
    EXPECT_EQ(actions().size(), 2u);
    // The disabled click neither acts nor flips: the state is still the 1 left by the second
    // click.
    EXPECT_EQ(button->state(), 1);
}

TEST_F(ZAMButtonTest, ButtonWhoseClickOpenedAShieldIgnoresTheMouseUntilItGoes)
{
    // In this mode the button handles system clicks itself; the pen mode test below shows it
    // leaving them alone in mode 2.
    mice->mode = 0;
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
    std::unique_ptr<ZAMBorderlessWindow> shield;
    // The shield is kept in a variable outside the action, so it still stands after the click has
    // returned.
    button->setAction([&](ZAMButton&) {
        journal.note("action opens");
        shield = ZAMShieldWindow::showShieldWindowWithLevel(102);
    });
    ZAMButton other;
    other.setAction([&](ZAMButton&) { journal.note("action other"); });

    systemClick(*button, QPointF(10, 10));
    // The button is remembered here because a shield opened during its action. While that shield
    // stands, its own clicks are dropped.
    EXPECT_EQ(ZAMButton::processingButton(), button.get());
    systemClick(*button, QPointF(10, 10));
    EXPECT_THAT(actions(), ElementsAre("action opens")) << "the second press is ignored";
    systemClick(other, QPointF(10, 10));
    EXPECT_THAT(actions(), ElementsAre("action opens", "action other"));
    EXPECT_EQ(ZAMButton::processingButton(), nullptr) << "the other button opened no further shield";

    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ZAMButtonTest, SystemPressNamesTheEventsMouseAndIsLeftToItInPenModes)
{
    mice->mode = 0;
    // The virtual mouse the controller names for system events (identifier 0 in the test controller).
    mice->add(0, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    systemClick(*button, QPointF(10, 10));
    EXPECT_THAT(actions(), ElementsAre("action state 1 by 0"));

    // Pen mode with the application active before the event: the cursor's virtual mouse does it.
    mice->mode = 2;
    // The application takes note of whether it is active as events pass through it, so an empty
    // event follows each change before the click that depends on it.
    application->sendEvent(platform::Event {});
    systemClick(*button, QPointF(10, 10));
    EXPECT_EQ(actions().size(), 1u);
    windowSystem.setActive(false);
    application->sendEvent(platform::Event {});
    systemClick(*button, QPointF(10, 10));
    EXPECT_EQ(actions().size(), 2u) << "with the application inactive the platform handles the press";

    // The system cursor's press reaches the button both ways while the application is inactive: its virtual
    // mouse presses first, the platform's press takes the click over and acts alone. The virtual mouse's release
    // ends its hold, and the next press, a moment later with the application active, acts.
    ZAMVirtualHIDMouse& cursor = pen(0x1000);
    press(cursor, inside);
    systemClick(*button, QPointF(10, 10));
    release(cursor, inside);
    // Two actions before, one more from the platform's click and none from the virtual mouse's
    // release make three.
    EXPECT_EQ(actions().size(), 3u);
    EXPECT_FALSE(button->isRejectingSecondClick());
    windowSystem.setActive(true);
    click(cursor, inside);
    EXPECT_EQ(actions().size(), 4u) << "the press after the one the platform took acts";
}

TEST_F(ZAMButtonTest, PensGetTheToolTipForTheWholeButton)
{
    ZAMVirtualHIDMouse& mouse = pen();
    EXPECT_EQ(button->tooltipString(mouse, inside), std::nullopt);
    button->setTooltipStringForVM("Undo");
    EXPECT_EQ(button->tooltipString(mouse, inside), "Undo");
    EXPECT_TRUE(button->changeToArrow(mouse));
    button->setHidden(true);
    // A hidden button fails the hit test at a point where it would otherwise answer.
    EXPECT_FALSE(button->hitTestLocation(mouse, inside));
}

TEST_F(ZAMButtonTest, SystemCursorGetsTheToolTipThroughTheButtonsHoverTracking)
{
    // A Qt enter event carries no virtual mouse, so the one standing for the system cursor has to
    // be registered for the tip to appear on it.
    ZAMVirtualHIDMouse& cursor = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    button->setTooltipStringForVM("Undo");
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(button.get(), &enter);
    advance(ZAMVirtualHIDMouse::kToolTipDelay);
    ASSERT_NE(cursor.toolTipWindow(), nullptr);
    EXPECT_EQ(cursor.toolTipWindow()->text(), "Undo");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button.get(), &leave);
    // Leaving closes the tip at once and the window pointer turns null, so it must be fetched anew
    // each time.
    EXPECT_EQ(cursor.toolTipWindow(), nullptr);
}

TEST_F(ZAMButtonTest, MenuItemActsOncePerShowingAfterItsBlinkAsThePenThatChoseIt)
{
    ZAMMenuButton item;
    item.setFrame(Rect(0, 0, 200, 24));
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    std::vector<bool> blink;
    item.setAction([&](ZAMMenuButton& sender) {
        const ZAMVirtualHIDMouseInterface* acting = sender.actionVM();
        journal.note("action item by " + (acting ? std::to_string(acting->identifierValue()) : std::string("none")));
    });

    item.penEntered(&mouse);
    EXPECT_TRUE(item.cell().isMouseEntered());
    item.penSelected(&mouse);
    // The blink is sampled three times: off at the selection, on again at 70 ms, off at 140 ms,
    // when the action runs.
    blink.push_back(item.cell().isMouseEntered());
    // A second selection during the blink must neither restart the timing nor add another action.
    item.penSelected(&mouse);
    advance(70ms);
    blink.push_back(item.cell().isMouseEntered());
    EXPECT_TRUE(actions().empty());
    // 70 + 69 = 139 ms is still one short of the end of the blink.
    advance(69ms);
    EXPECT_TRUE(actions().empty());
    advance(1ms);
    blink.push_back(item.cell().isMouseEntered());
    EXPECT_THAT(blink, ElementsAre(false, true, false));
    EXPECT_THAT(actions(), ElementsAre("action item by 4096"));
    EXPECT_EQ(item.actionVM(), nullptr);

    item.penSelected(&mouse);
    advance(1s);
    EXPECT_EQ(actions().size(), 1u) << "once per showing";
    item.resetExecFlag();

    // A pen that goes during the blink leaves the action without one.
    ZAMVirtualHIDMouse& leaving = pen(0x2000);
    item.penSelected(&leaving);
    // The item must not hold on to a pen that is gone: the action still runs at 140 ms, but
    // actionVM() is null.
    mice->remove(leaving);
    advance(140ms);
    EXPECT_THAT(actions(), ElementsAre("action item by 4096", "action item by none"));

    // Without this reset the item would stay quiet because it had already acted, and the disabled
    // check would prove nothing.
    item.resetExecFlag();
    item.setEnabled(false);
    item.penSelected(&mouse);
    advance(1s);
    EXPECT_EQ(actions().size(), 2u) << "a disabled item does nothing";
}

TEST_F(ZAMButtonTest, APageControlButtonShowsItsPressedPictureOnlyWhilePressed)
{
    // The new-page and background buttons act once: after the click, by pen or by the system mouse,
    // the button looks as before it.
    const auto tile = [](QColor colour) {
        QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return platform::Image(std::move(image));
    };
    auto pageButton = std::make_unique<ZAMButton>(std::make_unique<ZAMPageControlButtonCell>());
    pageButton->setFrame(Rect(50, 50, 100, 40));
    pageButton->setImage(tile(Qt::white));
    pageButton->setAlternateImage(tile(Qt::blue));
    window->contentView().addSubview(*pageButton);
    int acted = 0;
    pageButton->setAction([&](ZAMButton&) { ++acted; });
    // The fixture's button has the same frame and would compete for the press.
    button->setHidden(true);
    // Taken before any press, as the standard that the picture must match pixel for pixel after
    // each click.
    const QImage normal = pageButton->picture();
    ZAMVirtualHIDMouse& tapper = pen(0x1000);

    press(tapper, inside);
    EXPECT_EQ(pageButton->picture().pixelColor(50, 20), QColor(Qt::blue)) << "pressed";
    release(tapper, inside);
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(pageButton->picture(), normal) << "after a pen's click";

    // The interval in which a second click is refused has to pass, or the next press would not
    // count.
    advance(ZAMButton::kRejectSecondClickInterval);
    press(tapper, inside);
    release(tapper, inside);
    EXPECT_EQ(acted, 2);
    EXPECT_EQ(pageButton->picture(), normal) << "after a second click";
}
