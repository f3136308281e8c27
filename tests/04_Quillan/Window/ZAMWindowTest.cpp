// Pens moving windows by their background and by the pen-operable title strip, the title-strip
// buttons for pens and the system mouse, the window switches, and the notification window.

#include "WindowKitTestSupport.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"

#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <QGuiApplication>

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

// Records the will-move notifications of the window system: "willMove" with its user information keys.
class WillMoveRecorder {
public:
    // The observer captures this, so the recorder must stay where it was built while it is
    // registered. Only the keys of the user information are kept, in the order userInfo yields
    // them; the strings a test expects depend on that order.
    explicit WillMoveRecorder(platform::NotificationCenter& center) : m_center(center)
    {
        m_token = center.addObserver(platform::kWindowWillMoveNotification, [this](const platform::Notification& n) {
            std::string entry = "willMove";
            for (const auto& [key, value] : n.userInfo)
                entry += " " + key;
            entries.push_back(entry);
        });
    }
    // Without the removal the center would go on calling a lambda that points at a destroyed
    // recorder.
    ~WillMoveRecorder() { m_center.removeObserver(m_token); }
    std::vector<std::string> entries;

private:
    // Held by reference and used again in the destructor, so the center must outlive the recorder.
    platform::NotificationCenter& m_center;
    platform::NotificationCenter::Token m_token = 0;
};

// Adds a style mask and a way to aim at title-strip buttons to the shared fixture. Screen
// coordinates here have y growing upwards, so a smaller y is lower on the screen.
class ZAMWindowTest : public WindowKitTest {
protected:
    // The zoom button counts as disabled under this mask; the system mouse and hover tests below
    // rely on it.
    static constexpr std::uint64_t kTitled =
        ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask | ZAMWindow::kMiniaturizableWindowMask;
    // The centre of a standard button of a window in screen coordinates.
    static Point buttonCentre(const ZAMWindow& window, int button)
    {
        // The button's frame is relative to the window, so the window's origin is added. The
        // button is dereferenced unchecked and must exist. The result is a snapshot: after the
        // window moves, the point has to be worked out again.
        const Rect frame = window.standardWindowButton(button)->frame();
        return Point(window.frame().minX() + frame.midX(), window.frame().minY() + frame.midY());
    }
};

} // namespace

// The pen goes from (200, 200) to (260, 150), which is +60 and -50, so the origin (100, 100) ends
// at (160, 50). One press and two drags give three announcements, and only the first carries the
// second key.
TEST_F(ZAMWindowTest, PenDragsAMovableWindowByItsBackgroundAnnouncingEveryStepAsAPenMove)
{
    auto window = shown(Rect(100, 100, 400, 300));
    window->setMovableByWindowBackground(true);
    WillMoveRecorder moves(windowSystem.notificationCenter());
    ZAMVirtualHIDMouse& mouse = pen();

    press(mouse, Point(200, 200));
    drag(mouse, Point(250, 180));
    drag(mouse, Point(260, 150));
    release(mouse, Point(260, 150));

    EXPECT_EQ(window->frame().origin, Point(160, 50));
    EXPECT_THAT(moves.entries,
        ElementsAre(
            "willMove ZAMEventSender ZAMVirtualHIDMouse", "willMove ZAMEventSender", "willMove ZAMEventSender"));
    EXPECT_EQ(mouse.trackingTarget(), nullptr);
    // Checked after the release: a finished drag must not leave the window's announcements
    // switched off.
    EXPECT_TRUE(window->shouldSendWillMoveNotification());
}

TEST_F(ZAMWindowTest, WindowNotMovableByItsBackgroundComesForwardButStays)
{
    auto window = shown(Rect(100, 100, 400, 300));
    // Shown second, so that the press has a window to overtake. It lies clear of (200, 200), and
    // the pen therefore still reaches the first window.
    auto cover = shownWindow({"Other"}, Rect(600, 600, 100, 100));
    WillMoveRecorder moves(windowSystem.notificationCenter());
    ZAMVirtualHIDMouse& mouse = pen();

    press(mouse, Point(200, 200));
    // Checked between the press and the drag: the press alone brings the window forward.
    EXPECT_EQ(windowSystem.orderedWindows().front().get(), &window->window());
    drag(mouse, Point(300, 300));
    release(mouse, Point(300, 300));

    EXPECT_EQ(window->frame().origin, Point(100, 100));
    EXPECT_TRUE(moves.entries.empty());
}

