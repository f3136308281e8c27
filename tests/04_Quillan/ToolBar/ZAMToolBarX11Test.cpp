// The main tool bar on a real X server (the private Xvfb of the test fixture): its first showing
// puts a horizontal bar at the bottom centre of the full-screen whiteboard, 10 points above the
// bottom edge and stacked above it, with its pictures drawn; a vertical bar stands 10 points from
// the right edge. With the whiteboard's own windows, X stacks the bar above them in full screen and
// keeps it inside the whiteboard window as one of its children. Its page-down button, pressed with
// the system mouse in annotation, sends the key to another program's focused window, which keeps
// the keyboard.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/Window/X11ScreenTestSupport.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include "platform/input/XTestInputInjector.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

using platform::Point;
using platform::Rect;
using testkit::processEventsUntil;

namespace {

// The initialiser of this namespace-scope constant runs before main does, so the QApplication
// environment is registered before the first fixture touches a screen or a widget. The constant is
// there only to carry that call.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_toolbar_x11_tests");

// The application as far as the first showing needs it; the full-screen whiteboard is a white
// window at the edit window's level.
class StartServices : public ZAMToolBarServices {
public:
    // The direction is handed on to the bar unchanged: the tests pass 0 for the horizontal bar
    // (894 by 50) and 1 for the vertical one (107 by 552).
    StartServices(platform::QtWindowSystem& system, Rect target, std::int32_t direction)
        : m_system(system), m_target(target), m_direction(direction)
    {
    }
    std::int32_t currentZAMMode() const override { return m_mode; }
    void setCurrentZAMMode(std::int32_t mode) override { m_mode = mode; }
    void setPenMode(int) override {}
    void measureOperateTime(std::int32_t) override {}
    void measureControlUsageCount(int, int) override {}
    void measureControlUsageCountForSingle(int) override {}
    bool openWhiteboardDocument() override { return true; }
    // The bar calls this during its first showing, which is how the first test finds a whiteboard
    // after showWindow. The window goes into a member because it has to live on after the call,
    // and it is white so that a screenshot tells it from the dark bar.
    void editSwitchWhiteboardMode(ZAMActionSender*) override
    {
        auto widget = std::make_unique<QWidget>();
        widget->setAutoFillBackground(true);
        widget->setPalette(QPalette(Qt::white));
        whiteboard = m_system.createWindowWithWidget(
            platform::WindowDescription::make({"ZAMEditWindow", "ZAMWindow"}, m_target, 26), std::move(widget));
        whiteboard->orderFront();
    }
    Rect targetFrame() const override { return m_target; }
    void moveInsideScreenIfNeeds(platform::Window& window) override
    {
        const Rect frame = window.frame();
        // Each coordinate of the origin is held between the target's near edge and its far edge
        // less the window's size. On a target 1280 wide, a bar of 894 can start at 0 to 386, so an
        // x of 500 becomes 386. std::clamp needs its lower bound not above its upper one, so the
        // window must not be larger than the target.
        window.setFrameOrigin(Point(std::clamp(frame.minX(), m_target.minX(), m_target.maxX() - frame.width()),
            std::clamp(frame.minY(), m_target.minY(), m_target.maxY() - frame.height())));
    }
    std::int32_t toolPanelSize() const override { return 1; }
    std::int32_t toolbarDirection() const override { return m_direction; }
    std::int32_t whiteboardMode() const override { return m_whiteboardMode; }
    void saveWhiteboardMode(std::int32_t mode) override { m_whiteboardMode = mode; }
    std::string localizedString(const std::string& key) const override { return key; }

