#pragma once

#include "04_Quillan/CursorController/HIDElement.h"
#include "platform/foundation/NotificationCenter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class HidBackend;
class HidDeviceInterface;
struct HidService;
class ThreadContext;
} // namespace platform
class ZAMProjectorController;

// A projector pen unit's interface that is kept talking: a keep-alive feature report (":K2\r" for an interval
// of 2 s) every interval, from start until the machine sleeps or the device goes, and again after wake. It lives
// on the thread that made it (which runs an event loop): its timer runs there, sleep and wake are handled there,
// and it is destroyed there.
class FeatureHIDDevice {
public:
    // Starts a repeating timer on the current thread; the timer runs until the answered handle goes.
    using TimerFactory = std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)>;

    // None when the interface has no element descriptions. A device without a feature element of the report id,
    // or that cannot be opened, exists but sends nothing.
    static std::unique_ptr<FeatureHIDDevice> initWithDeviceOwnerReportIDInterval(platform::HidBackend& backend,
        const platform::HidService& service, ZAMProjectorController* owner, std::int32_t reportID,
        std::int32_t interval, TimerFactory timers = {},
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
    ~FeatureHIDDevice();
    FeatureHIDDevice(const FeatureHIDDevice&) = delete;
    FeatureHIDDevice& operator=(const FeatureHIDDevice&) = delete;

    void start();
    void reset();
    void sendKeepAlive();
    void workspaceWillSleep();
    void workspaceWillWakeup();
    ZAMProjectorController* owner() const { return m_owner; }
    bool hasDevice() const { return m_hidDeviceRef != nullptr; }

private:
    FeatureHIDDevice() = default;

    ZAMProjectorController* m_owner = nullptr;
    std::int32_t m_reportId = 0;
    std::int32_t m_interval = 0;
    HIDElementList m_elements;
    std::unique_ptr<platform::HidDeviceInterface> m_hidDeviceRef;
    std::shared_ptr<void> m_repeatTimer;
    TimerFactory m_timers;
    std::unique_ptr<platform::ThreadContext> m_thread;
    platform::NotificationCenter* m_center = nullptr;
    platform::NotificationCenter::Token m_sleepObserver = 0;
    platform::NotificationCenter::Token m_wakeObserver = 0;
};
