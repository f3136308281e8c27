#include "04_Quillan/CursorController/SystemCursorController.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/foundation/TimerScheduler.h"

#include <algorithm>
#include <cmath>

using Observing = SystemCursorControllerObserving;

SystemCursorController::SystemCursorController(platform::MouseEventTapMaker tapMaker) : m_tapMaker(std::move(tapMaker))
{
}

SystemCursorController::~SystemCursorController()
{
    stopCusrorChase();
}

void SystemCursorController::addObserver(SystemCursorControllerObserving* observer)
{
    const bool registered = std::any_of(
        m_observers.begin(), m_observers.end(), [observer](const auto& item) { return item.observer() == observer; });
    if (!registered) {
        SystemCursorControllerObserverItem item;
        item.setObserver(observer);
        item.setEventMask(kEventMask);
        m_observers.push_back(item);
    }
    if (!m_observers.empty())
        startCusrorChase();
}

void SystemCursorController::removeObserver(SystemCursorControllerObserving* observer)
{
    std::erase_if(m_observers, [observer](const auto& item) { return item.observer() == observer; });
    if (m_observers.empty())
        stopCusrorChase();
}

void SystemCursorController::startCusrorChase()
{
    if (m_mouseTapTargetRunLoop)
        return;
    {
        // A new tap starts with nothing on its way.
        std::lock_guard lock(m_lock);
        m_handleTapEvent = false;
        m_isRejected = false;
    }
    ++m_chaseGeneration;
    m_mouseTapTargetRunLoop = std::make_unique<platform::RunLoopThread>("SystemCursorController tap");
    m_mouseTapTargetRunLoop->start();
    m_mouseTapTargetRunLoop->postAndWait([this] { startCusrorChaseThread(); });
}

void SystemCursorController::startCusrorChaseThread()
{
    attachEventTap();
}

void SystemCursorController::attachEventTap()
{
    if (m_tapMaker)
        m_mouseTap = m_tapMaker([this](const platform::MouseTapEvent& event) { mouseTapProxyTypeEvent(event); });
}

void SystemCursorController::stopCusrorChase()
{
    if (!m_mouseTapTargetRunLoop)
        return;
    ++m_chaseGeneration;
    m_mouseTapTargetRunLoop->postAndWait([this] { m_mouseTap.reset(); });
    m_mouseTapTargetRunLoop->stop();
    m_mouseTapTargetRunLoop.reset();
}

void SystemCursorController::mouseTapProxyTypeEvent(const platform::MouseTapEvent& event)
{
    const std::uint32_t type = event.type;
    // The tap gives the X root window's coordinates; global display coordinates start at the main display.
    const auto geometry = currentHIDDisplayGeometry();
    const platform::Point location(
        event.location.x - geometry->desktopOriginX, event.location.y - geometry->desktopOriginY);
    {
        std::lock_guard lock(m_lock);
        // 1. A move or drag while one of its type is on its way is held back; only the newest is kept.
        if (m_handleTapEvent && m_handleEventType == type && type >= 5 && type <= 7) {
            m_isRejected = true;
            m_rejectedEventType = type;
            m_rejectedEventLocation = location;
            m_rejectedEventFlags = event.flags;
            return;
        }
        m_handleTapEvent = true;
        m_handleEventType = type;
        m_isRejected = false;
    }
    std::uint64_t flags = event.flags;
    const std::int32_t number = event.number;
    // X gives no number to a button whose press the tap did not see: such a release or drag pairs with no press.
    const auto pressed = [number](const std::atomic<std::int32_t>& press) { return number != 0 && number == press; };
    SystemEventData::Action action = nullptr;
    switch (type) {
    case 1:
    case 3: {
        std::lock_guard lock(m_lock);
        PressPairing& pairing = type == 1 ? m_leftPairing : m_rightPairing;
        pairing.tap = number;
        pairing.tapLocation = location;
        pairing.tapPaired = false;
        pairPresses(pairing, type == 1 ? m_leftMouseDownEventNumber : m_rightMouseDownEventNumber);
        return;
    }
    case 2:
        if (!pressed(m_leftMouseDownEventNumber)) {
            m_dropLeftMouseUpEventNumber = number;
            return;
        }
        action = &Observing::systemCursorLeftUp;
        break;
    case 4:
        if (!pressed(m_rightMouseDownEventNumber)) {
            m_dropRightMouseUpEventNumber = number;
            return;
        }
        action = &Observing::systemCursorRightUp;
        break;
    case 5: action = &Observing::systemCursorMove; break;
    case 6:
    case 7:
        if (pressed(m_leftMouseDownEventNumber) || pressed(m_rightMouseDownEventNumber)) {
            action = type == 6 ? &Observing::systemCursorLeftDrag : &Observing::systemCursorRightDrag;
        } else {
            action = &Observing::systemCursorMove;
            flags |= ZAMPenModifierForeignDrag;
        }
        break;
    default: return;
    }
    performEventOnMainThreadLocationModifierAction(location, flags, action, event.time);
}

