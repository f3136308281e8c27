// Shields on a real X server (the private Xvfb of the test fixture): a dialog's shield stacks over
// a normal window, shows it dimmed without a compositing manager and takes the click meant for it;
// a panel's shield lets the click through; an alert stands above its shield and a click on its OK
// button closes it once; the window manager's close and the Escape key answer an alert as its
// system close does.

#include "04_Quillan/Window/X11ScreenTestSupport.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/PressCounter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

using platform::Point;
using platform::Rect;
using testkit::PressCounter;
using testkit::processEventsUntil;

namespace {

// This initialiser runs during static initialisation, ahead of the test bodies, so the environment
// for QApplication is registered before a test needs windows or events.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_windowkit_x11_tests");

// Keeps one normal window under whatever a test puts up. It covers x and y from 100 to 400, so the
// point (250, 250) used by the tests lies inside it, and its widget counts the presses that
// arrive.
class ZAMShieldWindowX11Test : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the code below would go on to create a window on a screen that was not set up.
        if (HasFatalFailure())
            return;
        // The manager is shared by the whole process, so its frame is set again for each test; 600
        // x 600 holds the whole window below.
        ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 600, 600));
        below =
            system.createWindowWithWidget(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 300)),
                std::make_unique<PressCounter>());
        below->orderFront();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, because it was created through the
        // base's window system.
        below.reset();
        X11ScreenTest::TearDown();
    }

    // Clicks at a screen point through XTest; answers whether the window below counted the press.
    bool clickReachesBelow(Point at)
    {
        // The cast is unchecked and holds only because SetUp gives this window a PressCounter as
        // its widget.
        auto* counter = static_cast<PressCounter*>(below->widget());
        // The count is compared with its value before the click, so presses from earlier clicks in
        // the same test do not matter. A false answer for a blocked click comes only after the
        // wait has run out.
        const int before = counter->presses;
        if (!click(at))
            return false;
        return processEventsUntil([&] { return counter->presses > before; });
    }
    // A left click at a screen point through XTest; NO without a display.
    bool click(Point at)
    {
        // XTest takes root window pixels, so the point goes through the display space first and is
        // then rounded to whole pixels.
        const QPoint root = screens.displaySpace().globalPointFromScreen(at).toQPointF().toPoint();
        // A connection of its own, apart from the one Qt uses, so the click reaches the
        // application as input from the server.
        Display* display = XOpenDisplay(nullptr);
        EXPECT_NE(display, nullptr);
        if (!display)
            return false;
        XTestFakeMotionEvent(display, -1, root.x(), root.y(), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // Closing the connection also sends the requests still buffered in it, so no separate
        // flush is needed after the fake events.
        XCloseDisplay(display);
        return true;
    }
    std::shared_ptr<platform::Window> below;
};

} // namespace

TEST_F(ZAMShieldWindowX11Test, DialogShieldStacksOverAWindowAndTakesItsClick)
{
    ASSERT_TRUE(processEventsUntil([&] { return exposed(*below); }));
    // The control click: it proves that the point and the counter work, so the missing press
    // further down can be put down to the shield.
    ASSERT_TRUE(clickReachesBelow(Point(250, 250))) << "the window takes clicks before the shield";

    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998);
    ASSERT_TRUE(shield);
    ASSERT_TRUE(processEventsUntil([&] { return exposed(shield->window()); }));
    EXPECT_LT(stackPosition(*below), stackPosition(shield->window()));
    EXPECT_FALSE(clickReachesBelow(Point(250, 250)));
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ZAMShieldWindowX11Test, WithoutACompositingManagerTheShieldShowsTheWindowBelowDimmed)
{
    ASSERT_TRUE(processEventsUntil([&] { return exposed(*below); }));
    ASSERT_FALSE(system.isCompositing()) << "the fixture's Xvfb runs no compositing manager";
    const QPoint inside = screens.displaySpace().globalPointFromScreen(Point(250, 250)).toQPointF().toPoint();
    const auto screenAt = [&inside] {
        // Window id 0 grabs from the root window, so the pixel is what the screen shows at that
        // point with all windows stacked, not the content of one window.
        return QGuiApplication::primaryScreen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    QColor before;
    ASSERT_TRUE(processEventsUntil([&] {
        before = screenAt();
        // A lightness above 150 means the brightest channel is above 150 too. Its half is then
        // more than 70 away, far outside the tolerance of 3 used below, so an undimmed picture
        // cannot pass.
        return before.lightness() > 150;
    })) << "the window below shows light";

    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998);
    ASSERT_TRUE(processEventsUntil([&] { return exposed(shield->window()); }));
    QColor shown;
    // Each channel must come to half its earlier value, give or take 3 for rounding: 240 before
    // accepts 117 to 123. The colour is stored outside the lambda so that a failure can print the
    // last sample.
    const auto halfOfBefore = [&] {
        shown = screenAt();
        return std::abs(shown.red() - before.red() / 2) <= 3 && std::abs(shown.green() - before.green() / 2) <= 3 &&
            std::abs(shown.blue() - before.blue() / 2) <= 3;
    };
    EXPECT_TRUE(processEventsUntil(halfOfBefore))
        << "the window below shows through dimmed: " << before.name().toStdString() << " became "
        << shown.name().toStdString();
    EXPECT_FALSE(clickReachesBelow(Point(250, 250))) << "the shield still takes the click";
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ZAMShieldWindowX11Test, PanelShieldLetsTheClickThrough)
{
    ASSERT_TRUE(processEventsUntil([&] { return exposed(*below); }));
    // Same level as the dialog's shield in the tests above and also stacked over the window, yet
    // here the press must arrive: stacking alone does not decide who gets the click.
    auto pair = ShieldWindow::initAndShowShieldWindowLevelForPrint(998, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return exposed(pair->shieldWindow()->window()); }));
    EXPECT_LT(stackPosition(*below), stackPosition(pair->shieldWindow()->window()));
    EXPECT_TRUE(clickReachesBelow(Point(250, 250)));
    pair.reset();
}

