/*
 * Carries the actions of one pen or touch interface from its HID handler to the controller,
 * thinning out moves and drags on the way. Each contact has one pending code: an action that
 * passes the filter sets it, and the controller clears it through eventHandled, after which the
 * next move or drag of that kind can pass. Pausing drops actions arriving off the main thread, and
 * closing ends the interface before the link to the controller is cut.
 */
#include "04_Quillan/CursorController/KyrnoPenDevice.h"

#include "04_Quillan/CursorController/HIDDevice.h"
#include "platform/foundation/MainThread.h"
#include "platform/input/HidBackend.h"

// The owner and key are set before the interface is opened, because the HIDDevice receives a
// pointer to this device and may call back through it. The constructor is private, so make_shared
// cannot be used.
std::shared_ptr<KyrnoPenDevice> KyrnoPenDevice::initWithDeviceOwnerHidArranger(platform::HidBackend& backend,
    const platform::HidService& service, KyrnoPenDeviceCallback* owner, CHIDArranger* hidArranger)
{
    std::shared_ptr<KyrnoPenDevice> device(new KyrnoPenDevice);
    device->m_owner = owner;
    device->m_serviceKey = service.key;
    device->m_hidDevice = HIDDevice::initWithServiceOwnerHidArranger(backend, service, device.get(), hidArranger);
    device->m_identifier = device->m_hidDevice ? device->m_hidDevice->identifier() : 0;
    return device;
}

KyrnoPenDevice::~KyrnoPenDevice()
{
    // Harmless after an earlier close, since the interface is then already null.
    close();
}

void KyrnoPenDevice::close()
{
    // The interface stops first, then its handler releases what it holds; nothing goes on from here.
    std::unique_ptr<HIDDevice> device = std::move(m_hidDevice);
    // The owner is still set at this point, so releases sent while the interface shuts down reach
    // the controller. The member is already null, so the device reports 0 contacts meanwhile.
    device.reset();
    m_owner = nullptr;
}

bool KyrnoPenDevice::passes(std::uint32_t contact, PenEventAction action)
{
    // Actions made on the main thread pass even when paused; this lets the releases of a reset
    // called there get through.
    if (m_paused && !platform::isMainThread())
        return false;
    // Proximity changes skip the pending codes and the contact limit, so none is merged away.
    if (action == PenEventAction::InRange)
        return true;
    if (contact >= kMaxContacts)
        return false;
    std::lock_guard lock(m_mutex);
    PenEventAction& pending = m_processingEvent[contact];
    const bool coalesced =
        action == PenEventAction::Move || action == PenEventAction::LeftDrag || action == PenEventAction::RightDrag;
    // Only a repeat of the same kind is dropped. With a move pending, a second move is dropped but
    // a left drag passes and replaces the code, after which a move passes again. Presses and
    // releases are never merged.
    if (coalesced && pending == action)
        return false;
    pending = action;
    return true;
}

// Clears the code whichever action was handled. The bound matters because proximity changes can
// come with a contact of 12 or more, which has no entry in the array.
void KyrnoPenDevice::eventHandled(std::uint32_t contact)
{
    if (contact >= kMaxContacts)
        return;
    std::lock_guard lock(m_mutex);
    m_processingEvent[contact] = PenEventAction::None;
}

void KyrnoPenDevice::action(PenEventAction action, std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    if (!passes(contact, action))
        return;
    // The pointer is read once into a local, since close may set it to null between a test and a
    // second read.
    if (KyrnoPenDeviceCallback* owner = m_owner)
        owner->penContactAction(*this, action, contact, platform::Point(x, y));
}

// This and the six button and drag methods below differ only in the action they name; the filter
// and the hand-over are shared.
void KyrnoPenDevice::contactMoveMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::Move, contact, x, y);
}

void KyrnoPenDevice::contactLeftMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::LeftDown, contact, x, y);
}

void KyrnoPenDevice::contactLeftMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::LeftUp, contact, x, y);
}

void KyrnoPenDevice::contactLeftDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::LeftDrag, contact, x, y);
}

void KyrnoPenDevice::contactRightMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::RightDown, contact, x, y);
}

void KyrnoPenDevice::contactRightMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::RightUp, contact, x, y);
}

void KyrnoPenDevice::contactRightDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y)
{
    action(PenEventAction::RightDrag, contact, x, y);
}

void KyrnoPenDevice::contactProximityXYVendorIDProductInRange(
    std::uint32_t contact, std::int32_t x, std::int32_t y, std::uint32_t vendorID, std::uint32_t product, bool inRange)
{
    if (!passes(contact, PenEventAction::InRange))
        return;
    if (KyrnoPenDeviceCallback* owner = m_owner)
        owner->penContactProximityVendorIDProductInRange(
            *this, contact, vendorID, product, platform::Point(x, y), inRange);
}

bool KyrnoPenDevice::isSystemMouseMode()
{
    KyrnoPenDeviceCallback* owner = m_owner;
    return owner && owner->isSystemMouseMode();
}

void KyrnoPenDevice::reset()
{
    if (m_hidDevice)
        m_hidDevice->reset();
}

void KyrnoPenDevice::pause()
{
    // Set before the reset, so that no new action from the watch thread slips in behind the
    // releases.
    m_paused = true;
    reset();
}

void KyrnoPenDevice::resume()
{
    // Cleared before the reset, so its releases pass the filter on whatever thread this is called.
    m_paused = false;
    reset();
}

std::uint32_t KyrnoPenDevice::numContacts() const
{
    return m_hidDevice ? m_hidDevice->numContacts() : 0;
}

// Without an interface both values are 0, and either pointer may then be null.
void KyrnoPenDevice::getPageUsage(std::int32_t* page, std::int32_t* usage) const
{
    if (m_hidDevice) {
        m_hidDevice->getPageUsage(page, usage);
        return;
    }
    if (page)
        *page = 0;
    if (usage)
        *usage = 0;
}

void KyrnoPenDevice::getReportIdReportId(std::int64_t contactIndex, std::int64_t* reportId) const
{
    if (m_hidDevice)
        m_hidDevice->getReportIdReportId(contactIndex, reportId);
    else if (reportId)
        *reportId = 0;
}
