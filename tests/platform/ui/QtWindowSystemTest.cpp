/*
 * Checks that platform windows and the Qt widgets behind them stay in step in both directions. The
 * tests change either the platform window or the native QWindow, the latter as the desktop would,
 * and compare frames, flags, visibility, stacking, icons and notifications. Changes made on the
 * native window arrive as events, so processEvents has to run before their effect is looked at,
 * while the application's own calls are often checked at once. Frames count y upwards from the
 * bottom of the screen and Qt counts it downwards from the top, so expected values are converted
 * through the screen's height.
 */
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"

#include "platform/foundation/VirtualTimerScheduler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using platform::Rect;

namespace {

// Qt's offscreen desktop: one screen at the root's origin.
class QtWindowSystemTest : public ::testing::Test {
protected:
    // Flips between the two senses of y: a top edge at screen y 150 lies at screenHeight() - 150
    // for Qt.
    double screenHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

    // The centre and the screens stand before the system built from them, so they are constructed
    // first and destroyed last.
    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    platform::QtWindowSystem system {screens, center};
};

} // namespace

TEST_F(QtWindowSystemTest, ProviderGivesQtsScreenInScreenCoordinates)
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    // Must hold before front() is used below, which needs a screen in the list.
    ASSERT_EQ(screens.screens().size(), 1u);
    EXPECT_EQ(screens.screens().front().frame, Rect(0, 0, geometry.width(), geometry.height()));
    EXPECT_EQ(
        platform::QtScreenProvider::qscreenForScreen(screens.screens().front()), QGuiApplication::primaryScreen());
}

TEST_F(QtWindowSystemTest, FramesAndBehaviourReachTheWidget)
{
    auto description = platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 50, 200, 100), 26);
    description.title = "NoCap:";
    description.clear = true;
    description.ignoresMouseEvents = true;
    auto window = system.createWindow(description);
    QWidget* widget = window->widget();
    ASSERT_NE(widget, nullptr);
    // Screen y 50 is 50 points above the bottom: the top edge lies 150 points above it.
    EXPECT_EQ(widget->geometry(), QRect(100, static_cast<int>(screenHeight()) - 150, 200, 100));
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TranslucentBackground));
    // The flags are read from the native window, because that is what the desktop acts on; a flag
    // that stayed on the widget alone would change nothing on the screen.
    EXPECT_TRUE(widget->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("NoCap:"));

    // The same properties are changed after creation, so the flags set from the description must
    // also come off an existing native window.
    window->setIgnoresMouseEvents(false);
    window->setLevel(0);
    window->setFrameOrigin(platform::Point(0, 0));
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // The bottom of a QRect is y + height - 1, hence the + 1. With the origin at (0, 0) and a
    // height of 100 the widget starts at screenHeight() - 100, its bottom is screenHeight() - 1,
    // and the edge lies at screenHeight().
    EXPECT_EQ(widget->geometry().bottomLeft().y() + 1, static_cast<int>(screenHeight()));

    window->orderFront();
    EXPECT_TRUE(widget->isVisible());
    window->orderOut();
    EXPECT_FALSE(widget->isVisible());
    // Both lookups are made after orderOut: a window that is not shown must still be found by its
    // widget and its native window.
    EXPECT_EQ(system.windowForWidget(widget), window);
    EXPECT_EQ(system.windowForQWindow(widget->windowHandle()), window);
}

