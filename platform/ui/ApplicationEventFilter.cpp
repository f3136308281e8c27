/*
 * Watches the events of the whole Qt application and passes mouse and key events to a handler in
 * the platform's own Event form. eventFilter gives each event to translate, which accepts those
 * addressed to a window and uses mouseEventType to name the mouse ones. Events without a
 * translation continue through Qt untouched, and the handler's answer decides about the rest.
 */
#include "platform/ui/ApplicationEventFilter.h"

#include "platform/input/InputInjectorKeyCodes.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/ScreenProvider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace platform {

namespace {

std::optional<EventType> mouseEventType(const QMouseEvent& event)
{
    // A press or release names its button in button(), but a move has none there, so the held
    // buttons() decide whether it is a drag. With both held, left wins.
    const bool left = event.button() == Qt::LeftButton || event.buttons() & Qt::LeftButton;
    const bool right = event.button() == Qt::RightButton || event.buttons() & Qt::RightButton;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return event.button() == Qt::LeftButton ? EventType::LeftMouseDown
            : event.button() == Qt::RightButton ? EventType::RightMouseDown
                                                : EventType::OtherMouseDown;
    case QEvent::MouseButtonRelease:
        return event.button() == Qt::LeftButton ? EventType::LeftMouseUp
            : event.button() == Qt::RightButton ? EventType::RightMouseUp
                                                : EventType::OtherMouseUp;
    case QEvent::MouseMove:
        return left ? EventType::LeftMouseDragged : right ? EventType::RightMouseDragged : EventType::MouseMoved;
    default: return std::nullopt;
    }
}

} // namespace

ApplicationEventFilter::ApplicationEventFilter(const QtWindowSystem& windows, Handler handler)
    : m_windows(windows), m_handler(std::move(handler))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ApplicationEventFilter::~ApplicationEventFilter()
{
    // The application object may already be gone at shutdown, and then there is nothing to remove
    // the filter from.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

// Each modifier is mapped on its own, so Shift with Control sets both flags. Modifiers not listed
// here, such as the keypad's, are dropped.
std::uint64_t ApplicationEventFilter::modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventModifierFlag::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= EventModifierFlag::Control;
    if (modifiers & Qt::AltModifier)
        flags |= EventModifierFlag::Alternate;
    if (modifiers & Qt::MetaModifier)
        flags |= EventModifierFlag::Command;
    return flags;
}

std::optional<Event> ApplicationEventFilter::translate(
    const QtWindowSystem& windows, const QObject& target, const QEvent& event)
{
    // An application filter sees the same input again as Qt passes it from the window to the
    // objects inside. Accepting windows alone reports it once, and makes the cast to QWindow below
    // valid.
    if (!target.isWindowType())
        return std::nullopt;
    Event translated;
    translated.window = windows.windowForQWindow(static_cast<const QWindow*>(&target));
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const std::optional<EventType> type = mouseEventType(mouse);
        if (!type)
            return std::nullopt;
        translated.type = *type;
        translated.modifierFlags = modifierFlagsFromQt(mouse.modifiers());
        // Qt sends the second press of a double click as MouseButtonDblClick: the presses count 1,
        // then 2, while moves and releases count 0. isMouseDown follows the type, so that has to
        // be set first.
        translated.clickCount = event.type() == QEvent::MouseButtonDblClick ? 2 : translated.isMouseDown() ? 1 : 0;
        // On X11 the event's time is the X server's, which the event tap's raw press carries too.
        translated.eventNumber = static_cast<std::int32_t>(mouse.timestamp());
        const QPointF global = mouse.globalPosition();
        Point location = windows.screens().displaySpace().screenPointFromGlobal(Point(global.x(), global.y()));
        // Makes the point relative to the window's frame: screen point (500, 400) in a frame with
        // its minimum at (300, 250) becomes (200, 150). If no window is known for the target, the
        // point stays in screen coordinates.
        if (translated.window)
            location =
                Point(location.x - translated.window->frame().minX(), location.y - translated.window->frame().minY());
        translated.locationInWindow = location;
        return translated;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        translated.type = event.type() == QEvent::KeyPress ? EventType::KeyDown : EventType::KeyUp;
        translated.modifierFlags = modifierFlagsFromQt(key.modifiers());
        // On X11 the native virtual key is the keysym. One without a key code gives 0, and the
        // typed text is still passed on in characters.
        translated.keyCode = keyCodeForKeysym(key.nativeVirtualKey()).value_or(0);
        translated.characters = key.text().toStdString();
        return translated;
    }
    default: return std::nullopt;
    }
}

bool ApplicationEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_handler || !watched)
        return false;
    const std::optional<Event> translated = translate(m_windows, *watched, *event);
    // Returning true stops Qt from delivering the event any further, so the handler consumes an
    // event by returning true.
    return translated && m_handler(*translated);
}

} // namespace platform
