// The contacts' actions: to the observers on the main thread, or as pointer events to the system.

#include "04_Quillan/CursorController/KyrnoPenController.h"

#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "platform/foundation/MainThread.h"

#include <algorithm>

namespace {

// None is the outcome for a release or drag whose press is recorded on neither side; nothing is
// delivered for it, but it is still marked handled.
enum class Side { None, VirtualMouse, System };

// The kinds that the device filter lets wait one at a time per contact; each of them has to be
// marked handled or the next one of its kind is dropped.
bool isCoalesced(PenEventAction action)
{
    return action == PenEventAction::Move || action == PenEventAction::LeftDrag || action == PenEventAction::RightDrag;
}

} // namespace

// Page 0x0D with usage 0x04 is the touch screen of the HID digitizer page. A closed device reports
// 0 and 0, so it never counts as a touch screen.
bool KyrnoPenController::isTouchScreen(const KyrnoPenDevice& device) const
{
    std::int32_t page = 0, usage = 0;
    device.getPageUsage(&page, &usage);
    return page == 0x0D && usage == 0x04;
}

// Takes m_postMutex itself, and that mutex is not recursive, so callers must not hold it. The last
// point is kept without the desktop origin: with an origin of 1920, a point at x 100 is remembered
// as 100 and posted at 2020.
void KyrnoPenController::post(platform::MouseEventType type, platform::Point point)
{
    std::lock_guard lock(m_postMutex);
    m_lastPointX = static_cast<std::int16_t>(point.x);
    m_lastPointY = static_cast<std::int16_t>(point.y);
    const std::shared_ptr<const HIDDisplayGeometry> geometry = currentHIDDisplayGeometry();
    platform::InputInjector& injector = m_injector ? *m_injector : platform::InputInjector::shared();
    injector.postMouseEvent(type, point.x + geometry->desktopOriginX, point.y + geometry->desktopOriginY);
}