TEST_F(QtWindowSystemTest, EventsOfOurWindowsTranslateIntoWindowCoordinates)
{
    auto window = system.createWindow(platform::WindowDescription::make({}, Rect(100, 50, 200, 100)));
    QWindow* native = window->widget()->windowHandle();
    // For Qt the window's top left is (100, screenHeight() - 150), so this point lies 20 to the
    // right and 20 below it, matching the local (20, 20). Counted from the bottom that is 100 - 20
    // = 80 in the window and 50 + 80 = 130 on the screen.
    const QPointF global(120, screenHeight() - 130);
    const QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(20, 20), global, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    const auto mouse = platform::ApplicationEventFilter::translate(system, *native, press);
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->type, platform::EventType::LeftMouseDown);
    EXPECT_EQ(mouse->window, window);
    EXPECT_EQ(mouse->locationInWindow, platform::Point(20, 80));
    EXPECT_EQ(mouse->locationInScreen(), platform::Point(120, 130));
    EXPECT_EQ(mouse->modifierFlags, platform::EventModifierFlag::Control);

    // The native scan code is 0 and the native virtual key is the X11 keysym, so the key code
    // expected below cannot come from a scan code.
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_PageUp, Qt::AltModifier | Qt::MetaModifier, 0, XK_Prior, 0);
    const auto translated = platform::ApplicationEventFilter::translate(system, *native, key);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->type, platform::EventType::KeyDown);
    EXPECT_EQ(translated->keyCode, 116);
    EXPECT_EQ(translated->modifierFlags, platform::EventModifierFlag::Alternate | platform::EventModifierFlag::Command);

    // Events of widgets (not native windows) are left alone: each event is seen once.
    EXPECT_FALSE(platform::ApplicationEventFilter::translate(system, *window->widget(), press));
}

TEST_F(QtWindowSystemTest, TheDesktopsActivationMovesTheKeyWindowWithItsNotifications)
{
    auto a = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(0, 0, 100, 100)));
    auto b = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(300, 0, 100, 100)));
    a->orderFront();
    b->orderFront();
    // As a click of the user activates a window, outside the application's own calls.
    b->widget()->windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    // The other window must be key first, or the activation below would have nothing to resign.
    ASSERT_EQ(system.keyWindow(), b);
    std::vector<std::pair<std::string, const void*>> seen;
    // Both names write into one list, which keeps their order: the old window resigns before the
    // new one becomes key. The observers are added only now, so the activation above leaves no
    // entries. The name is captured by value because the loop variable changes.
    for (const char* name : {platform::kWindowDidBecomeKeyNotification, platform::kWindowDidResignKeyNotification})
        center.addObserver(name,
            [&, name](const platform::Notification& notification) { seen.emplace_back(name, notification.object); });
    a->widget()->windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    EXPECT_EQ(system.keyWindow(), a);
    const std::vector<std::pair<std::string, const void*>> expected {
        {platform::kWindowDidResignKeyNotification, b.get()},
        {platform::kWindowDidBecomeKeyNotification, a.get()},
    };
    EXPECT_EQ(seen, expected);
}

namespace {

// Answers for a window when a resize is proposed. Returning the current size refuses it, returning
// the proposal accepts it, and each proposal is noted either way, so a test can count how often it
// was asked.
class RefusingObject : public platform::WindowRepresentedObject {
public:
    explicit RefusingObject(const std::shared_ptr<platform::Window>& window) { representWindow(window); }
    platform::Size windowWillResizeToSize(platform::Size proposed) override
    {
        proposals.push_back(proposed);
        return refuse ? representedWindow()->frame().size : proposed;
    }
    bool refuse = true;
    std::vector<platform::Size> proposals;
};

} // namespace

TEST_F(QtWindowSystemTest, AWindowManagersResizeIsAskedAndARefusedOneUndone)
{
    auto window = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 200, 100)));
    window->orderFront();
    QCoreApplication::processEvents();
    // Created after the events of showing the window have run, so only the resizes made below can
    // be proposed to it.
    RefusingObject object(window);
    QWidget* widget = window->widget();
    const QRect ours = widget->geometry();
    // The native window resized behind the widget's back, as a window manager does.
    widget->windowHandle()->setGeometry(QRect(ours.topLeft(), QSize(500, 400)));
    QCoreApplication::processEvents();
    // Exactly one proposal: putting the old size back after the refusal must not be asked about as
    // a new resize.
    EXPECT_EQ(object.proposals, (std::vector<platform::Size> {platform::Size(500, 400)}));
    EXPECT_EQ(window->frame(), Rect(100, 100, 200, 100));
    EXPECT_EQ(widget->geometry(), ours);

    object.refuse = false;
    // Qt keeps the top left, so the frame's origin has to move. The top edge was at 100 + 100 =
    // 200; with a height of 150 the origin falls to y 50 and the top edge is still 200.
    widget->windowHandle()->setGeometry(QRect(ours.topLeft(), QSize(300, 150)));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->frame().size, platform::Size(300, 150));
    EXPECT_EQ(window->frame().maxY(), 200) << "the top edge stays";
}