    std::shared_ptr<platform::Window> whiteboard;

private:
    platform::QtWindowSystem& m_system;
    Rect m_target;
    std::int32_t m_direction;
    // Starts at -1, before a mode has been chosen. Showing the bar in this state brings up the
    // whiteboard; a test that wants another start sets the mode before it builds the bar.
    std::int32_t m_mode = -1;
    std::int32_t m_whiteboardMode = 0;
};

class ZAMToolBarX11Test : public ::testing::Test {
protected:
    // A failed assertion here is fatal, so googletest skips the test body and none of the X calls
    // below run on another Qt platform.
    void SetUp() override { ASSERT_TRUE(platform::x11::isAvailable()) << "the test needs Qt on X11"; }
    Rect target() const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return Rect(0, 0, screen.width(), screen.height());
    }
    // The checks go from widget to native window to exposure, because windowHandle is null until
    // Qt has made the native window. Exposure arrives as an event, so callers poll this inside
    // processEventsUntil.
    static bool exposed(const platform::Window& window)
    {
        return window.widget() && window.widget()->windowHandle() && window.widget()->windowHandle()->isExposed();
    }
    // The index in the root window's stack, where a smaller number lies further down. A window
    // that is not in the list gets the list's length, which is higher than the position of any
    // window found.
    long stackPosition(const platform::Window& window) const
    {
        const auto stack = platform::x11::rootStackingOrder();
        return std::find(stack.begin(), stack.end(), platform::QtWindowSystem::nativeWindowId(window)) - stack.begin();
    }
    // The screen's pixel at a screen point (origin bottom left).
    QColor pixelAt(Point at) const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 grabs the whole screen, so the picture shows what really lies on top at a point
        // and not what one widget would paint by itself.
        const QImage shot = screen->grabWindow(0).toImage();
        // Image rows run down from 0, hence the extra 1: on a screen 1024 high, y 0 is row 1023
        // and y 1023 is row 0.
        return shot.pixelColor(static_cast<int>(at.x), static_cast<int>(target().height() - at.y - 1));
    }

    // The order of these members matters. The window system is built from the provider and the
    // notification center, and each scoped installer from the object it installs; destruction runs
    // backwards, so an installer goes before the object it refers to.
    platform::QtScreenProvider screens;
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::NotificationCenter center;
    platform::QtWindowSystem system {screens, center};
    platform::ScopedWindowSystem installed {system};
};

TEST_F(ZAMToolBarX11Test, FirstShowingPutsTheBarAtTheBottomCentreAboveTheWhiteboard)
{
    auto services = std::make_shared<StartServices>(system, target(), 0);
    ZAMToolBarWindowController bar(services);
    bar.showWindow(nullptr);
    platform::Window& window = bar.windowObject().window();
    ASSERT_TRUE(services->whiteboard);
    ASSERT_TRUE(processEventsUntil([&] { return exposed(window) && exposed(*services->whiteboard); }));
    const Rect frame = window.frame();
    // Half of the width of 894 is 447, which centres the bar; 10 is its distance from the bottom
    // edge and 50 its height.
    EXPECT_EQ(frame, Rect(target().width() / 2 - 447, 10, 894, 50));
    // Qt's geometry runs top down: the bar's top edge is 60 points above the bottom of the screen.
    const QRect geometry = window.widget()->windowHandle()->geometry();
    // QRect::bottom() is the last row inside the rectangle, y + height - 1. On a screen 1024 high
    // the bar covers rows 964 to 1013, and the added 1 gives 1014, the screen's height less 10.
    EXPECT_EQ(geometry.bottom() + 1, static_cast<int>(target().height()) - 10);
    EXPECT_LT(stackPosition(*services->whiteboard), stackPosition(window));
    // Between the mode and save buttons the bar's own background shows; above the bar the whiteboard.
    ASSERT_TRUE(processEventsUntil([&] { return pixelAt(Point(frame.minX() + 115, frame.midY())) != Qt::white; }));
    const QColor background = pixelAt(Point(frame.minX() + 115, frame.midY()));
    // Not being white could also mean a half-drawn bar or a light one, so the colour must lie in
    // the dark half of the lightness range.
    EXPECT_LT(background.lightness(), 128);
    EXPECT_EQ(pixelAt(Point(frame.midX(), frame.maxY() + 30)), QColor(Qt::white));
}

TEST_F(ZAMToolBarX11Test, AVerticalBarStandsTenPointsFromTheRightEdge)
{
    auto services = std::make_shared<StartServices>(system, target(), 1);
    ZAMToolBarWindowController bar(services);
    bar.showWindow(nullptr);
    platform::Window& window = bar.windowObject().window();
    ASSERT_TRUE(processEventsUntil([&] { return exposed(window); }));
    // The bar is 107 wide and ends 10 points before the right edge; 276 is half of its height of
    // 552, which centres it vertically.
    EXPECT_EQ(window.frame(), Rect(target().width() - 107 - 10, target().height() / 2 - 276, 107, 552));
    const QRect geometry = window.widget()->windowHandle()->geometry();
    // As with bottom(), QRect::right() is the last column inside. On a screen 1280 wide the bar
    // starts at 1163, right() is 1269, and the added 1 gives 1270.
    EXPECT_EQ(geometry.right() + 1, static_cast<int>(target().width()) - 10);
}

