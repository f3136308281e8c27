// The virtual mouse: identity, events, tracking, the target search and the delivery of the pen
// operations.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/ZAMCursorWindow.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/WindowSystem.h"

#include <cmath>
#include <cstdint>

using platform::Point;
using Operation = ZAMVirtualHIDMouseObserving::Operation;

ZAMVirtualHIDMouse::ZAMVirtualHIDMouse(std::uint64_t identifier)
    : m_identifier(identifier), m_cursorWindow(std::make_unique<ZAMCursorWindow>())
{
    const platform::Color black = platform::Color::colorWithColorType(0);
    m_penClass = "ZAMBezierPath";
    m_penSize = 2.0;
    m_penColor = black;
    m_defaultDiagramPenClass = "ZAMLinePath";
    m_defaultDiagramPenSize = 10.0;
    m_defaultDiagramPenColor = black;
    m_defaultPenSize = 2.0;
    m_defaultPenColor = black;
    m_defaultHighlightPenSize = 20.0;
    m_defaultHighlightPenColor = platform::Color::colorWithColorType(4).colorWithAlphaComponent(0.5);
    m_defaultEraserSize = 35.0;
    // The saved previous tool starts equal to the fresh pen, so there is a usable tool to go back
    // to before any was saved.
    m_prevPenClass = "ZAMBezierPath";
    m_prevPenColor = black;
    m_prevPenWidth = 2.0;
    m_prevPenEraserWidth = 35.0;
    cursorSetHiddenUntilMouseMoves();
}

ZAMVirtualHIDMouse::~ZAMVirtualHIDMouse()
{
    hideToolTip();
    // The application keeps a plain pointer to the last user; it must not outlive this mouse.
    if (QuillanApplicationClass::lastOperationUser() == this)
        QuillanApplicationClass::setLastOperationUser(nullptr);
}

void ZAMVirtualHIDMouse::setDeviceType(int deviceType)
{
    m_deviceType = deviceType;
    // After shouldRemove() there is no cursor window any more.
    if (m_cursorWindow)
        m_cursorWindow->setIsTouch(deviceType == kDeviceTypeTouch);
}

std::vector<ZAMVirtualHIDMouse*> ZAMVirtualHIDMouse::siblingMice() const
{
    return m_ownerController ? m_ownerController->siblingPens(*this) : std::vector<ZAMVirtualHIDMouse*>();
}

std::vector<ZAMVirtualHIDMouseInterface*> ZAMVirtualHIDMouse::siblingPens() const
{
    const auto mice = siblingMice();
    // A vector of derived pointers does not convert to one of base pointers, so each element is
    // converted into a new vector.
    return std::vector<ZAMVirtualHIDMouseInterface*>(mice.begin(), mice.end());
}

bool ZAMVirtualHIDMouse::shouldRemove()
{
    m_cursorWindow.reset();
    return true;
}