namespace {

// The miniaturise notifications of the window system, each with what the window was at that moment.
class MiniaturizeRecorder {
public:
    // The child is held by reference and read in each notification, so it must outlive the
    // recorder.
    MiniaturizeRecorder(platform::NotificationCenter& center, const platform::Window& child) : m_center(center)
    {
        for (const char* name : {platform::kWindowWillMiniaturizeNotification,
                 platform::kWindowDidMiniaturizeNotification, platform::kWindowDidDeminiaturizeNotification})
            m_tokens.push_back(center.addObserver(name, [this, name, &child](const platform::Notification& n) {
                const auto* window = static_cast<const platform::Window*>(n.object);
                // The state is read inside the callback, which shows the order of the steps: at
                // the will notification the window must still be normal and shown, at the did
                // notification already miniaturised and out together with its child.
                std::string entry = std::string(name) + (window->isMiniaturized() ? " miniaturized" : " normal");
                entry += window->isVisible() ? " shown" : " out";
                entry += child.isVisible() ? " child-shown" : " child-out";
                seen.push_back(entry);
            }));
    }
    // The callbacks hold this and the child, so they must be taken off the centre, which lives
    // longer than the recorder.
    ~MiniaturizeRecorder()
    {
        for (const auto token : m_tokens)
            m_center.removeObserver(token);
    }
    // Hands over the entries and empties the list, so each check sees only what was posted since
    // the last one.
    std::vector<std::string> take() { return std::exchange(seen, {}); }

    std::vector<std::string> seen;

private:
    platform::NotificationCenter& m_center;
    std::vector<platform::NotificationCenter::Token> m_tokens;
};

} // namespace

TEST_F(QtWindowSystemTest, TheDesktopsMiniaturisingPostsWillThenDidAndTheWindowCountsAsOrderedOut)
{
    auto window = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 200)));
    auto child = system.createWindow(platform::WindowDescription::make({"Canvas"}, Rect(120, 120, 100, 100)));
    window->makeKeyAndOrderFront();
    window->addChildWindow(*child);
    child->orderFront();
    QCoreApplication::processEvents();
    MiniaturizeRecorder recorder(center, *child);
    QWidget* widget = window->widget();

    // As a window manager iconifies the window: the native window's state changes.
    widget->windowHandle()->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.take(),
        (std::vector<std::string> {
            "WindowWillMiniaturizeNotification normal shown child-shown",
            "WindowDidMiniaturizeNotification miniaturized out child-out",
        }));
    EXPECT_TRUE(window->isMiniaturized());
    EXPECT_TRUE(widget->isVisible()) << "the desktop keeps the miniaturised window";
    EXPECT_FALSE(child->widget()->isVisible());
    // Miniaturised by the desktop, the window's widget stays visible to Qt, so the key window and
    // the ordered windows cannot be derived from the widget's visibility alone.
    EXPECT_NE(system.keyWindow(), window);
    EXPECT_TRUE(system.orderedWindows().empty());

    // The window manager iconified the child with its window before the child was ordered out, and withdraws it
    // since: its late word on the child neither miniaturises the child nor brings anything back.
    for (const Qt::WindowState late : {Qt::WindowMinimized, Qt::WindowNoState}) {
        child->widget()->windowHandle()->setWindowState(late);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(recorder.take(), (std::vector<std::string> {}));
    EXPECT_TRUE(window->isMiniaturized());
    EXPECT_FALSE(child->isMiniaturized());
    EXPECT_FALSE(child->widget()->isVisible());
    EXPECT_TRUE(system.orderedWindows().empty());

    // Brought back by the desktop.
    widget->windowHandle()->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        recorder.take(), (std::vector<std::string> {"WindowDidDeminiaturizeNotification normal shown child-shown"}));
    EXPECT_TRUE(child->widget()->isVisible());
    // The list runs from front to back: the child comes back above its parent.
    EXPECT_EQ(system.orderedWindows(), (std::vector<std::shared_ptr<platform::Window>> {child, window}));

    // Miniaturised by the desktop, brought back by the application: once, out of the desktop's hold.
    widget->windowHandle()->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // Drops the entries of the miniaturising, so the next check holds the return alone.
    recorder.take();
    window->deminiaturize();
    // Lets the native window's own change of state arrive. It must not be taken for a second
    // return, which would add another entry to the recorder.
    QCoreApplication::processEvents();
    EXPECT_EQ(
        recorder.take(), (std::vector<std::string> {"WindowDidDeminiaturizeNotification normal shown child-shown"}));
    EXPECT_FALSE(widget->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window->isMiniaturized());
}