// Called by the device for actions that passed its filter. A press chooses a side from the current
// mode and records it in the device's button sets; drags and releases follow that record.
// Virtual-mouse actions go to the observers and are marked handled there, while system ones are
// posted here on the calling thread.
void KyrnoPenController::penContactAction(
    KyrnoPenDevice& device, PenEventAction action, std::uint32_t contact, platform::Point point)
{
    using platform::MouseEventType;
    // Each flag is read once, so one action is judged by one mode even if the main thread switches
    // it meanwhile.
    const bool system = m_isSystemEventMode;
    const bool sibling = m_singlePenSiblingPenMode;
    const bool touch = isTouchScreen(device);
    // Three bits are set apart for each contact: contact 2 has left bit 64 (1 << 6) and right bit
    // 128 (2 << 6). The filter admits contacts 0 to 11, so the highest shift is 33 and both bits
    // fit in 64.
    const std::uint64_t left = std::uint64_t(1) << (3 * contact);
    const std::uint64_t right = std::uint64_t(2) << (3 * contact);

    // A dropped move must still clear its pending code, or the filter would hold back the
    // contact's later moves after the flag is lifted.
    if (isCoalesced(action) && dontMoveCursor()) {
        device.eventHandled(contact);
        return;
    }
    // Which side takes the action, with the device's bookkeeping done under its own lock.
    Side side = Side::None;
    switch (action) {
    case PenEventAction::Move:
        // In system mode a move reaches the observers only while sibling mode is on and at least
        // two left presses are counted on the device. Unlike a press, it is not checked for a
        // touch screen.
        side = !system || (device.buttons().vmLeftDownCount > 1 && sibling) ? Side::VirtualMouse : Side::System;
        break;
    case PenEventAction::LeftDown:
        side = device.withButtons([&](KyrnoPenDevice::Buttons& b) {
            // Counted for both sides and before the test, so the press includes itself. On a touch
            // screen in system mode with sibling on, the first finger gives 1 and goes to the
            // system; a second one gives 2 and goes to the virtual mouse.
            ++b.vmLeftDownCount;
            if (!system || (b.vmLeftDownCount > 1 && sibling && touch)) {
                b.vmbutton |= left;
                return Side::VirtualMouse;
            }
            b.sysbutton |= left;
            return Side::System;
        });
        break;
    case PenEventAction::RightDown:
        // Right presses follow the mode alone; they neither change nor consult the left press
        // count.
        side = device.withButtons([&](KyrnoPenDevice::Buttons& b) {
            (system ? b.sysbutton : b.vmbutton) |= right;
            return system ? Side::System : Side::VirtualMouse;
        });
        break;
    case PenEventAction::LeftUp:
    case PenEventAction::RightUp:
    case PenEventAction::LeftDrag:
    case PenEventAction::RightDrag: {
        const bool isLeft = action == PenEventAction::LeftUp || action == PenEventAction::LeftDrag;
        const bool isUp = action == PenEventAction::LeftUp || action == PenEventAction::RightUp;
        const std::uint64_t bit = isLeft ? left : right;
        side = device.withButtons([&](KyrnoPenDevice::Buttons& b) {
            // Balances the increment of the left press, whichever side took it, so it comes before
            // the side is looked up.
            if (action == PenEventAction::LeftUp)
                --b.vmLeftDownCount;
            // The recorded bit decides, not the current mode, so a press ends where it began. If
            // contact 1 presses left in system mode (bit 8 in sysbutton) and the mode then
            // changes, its release is still posted to the system. A drag leaves the bit in place;
            // only a release clears it.
            if (b.vmbutton & bit) {
                if (isUp)
                    b.vmbutton &= ~bit;
                return Side::VirtualMouse;
            }
            if (b.sysbutton & bit) {
                if (isUp)
                    b.sysbutton &= ~bit;
                return Side::System;
            }
            return Side::None;
        });
        break;
    }
    case PenEventAction::None:
    case PenEventAction::InRange: return;
    }

    if (side == Side::VirtualMouse) {
        // Returns without marking the action handled: handleEvent does that after delivery, and
        // until then further moves or drags of the same kind are merged away. The event shares
        // ownership of the device, which keeps it alive in the queue.
        performEventOnMainThread({device.shared_from_this(), static_cast<std::int32_t>(contact), point, action});
        return;
    }
    if (side == Side::System) {
        // A press or release counts in the controller's press counters; a press moves the pointer there first.
        std::int32_t* counter = nullptr;
        // The change is 1 for a press, -1 for a release and 0 for moves and drags, which leave the
        // counter null. A plain move keeps the initial type Moved and is posted once.
        int change = 0;
        MouseEventType type = MouseEventType::Moved;
        switch (action) {
        case PenEventAction::LeftDown: counter = &m_leftDownCount, change = 1, type = MouseEventType::LeftDown; break;
        case PenEventAction::RightDown:
            counter = &m_rightDownCount, change = 1, type = MouseEventType::RightDown;
            break;
        case PenEventAction::LeftUp: counter = &m_leftDownCount, change = -1, type = MouseEventType::LeftUp; break;
        case PenEventAction::RightUp: counter = &m_rightDownCount, change = -1, type = MouseEventType::RightUp; break;
        case PenEventAction::LeftDrag: type = MouseEventType::LeftDragged; break;
        case PenEventAction::RightDrag: type = MouseEventType::RightDragged; break;
        case PenEventAction::Move:
        case PenEventAction::None:
        case PenEventAction::InRange: break;
        }
        // The lock ends with this block because post takes the same mutex.
        if (counter) {
            std::lock_guard lock(m_postMutex);
            *counter += change;
        }
        if (change > 0)
            post(MouseEventType::Moved, point);
        post(type, point);
    }
    // Posted, or held by neither side (a release or drag of a press that went nowhere): handled, so that the
    // contact's next move or drag is not taken for one still waiting.
    device.eventHandled(contact);
}