void SystemCursorController::pairPresses(PressPairing& pairing, std::atomic<std::int32_t>& pressNumber)
{
    if (pairing.application == 0 || pairing.tap == 0 || pairing.applicationPaired || pairing.tapPaired)
        return;
    // X times are milliseconds that wrap.
    const auto since = [](std::int32_t later, std::int32_t earlier) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
    };
    const bool same = pairing.tap == pairing.application;
    const bool held = since(pairing.application, pairing.tap) > 0 &&
        since(pairing.application, pairing.tap) <= kHeldPressAllowance &&
        (pairing.previousApplication == 0 || since(pairing.tap, pairing.previousApplication) > 0) &&
        std::hypot(pairing.tapLocation.x - pairing.applicationLocation.x,
            pairing.tapLocation.y - pairing.applicationLocation.y) <= kHeldPressDistance;
    if (!same && !held)
        return;
    pairing.applicationPaired = true;
    pairing.tapPaired = true;
    pressNumber = pairing.tap;
}

namespace {

// Whether a button-less move at the X server time was made before the press of that time. X times are milliseconds
// that wrap, and 0 means unknown. A move in the press's own millisecond came before it: after a press the pointer
// drags until the release.
bool precedes(std::int32_t time, std::int32_t pressTime)
{
    return time != 0 && pressTime != 0 &&
        static_cast<std::int32_t>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(pressTime)) <= 0;
}

} // namespace

void SystemCursorController::performEventOnMainThreadLocationModifierAction(
    platform::Point location, std::uint64_t modifier, SystemEventData::Action action, std::int32_t time)
{
    // A move reaches the main thread by another way than the application's own presses, so it can arrive after a
    // press that followed it: a move made before the latest press (by X server time, or seen by the tap before the
    // application handed the press in) is stale there and goes.
    const bool move = action == &Observing::systemCursorMove;
    platform::postToMainThread(
        [this, alive = std::weak_ptr(m_alive), generation = m_chaseGeneration.load(),
            data = SystemEventData(location, modifier, action), move, time, left = m_leftMouseDownEventNumber.load(),
            right = m_rightMouseDownEventNumber.load()] {
            if (!alive.lock() || generation != m_chaseGeneration)
                return;
            if ((move &&
                    (left != m_leftMouseDownEventNumber || right != m_rightMouseDownEventNumber ||
                        precedes(time, m_leftMouseDownEventNumber) || precedes(time, m_rightMouseDownEventNumber))) ||
                !takesTapEvent(data.action(), left, right))
                tapEventHandled();
            else
                handleEvent(data);
        });
}

bool SystemCursorController::takesTapEvent(
    SystemEventData::Action action, std::int32_t leftPressThen, std::int32_t rightPressThen)
{
    const bool left = action == &Observing::systemCursorLeftDrag || action == &Observing::systemCursorLeftUp;
    const bool right = action == &Observing::systemCursorRightDrag || action == &Observing::systemCursorRightUp;
    if (!left && !right)
        return true;
    DragSource& source = left ? m_leftDragSource : m_rightDragSource;
    // A drag or release paired with a press that a newer one has followed meanwhile would act on the newer one; the
    // newer press ended the older one already (endHeldPress).
    if ((left ? leftPressThen : rightPressThen) != (left ? m_leftMouseDownEventNumber : m_rightMouseDownEventNumber))
        return false;
    if (action == &Observing::systemCursorLeftUp || action == &Observing::systemCursorRightUp) {
        // The release goes otherwise, unless the application brought it: a button never stays down because the
        // application missed its release.
        return std::exchange(source, DragSource::None) != DragSource::ReleasedByApplication;
    }
    // The application steers, or it already released the press.
    if (source == DragSource::Application || source == DragSource::ReleasedByApplication)
        return false;
    if (source == DragSource::Pressed)
        source = DragSource::Tap;
    return true;
}

void SystemCursorController::handleEvent(const SystemEventData& data)
{
    notifyObservers(data);
    tapEventHandled();
}

void SystemCursorController::endHeldPress(bool left)
{
    DragSource& source = left ? m_leftDragSource : m_rightDragSource;
    if (source == DragSource::None || source == DragSource::ReleasedByApplication)
        return;
    // A button is pressed again only after its release: the observers' press of it was released before this one,
    // and its release, still on its way from the tap or lost to it, would otherwise end the newer press.
    source = DragSource::None;
    const HeldPress& held = left ? m_leftHeld : m_rightHeld;
    notifyObservers(SystemEventData(
        held.location, held.modifier, left ? &Observing::systemCursorLeftUp : &Observing::systemCursorRightUp));
}