TEST_F(QtWindowSystemTest, WindowsTheDesktopMiniaturisedTogetherComeBackTogether)
{
    // A window manager miniaturises a window with its family (the floating tool bar above a camera window,
    // neither of which a task bar lists): whatever ends the camera's miniaturised state brings the tool bar
    // back too, in its place above it, and a window ordered out while miniaturised shows normal next time.
    using Window = platform::Window;
    // Runs no events itself, so the camera and the bar can both be minimised before either change
    // is handled, as when a window manager takes them together.
    const auto desktopSets = [](Window& window, Qt::WindowState state) {
        window.widget()->windowHandle()->setWindowState(state);
    };
    struct Road {
        const char* name;
        std::function<void(Window& camera, Window& bar)> end;
        bool cameraShown;
    };
    const Road roads[] = {
        {"the desktop brings the camera back", [&](Window& camera, Window&) { desktopSets(camera, Qt::WindowNoState); },
            true},
        {"the camera is ordered out", [](Window& camera, Window&) { camera.orderOut(); }, false},
        {"the camera is closed", [](Window& camera, Window&) { camera.close(); }, false},
        {"the camera is deminiaturised", [](Window& camera, Window&) { camera.deminiaturize(); }, true},
        {"the tool bar is ordered front", [](Window&, Window& bar) { bar.orderFront(); }, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto page = system.createWindow(platform::WindowDescription::make({"Page"}, Rect(0, 0, 800, 600)));
        auto camera = system.createWindow(platform::WindowDescription::make({"Camera"}, Rect(100, 100, 300, 200)));
        auto bar = system.createWindow(platform::WindowDescription::make({"ToolBar"}, Rect(0, 0, 300, 40), 3));
        for (const auto& window : {page, camera, bar})
            window->orderFront();
        QCoreApplication::processEvents();
        desktopSets(*camera, Qt::WindowMinimized);
        desktopSets(*bar, Qt::WindowMinimized);
        QCoreApplication::processEvents();
        // Each road must start with both windows miniaturised, or the bar's return would prove
        // nothing.
        ASSERT_TRUE(camera->isMiniaturized() && bar->isMiniaturized());
        ASSERT_EQ(system.orderedWindows(), (std::vector<std::shared_ptr<Window>> {page}));

        road.end(*camera, *bar);
        QCoreApplication::processEvents();
        EXPECT_FALSE(bar->isMiniaturized());
        EXPECT_FALSE(camera->isMiniaturized());
        EXPECT_FALSE(bar->widget()->windowState() & Qt::WindowMinimized);
        EXPECT_TRUE(bar->widget()->isVisible());
        EXPECT_EQ(camera->widget()->isVisible(), road.cameraShown);
        // From front to back. The bar stands first in both cases, even where the camera is what
        // was brought back; where the camera was ordered out or closed, only the bar returns above
        // the page.
        const std::vector<std::shared_ptr<Window>> shown = road.cameraShown
            ? std::vector<std::shared_ptr<Window>> {bar, camera, page}
            : std::vector<std::shared_ptr<Window>> {bar, page};
        EXPECT_EQ(system.orderedWindows(), shown);
        // Also run after the roads that ordered the camera out or closed it: the minimised state
        // must not have stayed behind on the widget, or it would come up minimised.
        camera->orderFront();
        QCoreApplication::processEvents();
        EXPECT_FALSE(camera->widget()->windowState() & Qt::WindowMinimized) << "shown normal";
        EXPECT_TRUE(camera->widget()->isVisible());
        // Clears the ordered windows, so the next road's exact lists hold only the three windows
        // it creates.
        for (const auto& window : {page, camera, bar})
            window->orderOut();
    }
}

TEST_F(QtWindowSystemTest, TheApplicationsMiniaturisingOrdersTheWindowAndItsChildrenOutAndBack)
{
    auto window = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 200)));
    auto child = system.createWindow(platform::WindowDescription::make({"Canvas"}, Rect(120, 120, 100, 100)));
    // Never ordered front, so it is out before the miniaturising and must not be shown by the
    // return.
    auto hiddenChild = system.createWindow(platform::WindowDescription::make({"Panel"}, Rect(0, 0, 50, 50)));
    window->orderFront();
    window->addChildWindow(*child);
    window->addChildWindow(*hiddenChild);
    child->orderFront();
    MiniaturizeRecorder recorder(center, *child);

    window->miniaturize();
    // The second call must post nothing: the recorder expects one will and one did for both calls.
    window->miniaturize();
    EXPECT_EQ(recorder.take(),
        (std::vector<std::string> {
            "WindowWillMiniaturizeNotification normal shown child-shown",
            "WindowDidMiniaturizeNotification miniaturized out child-out",
        }));
    // Unlike the desktop's miniaturising, the application's own hides the widget as well. No
    // events are run in this test, so all of it has to happen within the calls.
    EXPECT_FALSE(window->widget()->isVisible());
    EXPECT_FALSE(child->widget()->isVisible());

    window->deminiaturize();
    window->deminiaturize();
    EXPECT_EQ(
        recorder.take(), (std::vector<std::string> {"WindowDidDeminiaturizeNotification normal shown child-shown"}));
    EXPECT_TRUE(window->widget()->isVisible());
    EXPECT_TRUE(child->widget()->isVisible());
    EXPECT_FALSE(hiddenChild->isVisible()) << "only the children that were shown come back";
}

