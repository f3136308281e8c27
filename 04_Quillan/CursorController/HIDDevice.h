#pragma once

#include "04_Quillan/CursorController/HIDElement.h"
#include "04_Quillan/CursorController/HIDEventHandler.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace platform {
class HidBackend;
class HidDeviceInterface;
class HidElementQueue;
struct HidService;
} // namespace platform
class CHIDArranger;

// One open HID interface of a pen or touch unit: its element tree, its element queue (read on the thread that
// opened it, the device-watch thread) and the event handler that turns its values into actions for its owner.
class HIDDevice {
public:
    static constexpr std::uint32_t kQueueDepth = 50;

    // Opens and sets up the interface on the calling thread, which must run an event loop: the queue's
    // callbacks run there. None when the interface cannot be used (see the log).
    static std::unique_ptr<HIDDevice> initWithServiceOwnerHidArranger(platform::HidBackend& backend,
        const platform::HidService& service, HIDEventHandlerCallback* owner, CHIDArranger* hidArranger);
    // Stops the handler (releasing what it holds), the queue and its source, and closes the interface; from any
    // thread.
    ~HIDDevice();
    HIDDevice(const HIDDevice&) = delete;
    HIDDevice& operator=(const HIDDevice&) = delete;

    // Drains the queue into the handler.
    void handleHIDEvent();
    // Releases held buttons and ends proximity of every contact.
    void reset();

    // The vendor fields and interface number as one number; contact c is identifier + c.
    std::uint64_t identifier() const;
    std::uint32_t numContacts() const;
    void getPageUsage(std::int32_t* page, std::int32_t* usage) const;
    void getV1V2V3(std::int16_t* v1, std::int16_t* v2, std::int16_t* v3) const;
    HIDEventHandler* eventHandler() const { return m_eventHandler.get(); }
    HIDEventHandlerCallback* owner() const { return m_owner; }
    // The report id of the elements of one contact; 0 when none.
    void getReportIdReportId(std::int64_t contactIndex, std::int64_t* reportId) const;
    // Whether some element of the units' own page carries that report id.
    bool hasCustomReportIdElement(std::int64_t reportId) const;
    void setNotification(std::shared_ptr<void> notification) { m_notification = std::move(notification); }
    const platform::Value::Dictionary& properties() const { return m_properties; }
    recElement* rootElement() const { return m_elements.head(); }

private:
    HIDDevice() = default;
    bool setUp(platform::HidBackend& backend, const platform::HidService& service, CHIDArranger* hidArranger);
    bool setUpQueue();
    std::uint64_t contactCount() const;
    void numberContacts();
    recElement* elementWithCookie(std::uint32_t cookie) const;

    std::unique_ptr<platform::HidDeviceInterface> m_interface;
    std::shared_ptr<platform::HidElementQueue> m_queue;
    HIDElementList m_elements;
    platform::Value::Dictionary m_properties;
    std::shared_ptr<void> m_notification;
    std::int16_t _vendor1 = 0, _vendor2 = 0, _vendor3 = 0;
    std::int32_t m_primaryUsagePage = 0, m_primaryUsage = 0;
    std::unique_ptr<HIDEventHandler> m_eventHandler;
    HIDEventHandlerCallback* m_owner = nullptr;
    std::mutex m_lock; // serializes draining and reset
    std::unordered_map<std::uint32_t, recElement*> m_elementsByCookie; // the first element of each cookie
    std::set<std::int64_t> m_customReportIds;
};

// Whether an element's values are numbered by contact: Generic Desktop X and Y, buttons, and the digitizer's
// per-contact usages.
bool isContactElement(const recElement& element);