// The same point is searched twice, with the switch on and off again, so the null result comes
// from the switch and not from a point outside the window.
TEST_F(ZAMWindowTest, IgnoringPensLeavesTheWindowOutOfTheSearch)
{
    auto window = shown(Rect(100, 100, 400, 300));
    window->setIgnoreVirtualMouseEvent(true);
    ZAMVirtualHIDMouse& mouse = pen();
    EXPECT_EQ(mouse.targetOfLocation(Point(200, 200)), nullptr);
    window->setIgnoreVirtualMouseEvent(false);
    EXPECT_EQ(mouse.targetOfLocation(Point(200, 200)), window.get());
}

TEST_F(ZAMWindowTest, PenMovesTheWindowByItsTitleStripStoppingAtTheVisibleTopWithXFree)
{
    auto window = shown(Rect(100, 700, 400, 300), kTitled);
    window->setZAMTitlebar();
    WillMoveRecorder moves(windowSystem.notificationCenter());
    ZAMVirtualHIDMouse& mouse = pen();
    // The strip lies above the content: y 1000 to 1022 on the screen, the window's top at 1022.
    press(mouse, Point(300, 1010));
    ASSERT_EQ(window->titlebarView()->trackingPart(), TitlebarView::kTrackingWindowMove);
    // The pen has gone -50 and +60 since the press, which would put the origin at (50, 760) and
    // the top at 760 + 322 = 1082. The top is held at 1080, which leaves y at 758, while x takes
    // the full -50.
    drag(mouse, Point(250, 1070));
    EXPECT_EQ(window->frame().origin, Point(50, 1080 - 322));
    // Back below the top, the window follows the pen's whole way again.
    drag(mouse, Point(250, 1000));
    // The offset counts from the press, not from the last drag: 1000 - 1010 = -10 gives y 690.
    // Adding the last step of -70 to the held position 758 would give 688, and the window would
    // drift away from the pen.
    EXPECT_EQ(window->frame().origin, Point(50, 690));
    release(mouse, Point(250, 1000));
    EXPECT_EQ(window->titlebarView()->trackingPart(), TitlebarView::kTrackingNone);
    EXPECT_TRUE(moves.entries.empty()) << "the title strip moves the window itself";
}

TEST_F(ZAMWindowTest, AWindowMovedByItsTitleStripKeepsItsCloseButtonOnTheScreen)
{
    const Rect screen(0, 0, 1920, 1080);
    const auto closeButton = [](const ZAMWindow& window) {
        return window.frameView().convertRectToScreen(window.standardWindowButton(ZAMWindow::kCloseButton)->frame());
    };
    // Far beyond the left, right and bottom edges. Followed to the letter, the first would put the
    // window's x at 100 - 3300 = -3200.
    const Point to[] = {Point(-3000, 300), Point(5000, 300), Point(300, -3000)};
    for (const Point& each : to) {
        auto window = shown(Rect(100, 100, 400, 300), kTitled);
        window->setZAMTitlebar();
        ZAMVirtualHIDMouse& mouse = pen();
        // The content ends at y 400 and the strip covers the 22 points above it, so 410 is on the
        // strip.
        press(mouse, Point(300, 410));
        ASSERT_EQ(window->titlebarView()->trackingPart(), TitlebarView::kTrackingWindowMove);
        drag(mouse, each);
        EXPECT_TRUE(screen.containsRect(closeButton(*window))) << "pen to " << each.x << "," << each.y;
        release(mouse, each);

        // The system mouse's drag of the strip likewise.
        window->titlebarView()->systemMouseDown(nullptr, Point(300, 410));
        // These calls go straight to the strip's view without a search for what lies under the
        // point. The down point is only the reference for the drag, and need not lie on the strip
        // that the pen has just moved.
        window->titlebarView()->systemMouseDragged(each);
        window->titlebarView()->systemMouseUp();
        EXPECT_TRUE(screen.containsRect(closeButton(*window))) << "mouse to " << each.x << "," << each.y;
    }
    // A move that leaves the button on the screen is not changed.
    auto window = shown(Rect(100, 100, 400, 300), kTitled);
    window->setZAMTitlebar();
    ZAMVirtualHIDMouse& mouse = pen();
    press(mouse, Point(300, 410));
    drag(mouse, Point(1900, 410));
    // The drag of +1600 is kept whole although the window now reaches x 2100 on a screen 1920
    // wide. Only the close button has to stay visible, not the entire frame.
    EXPECT_EQ(window->frame().origin, Point(1700, 100));
    release(mouse, Point(1900, 410));
}