namespace {

// The program's icon while a test runs: one colour, 32 x 32.
class ProgramIcon {
public:
    // The icon belongs to the whole application, so the one before is kept and put back by the
    // destructor; otherwise the colour would reach the tests that run later.
    explicit ProgramIcon(Qt::GlobalColor colour) : m_before(QApplication::windowIcon())
    {
        QPixmap picture(32, 32);
        picture.fill(colour);
        QApplication::setWindowIcon(QIcon(picture));
    }
    ~ProgramIcon() { QApplication::setWindowIcon(m_before); }

private:
    QIcon m_before;
};

// The colour in the middle of the widget's window icon, and the icon's largest size.
std::pair<QColor, QSize> iconOf(const QWidget& widget)
{
    const QIcon icon = widget.windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // An icon without sizes gives an empty list, for which max_element returns the end, so that
    // case is answered apart.
    const QSize largest = sizes.isEmpty()
        ? QSize()
        : *std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    // The colour tells which picture is shown, and the size confirms it: the program's icon has 32
    // x 32 at most, the miniature 512 x 512.
    return {icon.pixmap(32, 32).toImage().pixelColor(16, 16), largest};
}

} // namespace

TEST_F(QtWindowSystemTest, AMiniaturisedWindowShowsItsMiniatureAsItsIconAndTheProgramsIconOnceBack)
{
    const ProgramIcon program(Qt::blue);
    QImage miniature(512, 512, QImage::Format_ARGB32);
    miniature.fill(Qt::red);
    auto window = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 200)));
    window->orderFront();
    QCoreApplication::processEvents();
    QWidget& widget = *window->widget();
    const std::pair<QColor, QSize> programIcon {QColor(Qt::blue), QSize(32, 32)};
    const std::pair<QColor, QSize> miniatureIcon {QColor(Qt::red), QSize(512, 512)};
    EXPECT_EQ(iconOf(widget), programIcon);
    window->setMiniwindowImage(platform::Image(miniature));
    EXPECT_EQ(iconOf(widget), programIcon) << "the miniature shows only while the window is miniaturised";

    struct Road {
        const char* name;
        std::function<void()> miniaturize;
        std::function<void()> restore;
    };
    // Runs the events at once, so that every road below is complete when its function returns,
    // whoever started it.
    const auto nativeState = [&](Qt::WindowState state) {
        widget.windowHandle()->setWindowState(state);
        QCoreApplication::processEvents();
    };
    const Road roads[] = {
        {"the application's", [&] { window->miniaturize(); }, [&] { window->deminiaturize(); }},
        {"the desktop's", [&] { nativeState(Qt::WindowMinimized); }, [&] { nativeState(Qt::WindowNoState); }},
        {"the desktop's, restored by the application", [&] { nativeState(Qt::WindowMinimized); },
            [&] { window->deminiaturize(); }},
    };
    // The same window goes through all roads and its miniature was set only once before them, so a
    // return must bring back the program's icon without forgetting the miniature.
    for (const Road& road : roads) {
        road.miniaturize();
        ASSERT_TRUE(window->isMiniaturized()) << road.name;
        EXPECT_EQ(iconOf(widget), miniatureIcon) << road.name;
        road.restore();
        ASSERT_FALSE(window->isMiniaturized()) << road.name;
        EXPECT_EQ(iconOf(widget), programIcon) << road.name;
    }

    // A new miniature while miniaturised shows at once; none leaves the program's icon.
    window->miniaturize();
    miniature.fill(Qt::green);
    window->setMiniwindowImage(platform::Image(miniature));
    EXPECT_EQ(iconOf(widget).first, QColor(Qt::green));
    // Taking the miniature away while miniaturised must fall back to the program's icon at once,
    // without waiting for the window to return.
    window->setMiniwindowImage(std::nullopt);
    EXPECT_EQ(iconOf(widget), programIcon);
    window->deminiaturize();
    EXPECT_EQ(iconOf(widget), programIcon);
}