// The edit window of a whiteboard document in the bar's mode, stacking the bar with its windows.
class BarEditServices : public ZAMEditWindowServices {
public:
    // The services are kept by reference and must outlive this object. The fixture owns both and
    // declares this one later, so it lets go of this one first.
    explicit BarEditServices(const ZAMToolBarServices& bar) : m_bar(bar) {}
    // The edit window never sees a mode below 1: the -1 from before the first showing and the 0 of
    // annotation both become 1, while 2 passes through as it is.
    std::int32_t currentZAMMode() const override { return std::max(m_bar.currentZAMMode(), 1); }
    bool isPresentation() const override { return false; }
    std::unique_ptr<ZAMBackgroundChoosing> makeBackgroundChooser(ZAMEditWindowController&) override { return nullptr; }
    Rect whiteboardWindowRect() const override { return {}; }
    void saveWhiteboardWindowRect(const Rect&) override {}
    // The null check is needed because the edit window controller is built before the bar. Until
    // the fixture has set the pointer there is no bar window to stack.
    std::shared_ptr<platform::Window> toolBarWindow() const override { return toolbar ? toolbar->window() : nullptr; }

    // Not owned; the fixture sets it once the bar exists.
    ZAMToolBarWindowControlling* toolbar = nullptr;

private:
    const ZAMToolBarServices& m_bar;
};

// The bar's faces of the whiteboard come from the real edit window controller.
class WhiteboardServices : public StartServices {
public:
    using StartServices::StartServices;
    // This and the overrides below go straight to the edit controller without a null check, so
    // edit must be set before the bar makes its first call and must stay until the bar is gone.
    void editSwitchWhiteboardMode(ZAMActionSender* sender) override { edit->switchWhiteboardMode(sender); }
    void editSwitchWhiteboardWindowMode(ZAMActionSender* sender) override { edit->switchWhiteboardWindowMode(sender); }
    void moveInsideWindowIfNeeds(platform::Window& window) override { edit->moveInsideWindowIfNeeds(window); }
    void resetWindowLayer() override { edit->resetWindowLayer(); }
    std::optional<Rect> editWindowFrame() const override { return edit->editWindow().frame(); }
    double editTitleFrameHeight() const override { return edit->editWindow().titleFrame().height(); }

    // Filled in after construction, since the controller needs BarEditServices, which in turn
    // needs a reference to this object.
    std::shared_ptr<ZAMEditWindowController> edit;
};

class ZAMToolBarWhiteboardX11Test : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        // A fatal assertion in the base class only returns from the base's own SetUp, so this one
        // has to ask whether it failed before it builds on the screen.
        if (HasFatalFailure())
            return;
        services = std::make_shared<WhiteboardServices>(system, target, 0);
        editServices = std::make_shared<BarEditServices>(*services);
        services->edit = std::make_shared<ZAMEditWindowController>(false, editServices);
        document = std::make_shared<ZAMDocument>();
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->addWindowController(services->edit);
        document->insertPageAtIndex(0);
        document->setPageAtIndex(0);
        // The bar comes last: its services forward to the edit controller, which by now has its
        // document and a current page.
        bar = std::make_unique<ZAMToolBarWindowController>(services);
        editServices->toolbar = bar.get();
    }
    void TearDown() override
    {
        // The bar goes first, because its services reach into the edit controller that is released
        // next.
        bar.reset();
        // TearDown also runs after a SetUp that stopped early, so the pointers are tested before
        // use.
        if (document && services && services->edit)
            document->removeWindowController(services->edit);
        if (services)
            services->edit.reset();
        document.reset();
        // The operation area and title strip controllers are shared across the process and would
        // carry their windows into the next test. They are released while the base fixture is
        // still up.
        ZAMWBOperationAreaWindowController::releaseSharedWindowController();
        ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
        X11ScreenTest::TearDown();
    }
    // The native window's geometry, with y running down, in contrast to Window::frame(), which
    // counts from the bottom. Both rectangles of a comparison must come from the same one of the
    // two.
    static QRect geometryOnX(const platform::Window& window) { return window.widget()->windowHandle()->geometry(); }

    std::shared_ptr<WhiteboardServices> services;
    std::shared_ptr<BarEditServices> editServices;
    std::shared_ptr<ZAMDocument> document;
    std::unique_ptr<ZAMToolBarWindowController> bar;
};

