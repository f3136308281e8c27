/*
 * Builds a table of contacts from incoming element values and reports buttons and proximity to the
 * owner. Values on the standard usage pages are written straight into m_contacts, while records on
 * the units' own page go to the arranger first and enter the table through loadArrangedRecord. A
 * batch is closed by endBatch, and stopContacts releases whatever the previous table still shows
 * as held. The methods that take m_mutex wrap inner ones that expect it to be held already, so
 * inner code must call the inner variants.
 */
#include "04_Quillan/CursorController/HIDEventHandler.h"

#include "04_Quillan/CursorController/CHIDArranger.h"
#include "04_Quillan/CursorController/HIDElement.h"
#include "platform/input/HidReportDescriptor.h"
#include "platform/input/PointerButtonMapping.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Clamps before narrowing, so an oversized value stops at the limit and does not wrap: 0x80000000
// becomes 0x7FFFFFFF, not a negative number.
std::int32_t saturate32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A position of the units' own records: x over the screens they span (0x8000 each), y over one.
void setUnitPosition(HIDContact& contact, std::uint16_t x, std::uint16_t y, std::uint8_t screenCount)
{
    // For two screens maxX is 2 * 0x8000 - 1 = 0xFFFF, so an x of 0x8000 is the left edge of the
    // second screen.
    contact.absoluteX = x;
    contact.minX = 0;
    contact.maxX = screenCount * 0x8000 - 1;
    contact.absoluteY = y;
    contact.minY = 0;
    contact.maxY = 0x7FFF;
}

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two readings mean anything.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The contact count is capped while still 64 bits wide; narrowing it first could wrap a huge count
// to a small one. m_maxContact is the bound that contactOfElement checks against.
HIDEventHandler::HIDEventHandler(std::uint32_t usagePage, std::uint32_t usage, std::int32_t vendor,
    std::int32_t product, std::int16_t vd1, std::int16_t vd2, std::int16_t vd3, std::uint64_t maxContact,
    CHIDArranger* hidArranger)
    : m_maxContact(static_cast<std::uint32_t>(std::min<std::uint64_t>(maxContact, kMaxContacts))),
      _primaryUsagePage(usagePage),
      _primaryUsage(usage),
      _vendorID(vendor),
      _productID(product),
      m_vd1(vd1),
      m_vd2(vd2),
      m_vd3(vd3),
      m_hidArrangerP(hidArranger),
      m_buttonMapping(platform::systemPointerButtonMapping()),
      m_clock(&steadySeconds)
{
}

// Clears both tables without telling the owner anything. Releases that are due have to go out
// through stop first, because afterwards the previous table no longer shows what was held.
void HIDEventHandler::reset()
{
    std::lock_guard lock(m_mutex);
    std::fill(std::begin(m_contacts), std::end(m_contacts), HIDContact());
    std::fill(std::begin(m_contacts_prev), std::end(m_contacts_prev), HIDContact());
}

void HIDEventHandler::handleEventStart(HIDEventHandlerCallback*)
{
}

void HIDEventHandler::handleEventElementCallback(
    const platform::HidValue& value, const recElement& element, HIDEventHandlerCallback* owner)
{
    switch (element.usagePage) {
    case 0x01: {
        std::lock_guard lock(m_mutex);
        handleEvent_GenericDesktop(value.value, element);
        break;
    }
    case 0x09: {
        std::lock_guard lock(m_mutex);
        handleEvent_Button(value.value, element, owner);
        break;
    }
    case 0x0D: {
        std::lock_guard lock(m_mutex);
        handleEvent_Digitizer(value.value, element);
        break;
    }
    case kHIDSeamlessUsagePage:
        // Touches no table: the arranger takes its own lock, and its workers come back through ours.
        handleEvent_Seamless(value, element);
        break;
    default: break;
    }
}

HIDContact* HIDEventHandler::contactOfElement(const recElement& element)
{
    // The unsigned cast turns a negative index into a huge one, so the single comparison rejects
    // both ends. The pointer returned leads into the shared table and is to be used only while
    // m_mutex is held.
    const std::uint64_t index = static_cast<std::uint64_t>(element.contactIndex);
    if (index >= m_maxContact) {
        if (m_contactIndexLog.allow())
            qWarning("Invalid Contact Index : %d/%d", int(element.contactIndex), int(m_maxContact));
        return nullptr;
    }
    return &m_contacts[index];
}