TEST_F(ZAMWindowTest, SystemCursorsMouseNeverOperatesTheTitleStrip)
{
    auto window = shown(Rect(100, 100, 400, 300), kTitled);
    window->setZAMTitlebar();
    // The system cursor is a device in the same collection as the pens, told apart by its
    // identifier and device type. It goes through the same press, drag and release as a pen, so a
    // difference in outcome comes from what the device is.
    ZAMVirtualHIDMouse& cursor = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);

    press(cursor, buttonCentre(*window, ZAMWindow::kCloseButton));
    drag(cursor, Point(300, 300));
    release(cursor, Point(300, 300));

    EXPECT_EQ(window->frame().origin, Point(100, 100));
    // 0 stands for no button held; a pen on the close button gives 1, as the close button test
    // shows.
    EXPECT_EQ(window->pressWidget(), 0u);
    EXPECT_TRUE(window->window().isVisible());
}

TEST_F(ZAMWindowTest, DisabledCloseButtonGivesPartZeroWithoutLookMoveOrAction)
{
    // The mask lacks the closable bit: the button is still there to aim at, but disabled.
    auto window = shown(Rect(100, 100, 400, 300), ZAMWindow::kTitledWindowMask);
    window->setZAMTitlebar();
    ZAMVirtualHIDMouse& mouse = pen();
    const Point close = buttonCentre(*window, ZAMWindow::kCloseButton);

    press(mouse, close);
    EXPECT_EQ(window->titlebarView()->trackingPart(), TitlebarView::kTrackingNone);
    // The strip keeps the pen although no part of it is tracked. The drag and release that follow
    // therefore go to the strip and end there, instead of moving the window.
    EXPECT_EQ(mouse.trackingTarget(), window->titlebarView());
    std::string state;
    // The return value tells that the window supplies a look for this button; the look itself
    // comes back through the second argument.
    EXPECT_TRUE(window->customizedCoreUIState(window->standardWindowButton(ZAMWindow::kCloseButton), state));
    EXPECT_EQ(state, "disabled");
    drag(mouse, Point(close.x + 50, close.y - 50));
    release(mouse, Point(close.x + 50, close.y - 50));

    EXPECT_EQ(window->frame().origin, Point(100, 100));
    EXPECT_EQ(window->pressWidget(), 0u);
    EXPECT_TRUE(window->window().isVisible());
}

TEST_F(ZAMWindowTest, CloseButtonActsOnlyWhenThePenIsReleasedOnIt)
{
    // One way of ending the press: whether the pen returns to the button before it lifts, and
    // whether the window is then expected to close.
    struct Case {
        const char* name;
        bool comesBack;
        bool closes;
    };
    for (const Case& c : {Case {"slid off and back", true, true}, Case {"released off", false, false}}) {
        auto window = shown(Rect(100, 100, 400, 300), kTitled);
        window->setZAMTitlebar();
        ZAMVirtualHIDMouse& mouse = pen();
        const Point close = buttonCentre(*window, ZAMWindow::kCloseButton);
        // Same height as the button and 100 to the right, so the pen leaves the button sideways
        // without leaving the strip's height.
        const Point off(close.x + 100, close.y);

        press(mouse, close);
        EXPECT_EQ(window->pressWidget(), 1u) << c.name;
        EXPECT_EQ(window->standardWindowButton(ZAMWindow::kCloseButton)->drawnState(), "pressed") << c.name;
        drag(mouse, off);
        EXPECT_EQ(window->pressWidget(), 0u) << c.name << ": the look follows the pen";
        if (c.comesBack) {
            drag(mouse, close);
            // The press still belongs to the button after the pen has slid off, so coming back
            // restores the look without a new press.
            EXPECT_EQ(window->pressWidget(), 1u) << c.name;
        }
        release(mouse, c.comesBack ? close : off);

        EXPECT_EQ(window->pressWidget(), 0u) << c.name;
        EXPECT_EQ(!window->window().isVisible(), c.closes) << c.name;
        // The pen goes before the next pass asks for one, so that no state of this press carries
        // over.
        mice->remove(mouse);
    }
}