TEST_F(ZAMToolBarWhiteboardX11Test, TheBarStandsAboveTheFullScreenWhiteboardAndInsideTheWhiteboardWindow)
{
    ZAMEditWindowController& edit = *services->edit;
    platform::Window& editWindow = edit.editWindow().window();
    platform::Window& strip = ZAMDocumentTitleBarWindowController::sharedWindowController().window();
    platform::Window& area = ZAMWBOperationAreaWindowController::sharedWindowController().window();
    platform::Window& window = bar->windowObject().window();

    bar->showWindow(nullptr);
    ASSERT_EQ(services->currentZAMMode(), 1);
    ASSERT_TRUE(
        processEventsUntil([&] { return exposed(window) && exposed(editWindow) && exposed(strip) && exposed(area); }));
    for (const platform::Window* below : {&editWindow, &strip, &area}) {
        SCOPED_TRACE(platform::QtWindowSystem::nativeWindowId(*below));
        EXPECT_LE(0, stackPosition(*below));
        EXPECT_LT(stackPosition(*below), stackPosition(window));
    }
    const Rect fullScreen = window.frame();
    EXPECT_EQ(fullScreen, Rect(target.midX() - 447, 10, 894, 50));

    // The title strip's whiteboard-window button.
    services->saveWhiteboardMode(1);
    // With the saved whiteboard mode at 1, the switch takes the bar from mode 1, full screen, to
    // mode 2, the whiteboard window.
    bar->switchWhiteboardMode(nullptr);
    ASSERT_EQ(services->currentZAMMode(), 2);
    // The windows are already exposed from full screen, so exposure alone would end the wait too
    // early. It also waits until the edit window no longer has the size of the screen.
    ASSERT_TRUE(processEventsUntil([&] {
        return exposed(window) && exposed(editWindow) && geometryOnX(editWindow) != QRect() &&
            geometryOnX(editWindow).size() !=
            QSize(static_cast<int>(target.width()), static_cast<int>(target.height()));
    }));
    EXPECT_EQ(window.parentWindow(), &editWindow);
    EXPECT_LT(stackPosition(editWindow), stackPosition(window));
    EXPECT_LT(stackPosition(edit.canvasWindow().window()), stackPosition(window));
    // The move inside is checked twice: here with the native geometries, which may need some
    // events to settle, and then with the frames the toolkit reports.
    ASSERT_TRUE(processEventsUntil([&] { return geometryOnX(editWindow).contains(geometryOnX(window)); }))
        << "bar " << geometryOnX(window).x() << "," << geometryOnX(window).y() << " in the edit window "
        << geometryOnX(editWindow).x() << "," << geometryOnX(editWindow).y();
    EXPECT_TRUE(editWindow.frame().containsRect(window.frame()));

    // Its zoom button: the bar leaves the edit window and stands where it stood in full screen.
    bar->whiteboardFullscreen(nullptr);
    ASSERT_EQ(services->currentZAMMode(), 1);
    // No events are processed between the call and this check, so the old frame has to be back by
    // the time whiteboardFullscreen returns.
    EXPECT_EQ(window.frame(), fullScreen);
    ASSERT_TRUE(processEventsUntil([&] { return stackPosition(strip) >= 0 && exposed(window); }));
    EXPECT_EQ(window.parentWindow(), nullptr);
    for (const platform::Window* below : {&editWindow, &strip, &area})
        EXPECT_LT(stackPosition(*below), stackPosition(window));
}

// The annotation bar over another program: its page keys go through XTest to that program's
// focused window; our edit window would become key only while we have the keyboard.
class PageKeyServices : public StartServices {
public:
    using StartServices::StartServices;
    std::int32_t autoClearScreen() const override { return 0; }
    // A call really makes the window key, so the last expectation of the page-key test would
    // notice one.
    void makeEditWindowKeyWindow(bool) override
    {
        if (editWindow)
            editWindow->makeKeyWindow();
    }

    std::shared_ptr<platform::Window> editWindow;
};