void HIDEventHandler::handleEvent_GenericDesktop(std::int64_t value, const recElement& element)
{
    HIDContact* contact = contactOfElement(element);
    if (!contact)
        return;
    const bool isX = element.usage == 0x30;
    if (!isX && element.usage != 0x31)
        return;
    std::int32_t& absolute = isX ? contact->absoluteX : contact->absoluteY;
    // A relative value moves the stored position and leaves its range alone. An absolute value
    // replaces the position and also takes the element's limits as the new range.
    if (element.relative) {
        absolute = saturate32(std::int64_t(absolute) + value);
        return;
    }
    absolute = saturate32(value);
    (isX ? contact->minX : contact->minY) = saturate32(element.min);
    (isX ? contact->maxX : contact->maxY) = saturate32(element.max);
}

void HIDEventHandler::handleEvent_Digitizer(std::int64_t value, const recElement& element)
{
    HIDContact* contact = contactOfElement(element);
    if (!contact)
        return;
    // Each switch changes only its own bit, so switches arriving as separate values add up to one
    // state. Bits 0 and 1 are the ones dispatchTabletButtonEvent reports as left and right.
    auto setBit = [&](std::uint32_t bit) {
        if (value)
            contact->buttonState |= bit;
        else
            contact->buttonState &= ~bit;
    };
    switch (element.usage) {
    case 0x32: contact->inRange = value != 0; break;
    case 0x42: setBit(1u << 0); break;
    case 0x44: setBit(1u << 1); break;
    case 0x45: setBit(1u << 2); break;
    case 0x51: contact->contactID = static_cast<std::uint32_t>(value); break;
    // The clamp keeps the count within the contacts the device has: with m_maxContact at 10, a
    // value of 12 becomes 10 and -1 becomes 0.
    case 0x54: m_numValidContact = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, m_maxContact)); break;
    default: break;
    }
}

void HIDEventHandler::handleEvent_Button(std::int64_t value, const recElement& element, HIDEventHandlerCallback* owner)
{
    HIDContact* contact = contactOfElement(element);
    if (!contact)
        return;
    // Button usages name buttons 1 to 32; others have no bit.
    if (element.usage < 1 || element.usage > 32)
        return;
    // Usage n normally drives bit n - 1, so usage 3 drives 0x4. With the swap on, usage 2 drives
    // bit 0, and usage 1 drives bit 1 only if the owner is in system mouse mode; otherwise, or
    // without an owner, it stays on bit 0. Higher usages are not affected.
    std::uint32_t bit = static_cast<std::uint32_t>(element.usage - 1);
    if (checkSwap()) {
        if (element.usage == 2)
            bit = 0;
        else if (element.usage == 1)
            bit = owner && owner->isSystemMouseMode() ? 1 : 0;
    }
    if (value)
        contact->buttonState |= 1u << bit;
    else
        contact->buttonState &= ~(1u << bit);
}

void HIDEventHandler::handleEvent_Seamless(const platform::HidValue& value, const recElement& element)
{
    std::size_t recordSize = 0;
    if (element.reportID == kHIDReportIdFirstPen || element.reportID == kHIDReportIdSecondPen)
        recordSize = kHIDPenRecordSize;
    else if (element.reportID == kHIDReportIdTouch)
        recordSize = kHIDTouchRecordSize;
    // Other report ids have no record layout here, and without an arranger there is nobody to pass
    // the record to, so the value is dropped.
    if (!recordSize || !m_hidArrangerP)
        return;
    const auto reportId = static_cast<std::uint8_t>(element.reportID);
    // One value may carry several records back to back. A remainder shorter than a full record is
    // ignored. Each hid lives for one pass of the loop, so the pointer is valid only during the
    // call.
    for (std::size_t offset = 0; offset + recordSize <= value.data.size(); offset += recordSize) {
        const _HID hid = makeHID(reportId, std::span(value.data).subspan(offset, recordSize));
        m_hidArrangerP->UpdateHid(&hid);
    }
}

// Only loads the record; the batch still has to be ended through handleEventEndScreenCount with
// the screen count set here. An unknown report id leaves the count as the caller set it.
void HIDEventHandler::handleEvent_SeamlessCallbackScreenCount(
    const _HID& hid, HIDEventHandlerCallback*, int& screenCount)
{
    std::lock_guard lock(m_mutex);
    loadArrangedRecord(hid, screenCount);
}