TEST_F(ZAMWindowTest, SystemMousePressesTheButtonsItselfAndDisabledOnesDoNothing)
{
    auto window = shown(Rect(100, 100, 400, 300), kTitled);
    window->setZAMTitlebar();
    ZAMTitlebarButton& zoom = *window->standardWindowButton(ZAMWindow::kZoomButton);
    // Positions here are local to the button widget, unlike the screen points the pens use. The
    // zoom button is disabled, so the click must leave the window as it is.
    systemClick(zoom, QPointF(7, 7));
    EXPECT_TRUE(window->window().isVisible());

    ZAMTitlebarButton& minimise = *window->standardWindowButton(ZAMWindow::kMiniaturizeButton);
    sendMouse(minimise, QEvent::MouseButtonPress, QPointF(7, 7));
    // Looked at between press and release, the only time the button is drawn as pressed; the
    // window is miniaturized once the release has come.
    EXPECT_EQ(minimise.drawnState(), "pressed");
    sendMouse(minimise, QEvent::MouseButtonRelease, QPointF(7, 7));
    EXPECT_TRUE(window->window().isMiniaturized());
    EXPECT_EQ(window->pressWidget(), 0u);
}

TEST_F(ZAMWindowTest, PenHoverShowsTheRolloverLookOverTheButtonsOnly)
{
    auto window = shown(Rect(100, 100, 400, 300), kTitled);
    window->setZAMTitlebar();
    ZAMVirtualHIDMouse& mouse = pen();
    const Point minimise = buttonCentre(*window, ZAMWindow::kMiniaturizeButton);

    mouse.move(display(minimise), 0);
    // The look belongs to the group: with the pen over the minimise button the close button shows
    // it too, while the disabled zoom button keeps its own state.
    EXPECT_TRUE(window->rolloverTrafficButtons());
    EXPECT_EQ(window->standardWindowButton(ZAMWindow::kZoomButton)->drawnState(), "disabled");
    EXPECT_EQ(window->standardWindowButton(ZAMWindow::kCloseButton)->drawnState(), "rollover");
    mouse.move(display(Point(300, 410)), 0);
    EXPECT_FALSE(window->rolloverTrafficButtons());
    // Switched on again first, so that the next move tests leaving the strip straight from a
    // button.
    mouse.move(display(minimise), 0);
    mouse.move(display(Point(300, 200)), 0);
    EXPECT_FALSE(window->rolloverTrafficButtons()) << "leaving the strip switches the look off";
}

TEST_F(ZAMWindowTest, SystemMouseInTheTitleStripPostsTheDownAndUpPair)
{
    auto window = shown(Rect(100, 100, 400, 300), kTitled);
    std::vector<std::string> posted;
    auto& center = windowSystem.notificationCenter();
    const auto note = [&posted](const platform::Notification& n) { posted.push_back(n.name); };
    const auto down = center.addObserver(ZAMBorderlessWindowMouseDownOnTitlebarNotification, note);
    const auto up = center.addObserver(ZAMBorderlessWindowMouseUpFromTitlebarNotification, note);
    // Hands the window a bare event with just a type and a place in window coordinates, where the
    // content ends at y 300 and the strip lies above it.
    const auto event = [&](platform::EventType type, Point at) {
        platform::Event e;
        e.type = type;
        e.locationInWindow = at;
        window->sendEvent(e);
    };

    // The down decides the pair. The first goes down on the strip at y 310, so its up counts even
    // at (10, 10). The second goes down in the content at y 100, so its up on the strip posts
    // nothing.
    event(platform::EventType::LeftMouseDown, Point(200, 310));
    event(platform::EventType::LeftMouseUp, Point(10, 10));
    event(platform::EventType::LeftMouseDown, Point(200, 100));
    event(platform::EventType::LeftMouseUp, Point(200, 310));
    // The center belongs to the fixture and outlives this body, while the observers write to the
    // local vector; they must go before it does.
    center.removeObserver(down);
    center.removeObserver(up);

    EXPECT_THAT(posted,
        ElementsAre(
            ZAMBorderlessWindowMouseDownOnTitlebarNotification, ZAMBorderlessWindowMouseUpFromTitlebarNotification));
}

