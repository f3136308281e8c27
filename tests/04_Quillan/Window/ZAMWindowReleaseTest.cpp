// Windows whose last owner lets go while Qt delivers a press to them: from the application's event filter
// (as the program installs it), from the window's own event filter (ZAMWindow's, through the notification
// of a press or a release on its title strip) and from the handler of the widget the press reaches. Qt goes
// on with the delivery after the owner has let go, so the window's widget and its native window must outlive
// it, and nothing of the window is touched after it has gone.

#include "WindowKitTestSupport.h"

#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>

using platform::Rect;

namespace {

// A widget that hears presses: it counts them and runs the hook, then, when it is still there, looks at
// itself, as the application's widgets go on after calling out (the call may drop them).
class PressedWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onPress;
    int presses = 0;
    // Whether the widget was hidden when its hook had run.
    bool hiddenAfterHook = false;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
        const QPointer<PressedWidget> alive(this);
        if (const std::function<void()> hook = onPress)
            hook();
        if (alive)
            hiddenAfterHook = isHidden();
    }
};

// Where the last owner lets go.
enum class Road { ApplicationEventFilter, WindowEventFilter, WindowEventFilterOnRelease, WidgetHandler };

std::string roadName(Road road)
{
    switch (road) {
    case Road::ApplicationEventFilter: return "ApplicationEventFilter";
    case Road::WindowEventFilter: return "WindowEventFilter";
    case Road::WindowEventFilterOnRelease: return "WindowEventFilterOnRelease";
    case Road::WidgetHandler: return "WidgetHandler";
    }
    return "";
}

class WindowReleaseTest : public ::testing::TestWithParam<Road> {
protected:
    // A press (or release) of the left button at the point of the window's widget, sent to its native window as
    // Qt's event loop sends it: through the application's event filters, the native window's filters, then on to
    // the widget under the point.
    static void press(QWidget& top, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
    {
        const QPointF global = top.mapToGlobal(QPointF(at));
        QMouseEvent event(type, QPointF(at), QPointF(at), global, Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top.windowHandle(), &event);
    }
    // The next turn of the event loop, for what waits for it (deleteLater).
    static void nextTurn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The application's event filter as the program installs it, running `drop` on a press when the road is its.
    std::unique_ptr<platform::ApplicationEventFilter> filterDroppingOnPress(const std::function<void()>& drop)
    {
        const Road road = GetParam();
        return std::make_unique<platform::ApplicationEventFilter>(windows, [road, drop](const platform::Event& event) {
            if (road == Road::ApplicationEventFilter && event.type == platform::EventType::LeftMouseDown)
                drop();
            return false;
        });
    }

    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    platform::QtWindowSystem windows {screens, center};
    platform::ScopedWindowSystem installed {windows};
};

using ZAMWindowDroppedDuringAPress = WindowReleaseTest;
using OwnWidgetWindowDroppedDuringAPress = WindowReleaseTest;

} // namespace

// The application object's window: its content widget under the press, its title strip telling of a press and
// a release on it. Whichever road drops the ZAMWindow, the native window Qt delivers to stays whole until the
// event loop turns, hidden at once.
TEST_P(ZAMWindowDroppedDuringAPress, GoesOnceTheDeliveryIsOver)
{
    const Road road = GetParam();
    auto content = std::make_unique<PressedWidget>();
    PressedWidget& pressed = *content;
    auto owner = std::make_unique<ZAMWindow>(
        Rect(100, 100, 400, 300), ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask, 0, std::move(content));
    owner->window().orderFront();
    const QPointer<QWidget> top = owner->window().widget();
    const bool onTitleStrip = road == Road::WindowEventFilter || road == Road::WindowEventFilterOnRelease;
    QWidget* target = onTitleStrip ? static_cast<QWidget*>(owner->titleStrip()) : &pressed;
    const QPoint at = target->mapTo(top.data(), target->rect().center());

    int drops = 0;
    const auto drop = [&] {
        ++drops;
        owner.reset();
    };
    const auto filter = filterDroppingOnPress(drop);
    // ZAMWindow's own filter tells of a press and a release on the title strip.
    const auto downToken =
        center.addObserver(ZAMBorderlessWindowMouseDownOnTitlebarNotification, [&](const platform::Notification&) {
            if (road == Road::WindowEventFilter)
                drop();
        });
    const auto upToken =
        center.addObserver(ZAMBorderlessWindowMouseUpFromTitlebarNotification, [&](const platform::Notification&) {
            if (road == Road::WindowEventFilterOnRelease)
                drop();
        });
    if (road == Road::WidgetHandler)
        pressed.onPress = drop;

    press(*top, at);
    if (road == Road::WindowEventFilterOnRelease)
        press(*top, at, QEvent::MouseButtonRelease);
    center.removeObserver(downToken);
    center.removeObserver(upToken);
    EXPECT_EQ(drops, 1) << "the road dropped the window";
    ASSERT_TRUE(top) << "the window's widget outlives the delivery";
    EXPECT_TRUE(top->isHidden());
    EXPECT_EQ(platform::WindowSystem::shared().windows().size(), 0u) << "the window itself has gone";
    nextTurn();
    EXPECT_FALSE(top) << "the widget goes as the event loop turns";
}