void HIDEventHandler::loadArrangedRecord(const _HID& hid, int& screenCount)
{
    if (hid.reportId == kHIDReportIdFirstPen || hid.reportId == kHIDReportIdSecondPen) {
        const _PEN pen = penFromHID(hid);
        HIDContact& contact = m_contacts[0];
        // Only the two low bits come from the pen and the rest are kept: a state of 0x5 with a
        // status of 0x2 gives 0x6.
        contact.buttonState = (contact.buttonState & ~3u) | (pen.status & 3u);
        setUnitPosition(contact, pen.x, pen.y, pen.screenCount);
        screenCount = pen.screenCount;
    } else if (hid.reportId == kHIDReportIdTouch) {
        const _TOUCH touch = touchFromHID(hid);
        // The count comes from the record, so it is capped before it indexes the finger array.
        // Fingers go into the table by their place in the record, not by id, and contacts from
        // this count on keep their old contents.
        const int valid = std::min<int>(touch.validCount, kHIDTouchFingers);
        m_numValidContact = static_cast<std::uint32_t>(valid);
        for (int i = 0; i < valid; ++i) {
            const _FINGER& finger = touch.finger[i];
            HIDContact& contact = m_contacts[i];
            contact.buttonState = (contact.buttonState & ~1u) | (finger.status & kHIDFingerTouching);
            contact.inRange = (finger.status & kHIDFingerInRange) != 0;
            contact.contactID = finger.id;
            setUnitPosition(contact, finger.x, finger.y, touch.screenCount);
        }
        screenCount = touch.screenCount;
    }
}

void HIDEventHandler::handleEventEndScreenCount(HIDEventHandlerCallback* owner, int screenCount)
{
    std::lock_guard lock(m_mutex);
    endBatch(owner, screenCount);
}

// Loads and ends the batch under a single hold of the lock, so no other thread can change the
// table in between.
void HIDEventHandler::handleArrangedRecord(const _HID& hid, HIDEventHandlerCallback* owner)
{
    std::lock_guard lock(m_mutex);
    int screenCount = 1;
    loadArrangedRecord(hid, screenCount);
    endBatch(owner, screenCount);
}

void HIDEventHandler::stop(HIDEventHandlerCallback* owner)
{
    std::lock_guard lock(m_mutex);
    stopContacts(owner);
}

// Works from the previous table and sends button releases before the end of proximity, at the
// contact's last stored point. Each state is cleared once handled, so a second stop sends nothing
// more. The owner is called with m_mutex held and must not be null if any contact is held or in
// range.
void HIDEventHandler::stopContacts(HIDEventHandlerCallback* owner)
{
    // Every contact index a batch can write: touch contacts are indexed by their id, which may lie beyond the
    // device's contact count.
    for (std::uint32_t k = 0; k < kMaxContacts; ++k) {
        HIDContact& previous = m_contacts_prev[k];
        const HIDScreenPoint point = m_mousePoints_prev[k];
        if (previous.buttonState) {
            dispatchTabletButtonEvent(owner, k, 0, previous.buttonState, point);
            previous.buttonState = 0;
        }
        if (previous.inRange) {
            owner->contactProximityXYVendorIDProductInRange(k, point.x, point.y, static_cast<std::uint32_t>(_vendorID),
                static_cast<std::uint32_t>(_productID), false);
            previous.inRange = 0;
        }
    }
}

bool HIDEventHandler::isSwapLeftRightButton()
{
    std::lock_guard lock(m_mutex);
    return askSwapSetting();
}

// Without a mapping the buttons count as not swapped.
bool HIDEventHandler::askSwapSetting()
{
    return m_buttonMapping && m_buttonMapping->isLeftRightSwapped();
}

bool HIDEventHandler::checkSwapLeftRightButton()
{
    std::lock_guard lock(m_mutex);
    return checkSwap();
}

// Asks for the setting afresh on each call, so a change takes effect with the next button value.
// When it differs from the remembered one, bit 2 is cleared on the device's contacts, taking 0x5
// to 0x1, while the other bits stay.
bool HIDEventHandler::checkSwap()
{
    const bool swapped = askSwapSetting();
    if (swapped != bool(m_isSwapLeftRightButton)) {
        m_isSwapLeftRightButton = swapped;
        for (std::uint32_t k = 0; k < m_maxContact; ++k)
            m_contacts[k].buttonState &= ~4u;
    }
    return swapped;
}

// The remembered swap state is left alone, so checkSwap notices a different setting on its next
// call.
void HIDEventHandler::setPointerButtonMapping(std::shared_ptr<platform::PointerButtonMapping> mapping)
{
    std::lock_guard lock(m_mutex);
    m_buttonMapping = std::move(mapping);
}

void HIDEventHandler::setClock(std::function<double()> clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

// Both arguments are bit sets, of which only bits 0 and 1 lead to calls. Presses go out before
// releases: pressed 2 with released 1 gives right down, then left up, at the same point.
void dispatchTabletButtonEvent(HIDEventHandlerCallback* owner, std::uint32_t contact, std::uint32_t pressed,
    std::uint32_t released, HIDScreenPoint point)
{
    if (pressed & 1)
        owner->contactLeftMouseDownXY(contact, point.x, point.y);
    if (pressed & 2)
        owner->contactRightMouseDownXY(contact, point.x, point.y);
    if (released & 1)
        owner->contactLeftMouseUpXY(contact, point.x, point.y);
    if (released & 2)
        owner->contactRightMouseUpXY(contact, point.x, point.y);
}