TEST_F(ZAMWindowTest, SwitchesKeyRulesAndZoom)
{
    ZAMWindow plain(Rect(0, 0, 100, 100), 0);
    EXPECT_FALSE(plain.keyDown(platform::Event {}));
    plain.setAcceptKeyDown(true);
    EXPECT_TRUE(plain.keyDown(platform::Event {}));

    const Rect high(0, 1000, 100, 200);
    const auto screen = platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1);
    // The top would be at 1000 + 200 = 1200, above the screen's 1080, so the frame slides down to
    // 1080 - 200 = 880 with its size unchanged.
    EXPECT_EQ(plain.constrainFrameRect(high, screen), Rect(0, 880, 100, 200));
    plain.setConstrainingToScreenSuspended(true);
    EXPECT_EQ(plain.constrainFrameRect(high, screen), high);

    // Without a controller offering the zoom the frame stays.
    plain.zoom(nullptr);
    EXPECT_EQ(plain.frame(), Rect(0, 0, 100, 100));

    // Asks for a title and a close button on purpose: the borderless window drops the mask it is
    // given.
    ZAMBorderlessWindow borderless(Rect(0, 0, 100, 100), ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask);
    EXPECT_EQ(borderless.styleMask(), 0u);
    EXPECT_FALSE(borderless.canBecomeKeyWindow());
    EXPECT_TRUE(borderless.window().isKindOfClass("ZAMWindow"));

    ZAMEditWindow edit(Rect(0, 0, 300, 300), kTitled);
    ZAMCanvasWindow canvas(Rect(0, 0, 300, 300), 0);
    auto text = windowSystem.createWindow(platform::WindowDescription::make({"ZAMTextEditWindow"}));
    // Builds a chain of two steps, edit window to canvas to text window, so the key check further
    // down has to look beyond the edit window's direct children.
    edit.window().addChildWindow(canvas.window());
    canvas.window().addChildWindow(*text);
    EXPECT_TRUE(edit.canBecomeKeyWindow());
    EXPECT_FALSE(edit.canBecomeMainWindow());
    EXPECT_FALSE(edit.isKeyWindow());
    text->makeKeyWindow();
    EXPECT_TRUE(edit.isKeyWindow()) << "the text window on its canvas is key";
}

TEST_F(ZAMWindowTest, ControlsLiveInsideTheirWindowsWidgetOnQt)
{
    platform::QtScreenProvider qtScreens;
    platform::NotificationCenter center;
    platform::QtWindowSystem qtWindows(qtScreens, center);
    // Must come before the window is made: ZAMWindow takes no window system as an argument, and
    // uses the one installed at that moment.
    platform::ScopedWindowSystem installed(qtWindows);
    auto window = std::make_unique<ZAMWindow>(Rect(100, 100, 400, 300), kTitled);
    auto button = std::make_unique<ZAMButton>();
    button->setFrame(Rect(10, 20, 100, 40));
    window->contentView().addSubview(*button);
    window->window().orderFront();

    QWidget* top = window->window().widget();
    EXPECT_EQ(button->QWidget::window(), top);
    EXPECT_TRUE(button->isVisible());
    // The content fills the window below the title strip; the button sits 20 points above its bottom.
    EXPECT_EQ(window->contentWidget()->geometry(), QRect(0, 22, 400, 300));
    // Relative to the content widget, with y turned from upwards to downwards: 300 - 20 - 40 =
    // 240.
    EXPECT_EQ(button->geometry(), QRect(10, 240, 100, 40));
    EXPECT_EQ(window->standardWindowButton(ZAMWindow::kCloseButton)->QWidget::window(), top);
    // The button has its own owner but is also a widget inside the window's. It goes first,
    // because a Qt parent deletes the children it still has.
    button.reset();
    window.reset();
}