INSTANTIATE_TEST_SUITE_P(Roads, ZAMWindowDroppedDuringAPress,
    ::testing::Values(
        Road::ApplicationEventFilter, Road::WindowEventFilter, Road::WindowEventFilterOnRelease, Road::WidgetHandler),
    [](const auto& info) { return roadName(info.param); });

// A window on a widget of its own whose hooks reach the object that owned it. Dropped from the application's
// event filter, the rest of the press reaches neither the widget nor its child (they would reach the freed
// owner); dropped from the widget's own handler, the handler ends on a widget still whole, hidden. Until they
// go, no later event reaches them either.
TEST_P(OwnWidgetWindowDroppedDuringAPress, HearsNoMoreOfIt)
{
    const Road road = GetParam();
    struct Owner {
        std::shared_ptr<platform::Window> window;
        int presses = 0;
    };
    auto owner = std::make_unique<Owner>();
    auto made = std::make_unique<PressedWidget>();
    PressedWidget& widget = *made;
    // The child covers the left half; a press there goes to it, one on the right half to the widget.
    auto* child = new PressedWidget(&widget); // owned by its parent
    child->setGeometry(0, 0, 100, 100);
    owner->window =
        windows.createWindowWithWidget(platform::WindowDescription::make({}, Rect(0, 0, 200, 100)), std::move(made));
    owner->window->orderFront();
    Owner* reached = owner.get();
    const auto countOnOwner = [reached] { ++reached->presses; };
    int drops = 0;
    const auto drop = [&] {
        ++drops;
        owner.reset();
    };
    const auto filter = filterDroppingOnPress(drop);
    const QPointer<QWidget> top = &widget;
    const QPointer<QWidget> childAlive = child;
    widget.onPress = road == Road::WidgetHandler ? std::function<void()>(drop) : countOnOwner;
    child->onPress = countOnOwner;

    press(widget, road == Road::WidgetHandler ? QPoint(150, 50) : QPoint(50, 50));
    EXPECT_EQ(drops, 1);
    ASSERT_TRUE(top);
    ASSERT_TRUE(childAlive);
    if (road == Road::WidgetHandler) {
        EXPECT_EQ(widget.presses, 1);
        EXPECT_TRUE(widget.hiddenAfterHook) << "the widget is hidden as its last owner lets go";
    } else {
        EXPECT_EQ(child->presses, 0) << "the press stops once the window has gone";
        EXPECT_EQ(widget.presses, 0);
    }
    QMouseEvent later(
        QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(child, &later);
    EXPECT_EQ(child->presses, 0) << "a later event does not reach it";
    nextTurn();
    EXPECT_FALSE(top);
    EXPECT_FALSE(childAlive);
}

INSTANTIATE_TEST_SUITE_P(Roads, OwnWidgetWindowDroppedDuringAPress,
    ::testing::Values(Road::ApplicationEventFilter, Road::WidgetHandler),
    [](const auto& info) { return roadName(info.param); });

// The program ends before the event loop turns again: the widgets waiting for it go with the window system,
// not after it.
TEST(WindowReleaseTeardownTest, WidgetsWaitingForTheEventLoopGoWithTheWindowSystem)
{
    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    auto windows = std::make_unique<platform::QtWindowSystem>(screens, center);
    auto window = windows->createWindow(platform::WindowDescription::make({}, Rect(0, 0, 200, 100)));
    window->orderFront();
    const QPointer<QWidget> widget = window->widget();
    {
        // Released from inside a delivery, as from a handler.
        platform::ApplicationEventFilter filter(*windows, [&](const platform::Event& event) {
            if (event.type == platform::EventType::LeftMouseDown)
                window.reset();
            return false;
        });
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->windowHandle(), &event);
    }
    ASSERT_FALSE(window);
    ASSERT_TRUE(widget) << "it waits for the event loop";
    windows.reset();
    EXPECT_FALSE(widget);
}
