// Windows whose last owner lets go while Qt delivers a press to them: from the application's event filter
// (as the program installs it), from the window's own event filter (ZAMWindow's, through the notification
// of a press or a release on its title strip) and from the handler of the widget the press reaches. Qt goes
// on with the delivery after the owner has let go, so the window's widget and its native window must outlive
// it, and nothing of the window is touched after it has gone. The child windows shown on a window (dialogs,
// menus) leave the screen with it, and nothing released outlives the window system.

#include "WindowKitTestSupport.h"

#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

// A press (or release) of the left button at the point of a top-level widget, sent to its native window as
// Qt's event loop sends it: through the application's event filters, the native window's filters, then on to
// the widget under the point.
void press(QWidget& top, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
{
    const QPointF global = top.mapToGlobal(QPointF(at));
    QMouseEvent event(type, QPointF(at), QPointF(at), global, Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top.windowHandle(), &event);
}

// The next turn of the event loop, for what waits for it (deleteLater).
void nextTurn()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Qt's window system on the offscreen screens, installed as the shared one.
struct InstalledQtWindows {
    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    platform::QtWindowSystem windows {screens, center};
    platform::ScopedWindowSystem installed {windows};
};

class WindowReleaseTest : public ::testing::TestWithParam<Road>, protected InstalledQtWindows {
protected:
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

namespace {

// The child windows shown on a window as the application shows them, on its widget or on a widget inside it
// (`inner`); each returns the top-level widgets it showed.
struct ChildWindows {
    const char* name;
    std::function<std::vector<QWidget*>(QWidget& top, QWidget& inner)> show;
};

// Each is owned by its parent, as the application leaves it.
const ChildWindows kChildWindows[] = {
    // The edit window's image panel: a file dialog modal to the window, which deletes itself when closed.
    {"FileDialogModalToTheWindow",
        [](QWidget& top, QWidget&) {
            auto* dialog = new QFileDialog(&top);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->open();
            return std::vector<QWidget*> {dialog};
        }},
    {"ApplicationModalDialogOfAWidgetInside",
        [](QWidget&, QWidget& inner) {
            auto* dialog = new QDialog(&inner);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
            return std::vector<QWidget*> {dialog};
        }},
    {"DialogOfADialog",
        [](QWidget& top, QWidget&) {
            auto* outer = new QDialog(&top);
            outer->show();
            auto* dialog = new QDialog(outer);
            dialog->show();
            return std::vector<QWidget*> {outer, dialog};
        }},
    {"MenuOfAWidgetInside",
        [](QWidget& top, QWidget& inner) {
            auto* menu = new QMenu(&inner);
            menu->addAction(QStringLiteral("Item"));
            menu->popup(top.mapToGlobal(QPoint(20, 20)));
            return std::vector<QWidget*> {menu};
        }},
};

// Where the last owner lets go: from the application's event filter, as Qt delivers a press to the child
// window shown last (a click in a dialog or a menu that ends what owned the window), or outside any delivery.
enum class ChildRoad { PressOnTheChildWindow, OutsideAnyDelivery };

class ChildWindowsOfAReleasedWindow : public ::testing::TestWithParam<std::tuple<std::size_t, ChildRoad>>,
                                      protected InstalledQtWindows {};

} // namespace

// Qt leaves a window's child windows shown when it hides the window: they leave the screen with it at once (and
// no modal dialog of it holds the application's input), outlive the delivery and go with it as the event loop
// turns.
TEST_P(ChildWindowsOfAReleasedWindow, LeaveTheScreenWithItAtOnce)
{
    const auto [kind, road] = GetParam();
    auto made = std::make_unique<QWidget>();
    QWidget& top = *made;
    auto* inner = new QWidget(&top); // owned by its parent
    inner->setGeometry(0, 0, 100, 100);
    std::shared_ptr<platform::Window> owner =
        windows.createWindowWithWidget(platform::WindowDescription::make({}, Rect(0, 0, 400, 300)), std::move(made));
    owner->orderFront();
    const QPointer<QWidget> topAlive = &top;
    const std::vector<QWidget*> shown = kChildWindows[kind].show(top, *inner);
    std::vector<QPointer<QWidget>> children(shown.begin(), shown.end());
    for (QWidget* child : shown)
        ASSERT_TRUE(child->isVisible() && child->windowHandle()->isVisible()) << "shown before";

    if (road == ChildRoad::PressOnTheChildWindow) {
        int drops = 0;
        platform::ApplicationEventFilter filter(windows, [&](const platform::Event& event) {
            if (event.type == platform::EventType::LeftMouseDown) {
                ++drops;
                owner.reset();
            }
            return false;
        });
        QWidget& pressed = *shown.back();
        press(pressed, pressed.rect().center());
        EXPECT_EQ(drops, 1) << "the press dropped the window";
    } else {
        owner.reset();
    }
    ASSERT_TRUE(topAlive) << "the window's widget waits for the event loop";
    EXPECT_TRUE(topAlive->isHidden());
    for (const QPointer<QWidget>& child : children) {
        ASSERT_TRUE(child) << "a child window outlives the delivery";
        EXPECT_FALSE(child->isVisible()) << child->metaObject()->className() << " left the screen with the window";
        EXPECT_FALSE(child->windowHandle()->isVisible()) << child->metaObject()->className() << "'s native window";
    }
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "no dialog of the window holds the application's input";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu of the window holds the pointer";
    nextTurn();
    EXPECT_FALSE(topAlive);
    for (const QPointer<QWidget>& child : children)
        EXPECT_FALSE(child) << "a child window goes with the window as the event loop turns";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChildWindowsOfAReleasedWindow,
    ::testing::Combine(::testing::Range(std::size_t {0}, std::size(kChildWindows)),
        ::testing::Values(ChildRoad::PressOnTheChildWindow, ChildRoad::OutsideAnyDelivery)),
    [](const auto& info) {
        return std::string(kChildWindows[std::get<0>(info.param)].name) +
            (std::get<1>(info.param) == ChildRoad::PressOnTheChildWindow ? "_PressOnIt" : "_OutsideAnyDelivery");
    });

namespace {

// A widget that runs a hook as it is deleted, as an application's widget lets go of what it holds.
class LettingGoWidget : public QWidget {
public:
    std::function<void()> onDelete;
    ~LettingGoWidget() override
    {
        if (onDelete)
            onDelete();
    }
};

// How the widget of a released window, deleted as the window system goes, lets go of another window: it drops
// the other window's last owner (released while the window system deletes the widgets), or hands the owner over
// to wait for the next turn (released as the window system's last waiting owners go, after the widgets).
enum class LetGo { DropsTheOwner, HandsTheOwnerOverToWait };

class WindowLetGoDuringTheTeardown : public ::testing::TestWithParam<LetGo> {};

} // namespace

// The program ends before the event loop turns again, and deleting a waiting widget lets go of another window:
// that window's widget goes with the window system too, never left behind for an event loop that no longer turns.
TEST_P(WindowLetGoDuringTheTeardown, GoesWithTheWindowSystem)
{
    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    auto windows = std::make_unique<platform::QtWindowSystem>(screens, center);
    platform::QtWindowSystem& system = *windows;
    std::shared_ptr<platform::Window> other =
        windows->createWindow(platform::WindowDescription::make({}, Rect(0, 0, 200, 100)));
    other->orderFront();
    const QPointer<QWidget> otherWidget = other->widget();
    auto made = std::make_unique<LettingGoWidget>();
    made->onDelete = [&, letGo = GetParam()] {
        if (letGo == LetGo::DropsTheOwner)
            other.reset();
        else
            system.releaseOnNextTurn(std::move(other));
    };
    auto window =
        windows->createWindowWithWidget(platform::WindowDescription::make({}, Rect(300, 0, 200, 100)), std::move(made));
    window->orderFront();
    const QPointer<QWidget> widget = window->widget();
    window.reset();
    ASSERT_TRUE(widget) << "it waits for the event loop";

    windows.reset();
    EXPECT_FALSE(widget);
    EXPECT_FALSE(other) << "the widget let go of the other window";
    EXPECT_FALSE(otherWidget) << "the other window's widget goes with the window system";
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowLetGoDuringTheTeardown,
    ::testing::Values(LetGo::DropsTheOwner, LetGo::HandsTheOwnerOverToWait),
    [](const auto& info) { return info.param == LetGo::DropsTheOwner ? "DropsTheOwner" : "HandsTheOwnerOverToWait"; });