void KyrnoPenController::penContactProximityVendorIDProductInRange(KyrnoPenDevice& device, std::uint32_t contact,
    std::uint32_t /*vendorID*/, std::uint32_t /*product*/, platform::Point point, bool inRange)
{
    const bool system = m_isSystemEventMode;
    const bool sibling = m_singlePenSiblingPenMode;
    const bool touch = isTouchScreen(device);
    // Contacts from 31 up get no bit, which keeps the shift inside the signed 32-bit set. Their
    // range is not remembered, so each of their changes is routed by the mode alone.
    const std::int32_t bit = contact < 31 ? std::int32_t(1) << contact : 0;
    const Side side = device.withButtons([&](KyrnoPenDevice::Buttons& b) {
        // A contact that entered range on the virtual side also leaves it there, even if system
        // mode was switched on in between; otherwise the observers would never hear of its
        // leaving.
        if (b.vmInRange & bit) {
            if (!inRange)
                b.vmInRange &= ~bit;
            return Side::VirtualMouse;
        }
        // One counted left press is enough here, whereas a left press needs two, because that one
        // counts itself first. A second finger approaching while the first is down is thus already
        // on the virtual side.
        if (system && !(b.vmLeftDownCount >= 1 && sibling && touch))
            return Side::System;
        // A leave without a recorded entry is still delivered but sets no bit.
        if (inRange)
            b.vmInRange |= bit;
        return Side::VirtualMouse;
    });
    if (side == Side::VirtualMouse) {
        PenEventData data {device.shared_from_this(), static_cast<std::int32_t>(contact), point,
            PenEventAction::InRange, true, inRange};
        performEventOnMainThread(std::move(data));
        return;
    }
    // Proximity has no counterpart in the window system's pointer events: the pointer only moves there.
    post(platform::MouseEventType::Moved, point);
    device.eventHandled(contact);
}

// On the main thread the observers are called before this returns; from other threads the event is
// queued.
void KyrnoPenController::performEventOnMainThread(PenEventData data)
{
    if (platform::isMainThread()) {
        handleEvent(data);
        return;
    }
    // The weak pointer is tested on the main thread, so an event still queued when the controller
    // is gone is discarded without touching it.
    platform::postToMainThread([this, alive = std::weak_ptr(m_alive), data = std::move(data)] {
        if (alive.lock())
            handleEvent(data);
    });
}

void KyrnoPenController::handleEvent(const PenEventData& data)
{
    // In system event mode a move that came here stays pending: that contact's moves wait for its next press.
    if (m_isSystemEventMode && data.m_action == PenEventAction::Move)
        return;
    const auto contact = static_cast<std::uint32_t>(data.m_contact);
    const KyrnoPenControllerObserving::Device& device = data.m_device;
    // An observer may remove another while it is called: only those still registered are called.
    for (const KyrnoPenControllerObserverItem item : std::vector(m_observers)) {
        // The loop runs over a copy, so observers may be added or removed during a call. The
        // pointers are not owned, which is why each is looked up in the live list before use.
        const bool registered = std::any_of(m_observers.begin(), m_observers.end(),
            [&](const KyrnoPenControllerObserverItem& other) { return other.m_obsever == item.m_obsever; });
        if (!registered)
            continue;
        KyrnoPenControllerObserving& observer = *item.m_obsever;
        switch (data.m_action) {
        case PenEventAction::Move: observer.penContactMove(device, contact, data.m_location); break;
        case PenEventAction::LeftDown: observer.penContactLeftDown(device, contact, data.m_location); break;
        case PenEventAction::LeftUp: observer.penContactLeftUp(device, contact, data.m_location); break;
        case PenEventAction::LeftDrag: observer.penContactLeftDrag(device, contact, data.m_location); break;
        case PenEventAction::RightDown: observer.penContactRightDown(device, contact, data.m_location); break;
        case PenEventAction::RightUp: observer.penContactRightUp(device, contact, data.m_location); break;
        case PenEventAction::RightDrag: observer.penContactRightDrag(device, contact, data.m_location); break;
        case PenEventAction::InRange:
            observer.penContactLocationInRange(device, contact, data.m_location, data.m_inRange);
            break;
        case PenEventAction::None: break;
        }
    }
    // Comes after the last observer, so a new move or drag of the same kind is let through only
    // once this one is fully delivered. It runs even when no observer is registered.
    data.m_device->eventHandled(contact);
}