namespace {

// The columns of the picture's rows [top, bottom) that show ink: pixels clearly darker than the
// background colour. {first, last}; {-1, -1} when none does.
std::pair<int, int> inkedColumns(const QImage& picture, int top, int bottom, QColor background)
{
    // -1 marks that no ink has been found yet, and is what comes back for an empty strip.
    int first = -1;
    int last = -1;
    // Ink has to be opaque and more than 80 grey levels darker than the background: on a grey of
    // 240 it must be below 160. A background of grey 80 or darker would leave nothing to find. The
    // rows must lie within the picture.
    for (int x = 0; x < picture.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (picture.pixelColor(x, y).alpha() == 255 && qGray(picture.pixel(x, y)) < qGray(background.rgb()) - 80) {
                // Columns run from left to right, so first is set once and last is overwritten up
                // to the rightmost inked column.
                first = first < 0 ? x : first;
                last = x;
            }
    return {first, last};
}

} // namespace

// A titled window draws its title strip as a standard title bar does (a frameless window gets none
// from the window manager): an opaque strip with the window's title centred in it, kept current as
// the title changes, elided when it is longer than the room between the buttons, and hidden with the
// strip. The edit window is clear: without the strip its top would show what lies below.
TEST_F(ZAMWindowTest, TheTitleStripShowsTheWindowsTitleCentredAndKeepsItCurrent)
{
    platform::QtScreenProvider qtScreens;
    platform::NotificationCenter center;
    platform::QtWindowSystem qtWindows(qtScreens, center);
    platform::ScopedWindowSystem installed(qtWindows);
    auto window = std::make_unique<ZAMEditWindow>(Rect(100, 100, 600, 300), kTitled, 0, true);
    window->window().orderFront();
    QWidget* top = window->window().widget();
    ZAMTitleStrip* strip = window->titleStrip();
    ASSERT_NE(strip, nullptr);
    const int height = static_cast<int>(ZAMWindow::kTitleStripHeight);
    QFont font = QGuiApplication::font();
    // The metrics must be those of the font the strip draws with, or the elided text and the width
    // expected below would not match.
    font.setPixelSize(ZAMTitleStrip::kFontPixelSize);
    const QFontMetrics metrics(font);
    const QColor background = strip->palette().color(QPalette::Window);

    for (const std::string title : {"first.zam", "Untitled",
             "A lesson whose name is much longer than the room the title strip has between its buttons.zam"}) {
        SCOPED_TRACE(title);
        // Set while the window is on the screen, so each pass also checks that the strip follows a
        // change of title.
        window->window().setTitle(title);
        QCoreApplication::processEvents();
        const QImage picture = top->grab().toImage();
        // The picture must have one pixel per widget unit, since the checks below use widget
        // coordinates as pixel positions.
        ASSERT_EQ(picture.width(), 600);
        // The strip is opaque in its own colour at both ends, beyond the buttons' room.
        for (const int x : {ZAMTitleStrip::kButtonRoom - 4, 600 - 4})
            EXPECT_EQ(picture.pixelColor(x, 2), background) << "at " << x;
        const auto [first, last] = inkedColumns(picture, 0, height, background);
        // Ink left of the buttons' room belongs to the buttons.
        const auto [textFirst, textLast] =
            inkedColumns(picture.copy(ZAMTitleStrip::kButtonRoom, 0, 600 - 2 * ZAMTitleStrip::kButtonRoom, height), 0,
                height, background);
        // These columns count from the left edge of the cut-out, not of the window, which is why
        // the centre below adds kButtonRoom back.
        ASSERT_GE(textFirst, 0) << "no title drawn";
        EXPECT_GE(first, 0);
        const QString drawn =
            metrics.elidedText(QString::fromStdString(title), Qt::ElideRight, 600 - 2 * ZAMTitleStrip::kButtonRoom);
        EXPECT_EQ(strip->drawnTitle(), drawn);
        const int inkWidth = textLast - textFirst + 1;
        const int wanted = metrics.boundingRect(drawn).width();
        // A few pixels of tolerance, since the faint edges of smoothed letters may fall short of
        // the ink threshold.
        EXPECT_NEAR(inkWidth, wanted, 3);
        // Centred in the strip.
        const double centre = ZAMTitleStrip::kButtonRoom + (textFirst + textLast) / 2.0;
        EXPECT_NEAR(centre, 300.0, 3.0);
    }
    // Relies on the long title being last in the list: the strip still shows it after the loop.
    // 0x2026 is the ellipsis character.
    EXPECT_TRUE(strip->drawnTitle().endsWith(QChar(0x2026))) << "the long title is elided";

    window->setTitleStripHidden(true);
    EXPECT_TRUE(strip->isHidden());
    window.reset();
}

TEST_F(ZAMWindowTest, NotificationClosesTwoSecondsAfterItsSecondShow)
{
    ZAMNotificationWindowController controller;
    EXPECT_EQ(controller.window().window().level(), ZAMNotificationWindowController::kWindowLevel);
    EXPECT_TRUE(controller.window().isNoCapture());
    controller.setMessage("Whiteboard");
    EXPECT_EQ(controller.message(), "Whiteboard");

    controller.showWindow();
    advance(1500ms);
    // Shown again at 1500 ms, the window has to last until 3500 ms. If the first show's timer went
    // on unchanged, it would close at 2000 ms and the check after another 1999 ms would fail.
    controller.showWindow();
    advance(1999ms);
    EXPECT_TRUE(controller.window().window().isVisible());
    advance(1ms);
    EXPECT_FALSE(controller.window().window().isVisible());
    EXPECT_FALSE(controller.isAutoCloseTimerRunning());

    controller.showWindow();
    // Posted to the default center rather than the window system's, with no time advanced in
    // between, so the close cannot come from the timer.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    EXPECT_FALSE(controller.window().window().isVisible()) << "a display change closes it at once";
}
