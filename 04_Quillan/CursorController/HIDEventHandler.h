#pragma once

#include "04_Quillan/CursorController/HIDRecords.h"
#include "platform/foundation/LogThrottle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {
struct HidValue;
class PointerButtonMapping;
} // namespace platform
struct recElement;
class CHIDArranger;

// Tuning values, settable from the tuning file: click snapping keeps a fresh press at its first point for this
// long (seconds) while the pen stays this close (exclusive, in pixels); the dump flag logs every batch.
extern std::atomic<double> kDoubleClickThreshold_Time;
extern std::atomic<double> kDoubleClickThreshold_X;
extern std::atomic<double> kDoubleClickThreshold_Y;
extern std::atomic<bool> kDumpHIDEventLog;

// The receiver of a handler's actions (the pen device). Coordinates are global display coordinates.
class HIDEventHandlerCallback {
public:
    virtual ~HIDEventHandlerCallback() = default;
    virtual void contactMoveMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactLeftMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactLeftMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactLeftDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactRightMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactRightMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactRightDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) = 0;
    virtual void contactProximityXYVendorIDProductInRange(std::uint32_t contact, std::int32_t x, std::int32_t y,
        std::uint32_t vendorID, std::uint32_t product, bool inRange) = 0;
    virtual bool isSystemMouseMode() = 0;
    virtual bool isDriverPause() = 0;
};

// One contact being assembled or last sent.
struct HIDContact {
    std::int32_t absoluteX = 0, minX = 0, maxX = 0;
    std::int32_t absoluteY = 0, minY = 0, maxY = 0;
    std::uint8_t inRange = 0;
    std::uint32_t contactID = 0;
    std::uint32_t buttonState = 0; // bit 0 tip or left, bit 1 barrel or right, bit 2 eraser or third button
};

struct HIDScreenPoint {
    std::int16_t x = 0, y = 0;
    friend bool operator==(const HIDScreenPoint&, const HIDScreenPoint&) = default;
};

struct HIDClickTime {
    double lastClickTime = 0; // seconds on the steady clock; 0 while no snap runs
    HIDScreenPoint lastClickLoc;
};

// Turns the values of one HID interface into pen actions for its owner. Standard values (Generic Desktop, Button,
// Digitizer) come from the device's queue; the units' own records go to the arranger and come back arranged on
// its threads. One lock guards the contact tables, so both roads may run at once.
class HIDEventHandler {
public:
    static constexpr std::uint32_t kMaxContacts = 12;

    HIDEventHandler(std::uint32_t usagePage, std::uint32_t usage, std::int32_t vendor, std::int32_t product,
        std::int16_t vd1, std::int16_t vd2, std::int16_t vd3, std::uint64_t maxContact, CHIDArranger* hidArranger);

    std::uint32_t numContacts() const { return m_maxContact; }
    void reset();
    void handleEventStart(HIDEventHandlerCallback* owner);
    // One standard or vendor value of an element.
    void handleEventElementCallback(
        const platform::HidValue& value, const recElement& element, HIDEventHandlerCallback* owner);
    // Loads an arranged record into the table; the record's screen count goes out through `screenCount`.
    void handleEvent_SeamlessCallbackScreenCount(const _HID& hid, HIDEventHandlerCallback* owner, int& screenCount);
    // The end of a batch: maps every active contact and sends what changed.
    void handleEventEndScreenCount(HIDEventHandlerCallback* owner, int screenCount);
    // Start, record and end of one arranged record as one step under the lock.
    void handleArrangedRecord(const _HID& hid, HIDEventHandlerCallback* owner);
    // Releases held buttons and ends proximity of every contact.
    void stop(HIDEventHandlerCallback* owner);
    // The system's swap setting (button 1 on 3 in the X pointer mapping).
    bool isSwapLeftRightButton();
    // Asks the setting; a change clears the third button of every contact.
    bool checkSwapLeftRightButton();

    // Where the swap setting comes from (the X server's, asked at most once a second, unless set).
    void setPointerButtonMapping(std::shared_ptr<platform::PointerButtonMapping> mapping);
    // The clock of click snapping, in seconds (the steady clock unless set). Set before values arrive.
    void setClock(std::function<double()> clock);

private:
    void handleEvent_GenericDesktop(std::int64_t value, const recElement& element);
    void handleEvent_Button(std::int64_t value, const recElement& element, HIDEventHandlerCallback* owner);
    void handleEvent_Digitizer(std::int64_t value, const recElement& element);
    void handleEvent_Seamless(const platform::HidValue& value, const recElement& element);
    // Contact of an element's value; none (logged) when out of range.
    HIDContact* contactOfElement(const recElement& element);
    // With the lock held.
    void loadArrangedRecord(const _HID& hid, int& screenCount);
    void endBatch(HIDEventHandlerCallback* owner, int screenCount);
    bool checkSwap();
    bool askSwapSetting();
    void stopContacts(HIDEventHandlerCallback* owner);

    std::mutex m_mutex;
    HIDContact m_contacts[kMaxContacts];
    HIDScreenPoint m_mousePoints[kMaxContacts];
    HIDContact m_contacts_prev[kMaxContacts];
    HIDScreenPoint m_mousePoints_prev[kMaxContacts];
    HIDClickTime m_clickTime[kMaxContacts];
    std::uint32_t m_numValidContact = 1;
    std::uint32_t m_maxContact;
    std::uint32_t _primaryUsagePage, _primaryUsage;
    std::int32_t _vendorID, _productID;
    std::int16_t m_vd1, m_vd2, m_vd3;
    std::uint8_t m_isSwapLeftRightButton = 0;
    CHIDArranger* m_hidArrangerP;
    std::shared_ptr<platform::PointerButtonMapping> m_buttonMapping;
    std::function<double()> m_clock;
    platform::LogThrottle m_contactIndexLog;
    platform::LogThrottle m_contactIdLog;
};

// Sends the button actions of one contact: left down, right down, left up, right up, where the bit is set.
void dispatchTabletButtonEvent(HIDEventHandlerCallback* owner, std::uint32_t contact, std::uint32_t pressed,
    std::uint32_t released, HIDScreenPoint point);