namespace {

// An owner of a window that notes, as it goes, whether the window's widget still exists.
class WindowOwner {
public:
    // The list of notes is held by reference and written in the destructor, so it has to outlive
    // the owner.
    WindowOwner(std::shared_ptr<platform::Window> window, std::vector<std::string>& seen, std::string name)
        : m_window(std::move(window)), m_seen(seen), m_name(std::move(name))
    {
    }
    ~WindowOwner()
    {
        // Noted before close, so the entry tells the state the owner found when it was released
        // and not what closing left.
        m_seen.push_back(m_name + (m_window->widget() ? " with its widget" : " without a widget"));
        m_window->close();
    }
    // A copy would note and close the same window a second time.
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;

private:
    std::shared_ptr<platform::Window> m_window;
    std::vector<std::string>& m_seen;
    std::string m_name;
};

} // namespace

TEST(QtWindowSystemReleaseTest, AWaitingOwnerGoesOnTheNextTurnOrBeforeItsWindowSystemGoes)
{
    // Installed before the window system is created. Virtual time stands still until runDueWork,
    // so the test decides when the next turn comes.
    platform::VirtualTimerScheduler scheduler;
    platform::ScopedMainTimerScheduler installed(scheduler);
    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    std::vector<std::string> seen;
    // Held by pointer so that it can be destroyed in the middle of the test; it stands after the
    // list of notes, which an owner released by its destruction still writes to.
    auto system = std::make_unique<platform::QtWindowSystem>(screens, center);
    const auto owner = [&](const char* name) {
        auto window = system->createWindow(platform::WindowDescription::make({"Shield"}, Rect(0, 0, 100, 100)));
        window->orderFront();
        return std::make_shared<WindowOwner>(std::move(window), seen, name);
    };

    // The owner is passed as a temporary and the test keeps no reference, so the window system
    // holds the last one and the note appears exactly when it lets go.
    system->releaseOnNextTurn(owner("first"));
    EXPECT_TRUE(seen.empty()) << "a caller still in its completion keeps the owner";
    EXPECT_TRUE(system->hasWaitingOwners());
    scheduler.runDueWork();
    EXPECT_EQ(seen, (std::vector<std::string> {"first with its widget"}));
    EXPECT_FALSE(system->hasWaitingOwners());

    // The program ends before the next turn: the owner goes first, its window still whole.
    system->releaseOnNextTurn(owner("second"));
    // The waiting owner must be released while the windows still have their widgets; released any
    // later, it would note that its widget is missing.
    system.reset();
    EXPECT_EQ(seen, (std::vector<std::string> {"first with its widget", "second with its widget"}));
    // The turn planned for the second owner may still be due here, and running it must neither
    // reach the destroyed window system nor release the owner again.
    scheduler.runDueWork();
    EXPECT_EQ(seen.size(), 2u) << "nothing is left to the timer of a window system that has gone";
}