TEST_F(ZAMShieldWindowX11Test, AlertStandsAboveItsShieldAndItsOKButtonClosesItOnce)
{
    ASSERT_TRUE(processEventsUntil([&] { return exposed(*below); }));
    auto sender = std::make_shared<int>(0);
    int calls = 0;
    std::int32_t result = 0;
    const auto alert = ZAMAlert::alert();
    alert->showKind(36, ZAMAlert::callback(sender, std::function<void(ZAMAlert&)>([&](ZAMAlert& closed) {
        ++calls;
        result = closed.result();
    })));
    ASSERT_TRUE(processEventsUntil([&] { return exposed(alert->window().window()); }));
    EXPECT_EQ(alert->window().window().level(), ZAMAlert::kWindowLevel);
    const platform::Window* shield = nullptr;
    // The shield is looked up by its level among all windows of the system, since the test holds
    // only the alert.
    for (const auto& window : system.windows())
        if (window->level() == ZAMAlert::kShieldLevel)
            shield = window.get();
    ASSERT_NE(shield, nullptr);
    EXPECT_LT(stackPosition(*below), stackPosition(*shield));
    EXPECT_LT(stackPosition(*shield), stackPosition(alert->window().window()));

    const ZAMButton& ok = alert->button(0);
    // The button's bounds are converted to screen coordinates, so the click hits its centre
    // wherever the alert was placed.
    const Rect okFrame = ok.convertRectToScreen(ok.bounds());
    ASSERT_TRUE(click(Point(okFrame.midX(), okFrame.midY())));
    ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, ZAMAlert::kFirstButtonResult);
    EXPECT_FALSE(alert->window().window().isVisible());
    // With the alert closed, nothing may still hold the shield; a holder left over would carry
    // into the next test.
    EXPECT_EQ(ZAMAlert::shieldHolders(), 0);
}

TEST_F(ZAMShieldWindowX11Test, TheWindowManagersCloseAndEscapeAnswerTheAlertAsItsSystemClose)
{
    // One row for each way of closing. The expected result depends on the alert's kind: the
    // OK-Cancel alert answers with its second button, the alert with OK alone with its first.
    struct Case {
        const char* name;
        int kind;
        bool escape;
        std::int32_t result;
    };
    for (const Case& c : {Case {"close of an OK-Cancel alert", 1, false, ZAMAlert::kSecondButtonResult},
             Case {"Escape at an OK alert", 31, true, ZAMAlert::kFirstButtonResult}}) {
        auto sender = std::make_shared<int>(0);
        std::vector<std::int32_t> results;
        const auto alert = ZAMAlert::alert();
        alert->showKind(c.kind, ZAMAlert::callback(sender, std::function<void(ZAMAlert&)>([&](ZAMAlert& closed) {
            results.push_back(closed.result());
        })));
        platform::Window& window = alert->window().window();
        ASSERT_TRUE(processEventsUntil([&] { return exposed(window); })) << c.name;
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The leading colons pick Xlib's window id type rather than platform::Window.
        const auto id = static_cast<::Window>(platform::QtWindowSystem::nativeWindowId(window));
        if (c.escape) {
            // Fake keys carry no target window; the server gives them to whichever window has the
            // focus. Sent earlier, Escape could miss the alert.
            ASSERT_TRUE(processEventsUntil([&] {
                return QGuiApplication::focusWindow() == window.widget()->windowHandle();
            })) << c.name
                << ": the alert takes the keys";
            // XTest takes key codes, which depend on the server's keyboard map, so the symbol is
            // looked up first.
            const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
            XTestFakeKeyEvent(display, escape, True, CurrentTime);
            XTestFakeKeyEvent(display, escape, False, CurrentTime);
        } else {
            // What a window manager sends for its close button.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = id;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers the event to the client that created
            // the window, which is this process through Qt's connection.
            XSendEvent(display, id, False, NoEventMask, &event);
        }
        XCloseDisplay(display);
        ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); })) << c.name;
        // Comparing the whole list checks the value and also that no second answer has come in by
        // then.
        EXPECT_EQ(results, std::vector<std::int32_t> {c.result}) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_EQ(ZAMAlert::shieldHolders(), 0) << c.name;
    }
}