void SystemCursorController::notifyObservers(const SystemEventData& data)
{
    const SystemEventData::Action action = data.action();
    if (action == &Observing::systemCursorLeftDown || action == &Observing::systemCursorLeftDrag)
        m_leftHeld = HeldPress {data.location(), data.modifierFlag()};
    else if (action == &Observing::systemCursorRightDown || action == &Observing::systemCursorRightDrag)
        m_rightHeld = HeldPress {data.location(), data.modifierFlag()};
    // Observers may go while others are told: only those still registered are called.
    const std::vector<SystemCursorControllerObserverItem> items = m_observers;
    for (const SystemCursorControllerObserverItem& item : items) {
        Observing* observer = item.observer();
        const bool registered = std::any_of(m_observers.begin(), m_observers.end(),
            [observer](const auto& held) { return held.observer() == observer; });
        if (registered && observer)
            (observer->*data.action())(data.location(), data.modifierFlag());
    }
}

void SystemCursorController::tapEventHandled()
{
    std::lock_guard lock(m_lock);
    m_handleTapEvent = false;
    if (m_isRejected)
        platform::TimerScheduler::main().performAfterDelay(kRejectedEventDelay, [this, alive = std::weak_ptr(m_alive)] {
            if (alive.lock())
                handleRejectEvent();
        });
}

void SystemCursorController::handleRejectEvent()
{
    platform::Point location;
    std::uint64_t flags = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_isRejected || m_rejectedEventType != 5)
            return;
        m_handleTapEvent = true;
        m_handleEventType = 5;
        m_isRejected = false;
        location = m_rejectedEventLocation;
        flags = m_rejectedEventFlags;
    }
    performEventOnMainThreadLocationModifierAction(location, flags, &Observing::systemCursorMove);
}

void SystemCursorController::handleMouseDownEvent(const platform::Event& event)
{
    const platform::Point location = CGScreenPointFromNSScreenPoint(event.locationInScreen());
    const std::uint64_t flags = event.modifierFlags;
    const bool left = event.type == platform::EventType::LeftMouseDown;
    if (!left && event.type != platform::EventType::RightMouseDown)
        return;
    endHeldPress(left);
    std::atomic<std::int32_t>& pressNumber = left ? m_leftMouseDownEventNumber : m_rightMouseDownEventNumber;
    {
        std::lock_guard lock(m_lock);
        // A move held back before this press is older than it.
        m_isRejected = false;
        pressNumber = event.eventNumber;
        PressPairing& pairing = left ? m_leftPairing : m_rightPairing;
        pairing.previousApplication = pairing.application;
        pairing.application = event.eventNumber;
        pairing.applicationLocation = location;
        pairing.applicationPaired = false;
        pairPresses(pairing, pressNumber);
    }
    (left ? m_leftDragSource : m_rightDragSource) = DragSource::Pressed;
    handleEvent(
        SystemEventData(location, flags, left ? &Observing::systemCursorLeftDown : &Observing::systemCursorRightDown));
    // A release that the tap saw before this press follows it at once, at the press location.
    std::int32_t expected = pressNumber;
    if (expected != 0 &&
        (left ? m_dropLeftMouseUpEventNumber : m_dropRightMouseUpEventNumber).compare_exchange_strong(expected, 0)) {
        (left ? m_leftDragSource : m_rightDragSource) = DragSource::None;
        handleEvent(
            SystemEventData(location, flags, left ? &Observing::systemCursorLeftUp : &Observing::systemCursorRightUp));
    }
}

void SystemCursorController::handleMouseTrackingEvent(const platform::Event& event)
{
    using platform::EventType;
    const bool left = event.type == EventType::LeftMouseDragged || event.type == EventType::LeftMouseUp;
    const bool right = event.type == EventType::RightMouseDragged || event.type == EventType::RightMouseUp;
    if (!left && !right)
        return;
    DragSource& source = left ? m_leftDragSource : m_rightDragSource;
    const bool release = event.type == EventType::LeftMouseUp || event.type == EventType::RightMouseUp;
    // Drags and releases after a release, of a press not handed in, or while the tap brings the drags stay with
    // the tap; so does the release of a press without drags.
    if (source != DragSource::Application && (release || source != DragSource::Pressed))
        return;
    source = release ? DragSource::ReleasedByApplication : DragSource::Application;
    const platform::Point location = CGScreenPointFromNSScreenPoint(event.locationInScreen());
    const SystemEventData::Action action = left
        ? (release ? &Observing::systemCursorLeftUp : &Observing::systemCursorLeftDrag)
        : (release ? &Observing::systemCursorRightUp : &Observing::systemCursorRightDrag);
    notifyObservers(SystemEventData(location, event.modifierFlags, action));
}
