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

namespace {

// How much later the first X server time is than the second (negative when earlier): X times are milliseconds that
// wrap.
std::int32_t xTimeSince(std::int32_t later, std::int32_t earlier)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

// Whether a button-less move at the X server time was made before the press of that time; 0 means unknown. A move
// in the press's own millisecond came before it: after a press the pointer drags until the release.
bool precedes(std::int32_t time, std::int32_t pressTime)
{
    return time != 0 && pressTime != 0 && xTimeSince(time, pressTime) <= 0;
}

} // namespace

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
        // A new tap starts with nothing on its way and none of the old tap's presses waiting.
        std::lock_guard lock(m_lock);
        m_handleTapEvent = false;
        m_isRejected = false;
        for (PressPairing* pairing : {&m_leftPairing, &m_rightPairing}) {
            pairing->waiting.clear();
            pairing->releaseHeard = false;
        }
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
    std::uint64_t flags = event.flags;
    SystemEventData::Action action = nullptr;
    std::int32_t left = 0;
    std::int32_t right = 0;
    {
        // The event is classified, and the press numbers it goes with are taken, in one hold of the lock: a press
        // that the main thread hands in meanwhile comes wholly before or wholly after it.
        std::lock_guard lock(m_lock);
        // A move or drag while one of its type is on its way is held back; only the newest is kept.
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
        action = classifyTapEvent(type, event.number, location, flags);
        if (!action)
            return;
        left = m_leftPairing.number;
        right = m_rightPairing.number;
    }
    performEventOnMainThreadLocationModifierAction(location, flags, action, event.time, left, right);
}

SystemEventData::Action SystemCursorController::classifyTapEvent(
    std::uint32_t type, std::int32_t number, platform::Point location, std::uint64_t& flags)
{
    // X gives no number to a button whose press the tap did not see: such a release or drag pairs with no press.
    const auto pressed = [number](const PressPairing& pairing) { return number != 0 && number == pairing.number; };
    const auto wait = [](PressPairing& pairing, const TapPress& press) {
        pairing.waiting.push_back(press);
        if (pairing.waiting.size() > kWaitingTapPressLimit)
            pairing.waiting.pop_front();
    };
    switch (type) {
    case 1:
    case 3: {
        if (number == 0)
            return nullptr;
        PressPairing& pairing = type == 1 ? m_leftPairing : m_rightPairing;
        wait(pairing, TapPress {number, location});
        claimTapPress(pairing);
        return nullptr;
    }
    case 2:
    case 4: {
        PressPairing& pairing = type == 2 ? m_leftPairing : m_rightPairing;
        if (pressed(pairing)) {
            pairing.releaseHeard = true;
            return type == 2 ? &Observing::systemCursorLeftUp : &Observing::systemCursorRightUp;
        }
        if (number == 0)
            return nullptr;
        // The release of a press the application has not handed in yet waits with that press, ended as soon as
        // it is claimed; one of a press older than the application's latest belongs to no press to come.
        const auto waiting = std::find_if(pairing.waiting.begin(), pairing.waiting.end(),
            [number](const TapPress& press) { return press.number == number; });
        if (waiting != pairing.waiting.end()) {
            waiting->released = true;
        } else if (pairing.application == 0 || xTimeSince(number, pairing.application) > 0) {
            // Its press went unheard, or waited too long: the release alone still ends a press of that number.
            wait(pairing, TapPress {number, location, true, false});
        }
        return nullptr;
    }
    case 5: return &Observing::systemCursorMove;
    case 6:
    case 7:
        if (pressed(m_leftPairing) || pressed(m_rightPairing))
            return type == 6 ? &Observing::systemCursorLeftDrag : &Observing::systemCursorRightDrag;
        flags |= ZAMPenModifierForeignDrag;
        return &Observing::systemCursorMove;
    default: return nullptr;
    }
}

std::optional<SystemCursorController::TapPress> SystemCursorController::claimTapPress(PressPairing& pairing)
{
    if (pairing.application == 0)
        return std::nullopt;
    std::optional<TapPress> claimed;
    if (!pairing.applicationPaired) {
        const auto held = [&pairing](const TapPress& press) {
            return press.pressHeard && xTimeSince(pairing.application, press.number) > 0 &&
                xTimeSince(pairing.application, press.number) <= kHeldPressAllowance &&
                (pairing.previousApplication == 0 || xTimeSince(press.number, pairing.previousApplication) > 0) &&
                std::hypot(press.location.x - pairing.applicationLocation.x,
                    press.location.y - pairing.applicationLocation.y) <= kHeldPressDistance;
        };
        auto found = std::find_if(pairing.waiting.begin(), pairing.waiting.end(),
            [&pairing](const TapPress& press) { return press.number == pairing.application; });
        if (found == pairing.waiting.end())
            found = std::find_if(pairing.waiting.begin(), pairing.waiting.end(), held);
        if (found != pairing.waiting.end()) {
            claimed = *found;
            pairing.applicationPaired = true;
            pairing.number = found->number;
        }
    }
    std::erase_if(pairing.waiting,
        [&pairing](const TapPress& press) { return xTimeSince(pairing.application, press.number) >= 0; });
    return claimed;
}

