#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

using platform::Rect;

namespace {

// Qt's offscreen desktop: one screen at the root's origin.
class QtWindowSystemTest : public ::testing::Test {
protected:
    double screenHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    platform::QtWindowSystem system {screens, center};
};

} // namespace

TEST_F(QtWindowSystemTest, ProviderGivesQtsScreenInScreenCoordinates)
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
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
    EXPECT_TRUE(widget->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("NoCap:"));

    window->setIgnoresMouseEvents(false);
    window->setLevel(0);
    window->setFrameOrigin(platform::Point(0, 0));
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widget->geometry().bottomLeft().y() + 1, static_cast<int>(screenHeight()));

    window->orderFront();
    EXPECT_TRUE(widget->isVisible());
    window->orderOut();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(system.windowForWidget(widget), window);
    EXPECT_EQ(system.windowForQWindow(widget->windowHandle()), window);
}

TEST_F(QtWindowSystemTest, EventsOfOurWindowsTranslateIntoWindowCoordinates)
{
    auto window = system.createWindow(platform::WindowDescription::make({}, Rect(100, 50, 200, 100)));
    QWindow* native = window->widget()->windowHandle();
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
    ASSERT_EQ(system.keyWindow(), b);
    std::vector<std::pair<std::string, const void*>> seen;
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
    RefusingObject object(window);
    QWidget* widget = window->widget();
    const QRect ours = widget->geometry();
    // The native window resized behind the widget's back, as a window manager does.
    widget->windowHandle()->setGeometry(QRect(ours.topLeft(), QSize(500, 400)));
    QCoreApplication::processEvents();
    EXPECT_EQ(object.proposals, (std::vector<platform::Size> {platform::Size(500, 400)}));
    EXPECT_EQ(window->frame(), Rect(100, 100, 200, 100));
    EXPECT_EQ(widget->geometry(), ours);

    object.refuse = false;
    widget->windowHandle()->setGeometry(QRect(ours.topLeft(), QSize(300, 150)));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->frame().size, platform::Size(300, 150));
    EXPECT_EQ(window->frame().maxY(), 200) << "the top edge stays";
}

namespace {

// The miniaturise notifications of the window system, each with what the window was at that moment.
class MiniaturizeRecorder {
public:
    MiniaturizeRecorder(platform::NotificationCenter& center, const platform::Window& child) : m_center(center)
    {
        for (const char* name : {platform::kWindowWillMiniaturizeNotification,
                 platform::kWindowDidMiniaturizeNotification, platform::kWindowDidDeminiaturizeNotification})
            m_tokens.push_back(center.addObserver(name, [this, name, &child](const platform::Notification& n) {
                const auto* window = static_cast<const platform::Window*>(n.object);
                std::string entry = std::string(name) + (window->isMiniaturized() ? " miniaturized" : " normal");
                entry += window->isVisible() ? " shown" : " out";
                entry += child.isVisible() ? " child-shown" : " child-out";
                seen.push_back(entry);
            }));
    }
    ~MiniaturizeRecorder()
    {
        for (const auto token : m_tokens)
            m_center.removeObserver(token);
    }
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
    EXPECT_NE(system.keyWindow(), window);
    EXPECT_TRUE(system.orderedWindows().empty());

    // Brought back by the desktop.
    widget->windowHandle()->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        recorder.take(), (std::vector<std::string> {"WindowDidDeminiaturizeNotification normal shown child-shown"}));
    EXPECT_TRUE(child->widget()->isVisible());
    EXPECT_EQ(system.orderedWindows(), (std::vector<std::shared_ptr<platform::Window>> {child, window}));

    // Miniaturised by the desktop, brought back by the application: once, out of the desktop's hold.
    widget->windowHandle()->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    recorder.take();
    window->deminiaturize();
    QCoreApplication::processEvents();
    EXPECT_EQ(
        recorder.take(), (std::vector<std::string> {"WindowDidDeminiaturizeNotification normal shown child-shown"}));
    EXPECT_FALSE(widget->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window->isMiniaturized());
}

TEST_F(QtWindowSystemTest, TheApplicationsMiniaturisingOrdersTheWindowAndItsChildrenOutAndBack)
{
    auto window = system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(100, 100, 300, 200)));
    auto child = system.createWindow(platform::WindowDescription::make({"Canvas"}, Rect(120, 120, 100, 100)));
    auto hiddenChild = system.createWindow(platform::WindowDescription::make({"Panel"}, Rect(0, 0, 50, 50)));
    window->orderFront();
    window->addChildWindow(*child);
    window->addChildWindow(*hiddenChild);
    child->orderFront();
    MiniaturizeRecorder recorder(center, *child);

    window->miniaturize();
    window->miniaturize();
    EXPECT_EQ(recorder.take(),
        (std::vector<std::string> {
            "WindowWillMiniaturizeNotification normal shown child-shown",
            "WindowDidMiniaturizeNotification miniaturized out child-out",
        }));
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