double ZAMVirtualHIDMouse::now()
{
    // Only the difference of two results means anything, as a steady clock has an arbitrary
    // starting point.
    const auto since = platform::TimerScheduler::main().clock().steadyNow().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

// --- Events --------------------------------------------------------------------------------------

void ZAMVirtualHIDMouse::leftDown(Point location, std::uint64_t modifier)
{
    // A press within the hold time sends the pending release first, so the old target hears of the
    // release before any new press.
    if (m_delayedLeftUpInfo)
        delayedLeftUp();
    // A press refused here leaves the bit unset, so its drags later count as moves and its release
    // is dropped.
    if ((m_buttonState & 1) || m_menuOpen)
        return;
    m_buttonState |= 1;

    const double t = now();
    const double dx = std::trunc(location.x - m_clickLocation.x);
    const double dy = std::trunc(location.y - m_clickLocation.y);
    // Each press is compared with the one before it, not with the first of the series. Presses at
    // x = 100, 108 and 116, 0.3 s apart on one height, count 1, 2, 3, although the last is 16 away
    // from the first.
    if (t - m_clickTime < 0.5 && std::fabs(dx) < 10 && std::fabs(dy) < 10)
        ++m_clickCount;
    else
        m_clickCount = 1;
    m_clickTime = t;
    m_clickLocation = location;

    const Point screenLocation = updateCursorLocation(location);
    // The target under a finger counts as new: it hears of the change and sets the cursor.
    if (m_deviceType == kDeviceTypeTouch)
        m_rolloverTarget = nullptr;
    updateCursorShapeAndTooltip(screenLocation, false);
    sendEvent(screenLocation, Operation::PenLeftDown, modifier);
    // Shown only after the press was delivered; leftUp() hides it again when the finger lifts.
    if (m_deviceType == kDeviceTypeTouch)
        cursorUnhide();
}

void ZAMVirtualHIDMouse::leftUp(Point location, std::uint64_t modifier)
{
    // This happens even if the call itself is then dropped because the button is not down.
    if (m_delayedLeftUpInfo)
        delayedLeftUp();
    if (!(m_buttonState & 1))
        return;
    m_buttonState &= ~1;
    if (m_deviceType == kDeviceTypeTouch)
        cursorHide();
    const Point screenLocation = updateCursorLocation(location);
    // Without a tracking target nothing will be delivered.
    m_delayedLeftUpInfo = DelayedLeftUp {trackingTarget(), screenLocation, modifier};
    // The receiver was fixed above, at the moment of release: tracking that starts or ends during
    // the delay does not redirect it.
    if (m_sendEventImmediately) {
        delayedLeftUp();
        return;
    }
    m_delayedLeftUpTimer =
        platform::TimerScheduler::main().scheduledTimer(kDelayedLeftUpInterval, false, [this] { delayedLeftUp(); });
}

void ZAMVirtualHIDMouse::delayedLeftUp()
{
    if (!m_delayedLeftUpInfo)
        return;
    // The record is emptied before anything is called. If the delivery leads back into this class,
    // the nested call finds nothing pending and the release is not sent twice.
    const DelayedLeftUp info = *std::exchange(m_delayedLeftUpInfo, std::nullopt);
    // When another event got here before the timer, the timer must be cancelled, or it could fire
    // into the hold of a later release.
    if (m_delayedLeftUpTimer) {
        m_delayedLeftUpTimer->invalidate();
        m_delayedLeftUpTimer.reset();
    }
    if (ZAMVirtualHIDMouseObserving* target = info.target.get())
        sendEventTo(target, info.location, Operation::PenLeftUp,
            info.modifier | (m_inRightClick ? ZAMPenModifierRightClick : 0));
}

void ZAMVirtualHIDMouse::rightDown(Point location, std::uint64_t modifier)
{
    // Unlike in leftDown(), this test comes before the flush: a refused right press leaves a held
    // left release to its timer.
    if ((m_buttonState & 2) || m_menuOpen)
        return;
    m_buttonState |= 2;
    // A right press during the hold turns the pending left release into part of a right click: it
    // goes out with ZAMPenModifierRightClick, then the right press follows. The flag is cleared at
    // once so that later releases do not carry it.
    if (m_delayedLeftUpInfo) {
        m_inRightClick = true;
        delayedLeftUp();
        m_inRightClick = false;
    }
    sendEvent(updateCursorLocation(location), Operation::PenRightDown, modifier);
}

void ZAMVirtualHIDMouse::rightUp(Point location, std::uint64_t modifier)
{
    if (!(m_buttonState & 2))
        return;
    // The left button has the value 1 and the right one 2: with both down the state is 3, and
    // letting go of the right one leaves 1.
    m_buttonState &= ~2;
    sendEvent(updateCursorLocation(location), Operation::PenRightUp, modifier);
}

void ZAMVirtualHIDMouse::move(Point location, std::uint64_t modifier)
{
    // Movement in the first 0.2 s after hiding does not bring the cursor back: a move after 0.1 s
    // leaves it hidden, one after 0.3 s shows it. In pen mode 0 with camera annotation it stays
    // hidden however long ago that was.
    if (m_cursorIsHiddenUntilMouseMoved && now() - m_timeOfCursorHidden > 0.2 &&
        !(QuillanApplicationClass::penMode() == 0 && QuillanApplicationClass::isCameraAnnotationMode()))
        cursorUnhide();
    const Point screenLocation = updateCursorLocation(location);
    // A tracking target takes the move alone; cursor shape, tool tip and rollover are left as they
    // are.
    if (ZAMVirtualHIDMouseObserving* target = trackingTarget()) {
        deliver(*target, screenLocation, Operation::PenMove, modifier);
        return;
    }
    // A foreign drag or an open menu freezes shape and tool tip, yet the present rollover target
    // below still hears of the movement.
    if (!(modifier & ZAMPenModifierForeignDrag) && !m_menuOpen)
        updateCursorShapeAndTooltip(screenLocation, true);
    if (ZAMVirtualHIDMouseObserving* rollover = m_rolloverTarget.get();
        rollover && rollover->respondsTo(Operation::PenRollover))
        rollover->penRollover(*this, screenLocation);
}

void ZAMVirtualHIDMouse::leftDrag(Point location, std::uint64_t modifier)
{
    // Without an accepted press this is mere hovering, so it takes the path of a move.
    if (!(m_buttonState & 1)) {
        move(location, modifier);
        return;
    }
    // Here the cursor returns at once, without the waiting time and mode test of move().
    if (m_cursorIsHiddenUntilMouseMoved)
        cursorUnhide();
    const Point screenLocation = updateCursorLocation(location);
    // Drags are not sent to whatever lies under the location: a view that wants them has to start
    // tracking, usually on the press.
    if (ZAMVirtualHIDMouseObserving* target = trackingTarget())
        deliver(*target, screenLocation, Operation::PenLeftDrag, modifier);
}

void ZAMVirtualHIDMouse::rightDrag(Point location, std::uint64_t modifier)
{
    if (!(m_buttonState & 2)) {
        move(location, modifier);
        return;
    }
    const Point screenLocation = updateCursorLocation(location);
    if (ZAMVirtualHIDMouseObserving* target = trackingTarget())
        deliver(*target, screenLocation, Operation::PenRightDrag, modifier);
}

// --- Tracking ------------------------------------------------------------------------------------

void ZAMVirtualHIDMouse::startTracking(ZAMVirtualHIDMouseObserving* view)
{
    // A tracking target that has gone took its depth with it.
    if (!m_trackingTarget.get())
        m_trackingCount = 0;
    // Later calls only deepen the nesting and their view is ignored, so each start needs its own
    // endTracking().
    if (++m_trackingCount == 1)
        m_trackingTarget = view;
}

void ZAMVirtualHIDMouse::endTracking()
{
    if (!m_trackingTarget.get()) {
        m_trackingCount = 0;
        m_trackingTarget = nullptr;
        return;
    }
    // For example start(A), start(B), end leaves depth 1 with A still tracking; the second end
    // releases A. A surplus end does not take the depth below 0.
    if (m_trackingCount > 0 && --m_trackingCount == 0)
        m_trackingTarget = nullptr;
}

// --- Target search and delivery ------------------------------------------------------------------

ZAMVirtualHIDMouseObserving* ZAMVirtualHIDMouse::targetOfLocation(Point location, ZAMVirtualHIDMouse& pen)
{
    if (!platform::WindowSystem::shared().isActive() && QuillanApplicationClass::currentZAMMode() == 2)
        return nullptr;
    for (const auto& window : QuillanApplicationClass::createOrderedWindows(true)) {
        // An invisible window is still searched if it has a parent window.
        if (!window->isVisible() && !window->parentWindow())
            continue;
        // Camera windows are taken up to 5 points outside their frame, others up to 1.
        const double margin = window->isKindOfClass(kZAMResizableWindowClass) ? 5.0 : 1.0;
        // The negative inset enlarges the frame: one reaching from x = 0 to 100 is searched from
        // -5 to 105 for a camera window, and from -1 to 101 for others.
        if (!window->frame().insetBy(-margin, -margin).containsPoint(location))
            continue;
        // Views come before the object that stands for the window. If both decline, the search
        // goes on to the window behind.
        if (ZAMVirtualHIDMouseObserving* view = targetView(window->frameView(), location, pen))
            return view;
        auto* self = dynamic_cast<ZAMVirtualHIDMouseObserving*>(window->representedObject());
        if (self && self->hitTestLocation(pen, location))
            return self;
    }
    return nullptr;
}

ZAMVirtualHIDMouseObserving* ZAMVirtualHIDMouse::targetView(
    platform::PenAwareNode& view, Point location, ZAMVirtualHIDMouse& pen)
{
    // Hidden views are searched as well: each pen-aware view decides in its own hit test.
    const auto subviews = view.subviews();
    // Later subviews lie in front, hence the reverse order. Children are asked before the view
    // itself, and a view that is not pen-aware still has its subviews searched.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (ZAMVirtualHIDMouseObserving* found = targetView(**it, location, pen))
            return found;
    auto* self = dynamic_cast<ZAMVirtualHIDMouseObserving*>(&view);
    return self && self->hitTestLocation(pen, location) ? self : nullptr;
}

void ZAMVirtualHIDMouse::sendEvent(Point location, Operation action, std::uint64_t modifier)
{
    // Cleared first, so that only a call of invalidTracking() made during this very delivery
    // counts.
    m_invalidTracking = false;
    if (ZAMVirtualHIDMouseObserving* target = trackingTarget()) {
        sendEventTo(target, location, action, modifier);
        // A target that called invalidTracking() while handling the event gives it up: the same
        // event is sent once more, to the target now found under the location. If none is found,
        // it ends there.
        if (!m_invalidTracking)
            return;
    }
    if (ZAMVirtualHIDMouseObserving* target = targetOfLocation(location))
        sendEventTo(target, location, action, modifier);
}

void ZAMVirtualHIDMouse::sendEventTo(
    ZAMVirtualHIDMouseObserving* target, Point location, Operation action, std::uint64_t modifier)
{
    // The tool tip goes even when the target is missing or does not take the operation.
    hideToolTip();
    if (!target || !target->respondsTo(action))
        return;
    // The target stays reachable only weakly: it may go during the delivery.
    const ZAMWeakObserver weakTarget(target);
    // Filled in place: GCC takes the value copied out of an initializer list for one read uninitialised.
    platform::Value::Dictionary userInfo;
    // The target travels as a plain address in an integer, which does not keep it alive;
    // penTargetOfNotification() turns it back.
    userInfo.emplace(PenTarget, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(target)));
    // For a press the order is activation, notification, delivery. Activation and the
    // notification's observers run other code that may destroy the target, hence the second look
    // at the weak reference before it is used.
    if (action == Operation::PenLeftDown) {
        QuillanApplicationClass::activateWithContentClick(dynamic_cast<platform::PenAwareNode*>(target));
        platform::NotificationCenter::defaultCenter().postNotificationName(
            ZAMVirtualHIDMouseWillPenLeftDownNotification, this, userInfo);
        if (!weakTarget.get())
            return;
    }
    deliver(*target, location, action, modifier);
    if (action == Operation::PenLeftUp)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            ZAMVirtualHIDMouseDidPenLeftUpNotification, this, userInfo);
}