// Another program: a window of its own X connection that has the keyboard and hears its keys.
class ForeignWindow {
public:
    ForeignWindow()
    {
        // A connection of its own makes the X server treat this window as another client's. If it
        // cannot be opened, display stays null and the test checks that before it uses the object.
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        XSetWindowAttributes attributes {};
        // Override-redirect keeps a window manager from framing, moving or focusing the window, so
        // the focus changes only when the test asks for it.
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | KeyReleaseMask;
        window = XCreateWindow(display, DefaultRootWindow(display), 40, 40, 300, 200, 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display, window);
        // Xlib buffers requests; the sync sends them and waits until the server has handled them.
        XSync(display, False);
    }
    ~ForeignWindow()
    {
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    // A copy would destroy the same window and close the same connection a second time.
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // X refuses the input focus to a window that is not viewable with a BadMatch error, so the
    // test waits for this before takeFocus.
    bool viewable() const
    {
        XWindowAttributes state;
        XGetWindowAttributes(display, window, &state);
        return state.map_state == IsViewable;
    }
    void takeFocus()
    {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    bool hasFocus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
    }
    // The key events that arrived since the last call: "press Next", "release Next".
    std::vector<std::string> keys()
    {
        std::vector<std::string> heard;
        // XNextEvent blocks on an empty queue, so XPending is asked before each read, and the call
        // returns an empty list when nothing has arrived.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            // Index 0 is the key's symbol without modifiers. Page Down is named "Next" by Xlib; a
            // symbol without a name gives a null pointer and is noted as "?".
            const KeySym symbol = XLookupKeysym(&event.xkey, 0);
            const char* name = XKeysymToString(symbol);
            heard.push_back(std::string(event.type == KeyPress ? "press " : "release ") + (name ? name : "?"));
        }
        return heard;
    }

    Display* display = nullptr;
    Window window = 0;
};

TEST_F(ZAMToolBarX11Test, ThePageDownKeyReachesTheFocusedWindowOfTheProgramBehindWhichKeepsTheFocus)
{
    platform::XTestInputInjector injector;
    platform::ScopedInputInjector injectorInstalled {injector};
    auto services = std::make_shared<PageKeyServices>(system, target(), 0);
    // Set before the bar is built, so that the first showing starts in annotation and not from -1.
    services->setCurrentZAMMode(0);
    services->editWindow = system.createWindowWithWidget(
        platform::WindowDescription::make({"ZAMEditWindow", "ZAMWindow"}, Rect(600, 300, 200, 200), 0),
        std::make_unique<QWidget>());
    services->editWindow->orderFront();
    ZAMToolBarWindowController bar(services);
    bar.showWindow(nullptr);
    platform::Window& window = bar.windowObject().window();
    ASSERT_TRUE(processEventsUntil([&] { return exposed(window) && exposed(*services->editWindow); }));

    // Created after our windows are up. It covers 40 to 340 across and 40 to 240 down, clear of
    // the edit window, which starts at x 600, and of the bar at the bottom edge.
    ForeignWindow presentation;
    ASSERT_NE(presentation.display, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return presentation.viewable(); }));
    presentation.takeFocus();
    // Both sides must have settled: the server reports the foreign window as focused, and our
    // application has noticed that it is no longer active.
    ASSERT_TRUE(processEventsUntil([&] { return presentation.hasFocus() && !system.isActive(); }));

    // The system mouse presses and releases the bar's page-down button (X's y runs down).
    const Rect button = bar.screenFrameOfControl(ZAMToolBarLayout::kPageDownButton);
    const double x = button.midX();
    // The button's frame counts from the bottom and XTest from the top: on a screen 1024 high, a
    // middle of 35 becomes 989.
    const double y = target().height() - button.midY();
    ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::Moved, x, y));
    ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::LeftDown, x, y));
    ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::LeftUp, x, y));

    // Each call of keys() empties the queue, and press and release may arrive in different rounds,
    // so they are gathered here across the polls.
    std::vector<std::string> heard;
    ASSERT_TRUE(processEventsUntil([&] {
        for (auto& key : presentation.keys())
            heard.push_back(std::move(key));
        return heard.size() >= 2;
    }));
    EXPECT_EQ(heard, (std::vector<std::string> {"press Next", "release Next"}));
    EXPECT_TRUE(presentation.hasFocus());
    // The click on the bar must not have pulled the keyboard over to our side either.
    EXPECT_FALSE(services->editWindow->isKeyWindow());
}

} // namespace