void SystemCursorController::performEventOnMainThreadLocationModifierAction(platform::Point location,
    std::uint64_t modifier, SystemEventData::Action action, std::int32_t time, std::int32_t leftPressThen,
    std::int32_t rightPressThen)
{
    // A move reaches the main thread by another way than the application's own presses, so it can arrive after a
    // press that followed it: a move made before the latest press (by X server time, or seen by the tap before the
    // application handed the press in) is stale there and goes.
    const bool move = action == &Observing::systemCursorMove;
    platform::postToMainThread([this, alive = std::weak_ptr(m_alive), generation = m_chaseGeneration.load(),
                                   data = SystemEventData(location, modifier, action), move, time, leftPressThen,
                                   rightPressThen] {
        if (!alive.lock() || generation != m_chaseGeneration)
            return;
        std::int32_t left = 0;
        std::int32_t right = 0;
        {
            std::lock_guard lock(m_lock);
            left = m_leftPairing.number;
            right = m_rightPairing.number;
        }
        if ((move &&
                (leftPressThen != left || rightPressThen != right || precedes(time, left) || precedes(time, right))) ||
            !takesTapEvent(data.action(), leftPressThen, rightPressThen, left, right))
            tapEventHandled();
        else
            handleEvent(data);
    });
}

bool SystemCursorController::takesTapEvent(SystemEventData::Action action, std::int32_t leftPressThen,
    std::int32_t rightPressThen, std::int32_t leftPressNow, std::int32_t rightPressNow)
{
    const bool left = action == &Observing::systemCursorLeftDrag || action == &Observing::systemCursorLeftUp;
    const bool right = action == &Observing::systemCursorRightDrag || action == &Observing::systemCursorRightUp;
    if (!left && !right)
        return true;
    DragSource& source = left ? m_leftDragSource : m_rightDragSource;
    // A drag or release paired with a press that a newer one has followed meanwhile would act on the newer one; the
    // newer press ended the older one already (endHeldPress).
    if ((left ? leftPressThen : rightPressThen) != (left ? leftPressNow : rightPressNow))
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
    std::int32_t left = 0;
    std::int32_t right = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_isRejected || m_rejectedEventType != 5)
            return;
        m_handleTapEvent = true;
        m_handleEventType = 5;
        m_isRejected = false;
        location = m_rejectedEventLocation;
        flags = m_rejectedEventFlags;
        left = m_leftPairing.number;
        right = m_rightPairing.number;
    }
    performEventOnMainThreadLocationModifierAction(location, flags, &Observing::systemCursorMove, 0, left, right);
}

void SystemCursorController::handleMouseDownEvent(const platform::Event& event)
{
    const platform::Point location = CGScreenPointFromNSScreenPoint(event.locationInScreen());
    const std::uint64_t flags = event.modifierFlags;
    const bool left = event.type == platform::EventType::LeftMouseDown;
    if (!left && event.type != platform::EventType::RightMouseDown)
        return;
    endHeldPress(left);
    bool releasedAlready = false;
    {
        // The press is numbered and claims the tap's press in one hold of the lock: the tap's release of it comes
        // either before (waiting with the tap's press) or after (on its way, with this number).
        std::lock_guard lock(m_lock);
        // A move held back before this press is older than it.
        m_isRejected = false;
        PressPairing& pairing = left ? m_leftPairing : m_rightPairing;
        pairing.previousApplication = pairing.application;
        pairing.application = event.eventNumber;
        pairing.applicationLocation = location;
        pairing.applicationPaired = false;
        pairing.number = event.eventNumber;
        const std::optional<TapPress> claimed = claimTapPress(pairing);
        releasedAlready = claimed && claimed->released;
        pairing.releaseHeard = releasedAlready;
    }
    DragSource& source = left ? m_leftDragSource : m_rightDragSource;
    source = DragSource::Pressed;
    handleEvent(
        SystemEventData(location, flags, left ? &Observing::systemCursorLeftDown : &Observing::systemCursorRightDown));
    // A release that the tap heard before this press follows it at once, at the press location.
    if (releasedAlready) {
        source = DragSource::None;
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
    // the tap.
    if (source != DragSource::Application && source != DragSource::Pressed)
        return;
    if (release && source == DragSource::Pressed) {
        // The release of a press without drags stays with the tap when the tap heard it: it comes on its way after
        // the tap's drags. Otherwise the tap's release may never come (it missed the press, or a window manager's
        // grab kept the two presses apart): this one ends the press where the observers saw it pressed, as a
        // release the tap heard before the press does, and the tap's, should it come, goes.
        {
            std::lock_guard lock(m_lock);
            if ((left ? m_leftPairing : m_rightPairing).releaseHeard)
                return;
        }
        source = DragSource::ReleasedByApplication;
        const HeldPress& held = left ? m_leftHeld : m_rightHeld;
        notifyObservers(SystemEventData(
            held.location, held.modifier, left ? &Observing::systemCursorLeftUp : &Observing::systemCursorRightUp));
        return;
    }
    source = release ? DragSource::ReleasedByApplication : DragSource::Application;
    const platform::Point location = CGScreenPointFromNSScreenPoint(event.locationInScreen());
    const SystemEventData::Action action = left
        ? (release ? &Observing::systemCursorLeftUp : &Observing::systemCursorLeftDrag)
        : (release ? &Observing::systemCursorRightUp : &Observing::systemCursorRightDrag);
    notifyObservers(SystemEventData(location, event.modifierFlags, action));
}