void ZAMVirtualHIDMouse::deliver(
    ZAMVirtualHIDMouseObserving& target, Point location, Operation action, std::uint64_t modifier)
{
    // sendEventTo() has already asked this, but moves and drags come here directly, without hiding
    // the tool tip or posting notifications.
    if (!target.respondsTo(action))
        return;
    switch (action) {
    case Operation::PenLeftDown: target.penLeftDown(*this, location, modifier); break;
    case Operation::PenLeftUp: target.penLeftUp(*this, location, modifier); break;
    case Operation::PenRightDown: target.penRightDown(*this, location, modifier); break;
    case Operation::PenRightUp: target.penRightUp(*this, location, modifier); break;
    case Operation::PenMove: target.penMove(*this, location, modifier); break;
    case Operation::PenLeftDrag: target.penLeftDrag(*this, location, modifier); break;
    case Operation::PenRightDrag: target.penRightDrag(*this, location, modifier); break;
    // Rollover does not pass through here; move() calls it directly, as it takes no modifier.
    default: break;
    }
}

std::optional<platform::ScreenInfo> ZAMVirtualHIDMouse::screenWithPoint(Point point)
{
    const auto screens = platform::ScreenProvider::shared().screens();
    for (const auto& screen : screens)
        if (screen.frame.containsPoint(point))
            return screen;
    return firstScreen();
}

Point ZAMVirtualHIDMouse::convertQuartzPoint(Point point)
{
    return CGScreenPointToNSScreenPoint(point);
}

ZAMVirtualHIDMouseObserving* ZAMVirtualHIDMouse::penTargetOfNotification(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(PenTarget);
    if (found == notification.userInfo.end())
        return nullptr;
    // The type must be the same as in the cast of sendEventTo(): with several base classes, the
    // address of an object seen as another base may differ.
    return reinterpret_cast<ZAMVirtualHIDMouseObserving*>(static_cast<std::intptr_t>(found->second.integerValue()));
}

std::shared_ptr<platform::Window> ZAMVirtualHIDMouse::windowOfTarget(ZAMVirtualHIDMouseObserving* target)
{
    // The cast goes across from the observer interface to the node class, so it works only for
    // targets that are both. A null target fails both casts and gives no window.
    if (auto* view = dynamic_cast<platform::PenAwareNode*>(target)) {
        platform::Window* window = view->window();
        // A view that is in no window gives null as well.
        return window ? window->shared_from_this() : nullptr;
    }
    if (auto* window = dynamic_cast<platform::WindowRepresentedObject*>(target))
        return window->representedWindow();
    return nullptr;
}
