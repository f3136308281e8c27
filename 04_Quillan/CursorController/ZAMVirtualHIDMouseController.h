#pragma once

// The owner of every virtual mouse: the system cursor's and one per contact of each pen or touch unit. It owns the
// pen controller and the system cursor's controller, routes their events to the right virtual mouse, creates and
// removes virtual mice as units come and go, switches the pen modes (0 mouse, 1 single pen, 2 multi pen; -1 before
// the first switch), keeps the display awake while input arrives, and counts once per kind which inputs were used
// (usage record 5). Main thread only; the two controllers hand their events over to it there.
//
// Display sleep: one assertion at a time, taken by an event, renewed at most every 30 s, released after 60 s
// without pen, touch or pointer events and at stop; a failed one is not released and tried again 30 s later.

#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/CursorController/KyrnoPenController.h"
#include "04_Quillan/CursorController/SystemCursorController.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/input/DisplaySleepAssertions.h"
#include "platform/ipc/DistributedNotificationCenter.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class HIDScreenGeometryPublisher;
class ZAMGAUsageDataManager;

namespace platform {
class InputInjector;
}

// The pen driver's notification of a resume (YES) or suspend (NO) under "ResumeOrSuspendKey".
std::string ZAMResumeOrSuspendNotificationName();
inline constexpr const char* kResumeOrSuspendKey = "ResumeOrSuspendKey";

class ZAMVirtualHIDMouseController final : public ZAMVirtualHIDMouseControlling,
                                           public ZAMVirtualHIDMouseOwning,
                                           public KyrnoPenControllerObserving,
                                           public SystemCursorControllerObserving {
public:
    static constexpr int kUsageTypeActualDeviceUsage = 5;
    static constexpr auto kSleepAssertionRenewal = std::chrono::seconds(30);
    static constexpr auto kSleepAssertionQuiet = std::chrono::seconds(60);

    // What the controller is made with; the defaults are the application's own.
    struct Environment {
        std::unique_ptr<KyrnoPenController> penController; // the system's units when none
        std::unique_ptr<SystemCursorController> systemCursorController; // the X event tap when none
        std::shared_ptr<platform::DisplaySleepAssertions> sleepAssertions; // the session's when none
        std::shared_ptr<platform::DistributedNotificationCenter> distributedCenter; // the session bus's when none
        ZAMGAUsageDataManager* usage = nullptr; // the shared table when none
        platform::InputInjector* injector = nullptr; // the shared one when none
        // Publishes the display geometry of the pens' mapping while started (needs a QGuiApplication).
        bool publishScreenGeometry = true;
    };

    ZAMVirtualHIDMouseController();
    explicit ZAMVirtualHIDMouseController(Environment environment);
    ~ZAMVirtualHIDMouseController() override;
    ZAMVirtualHIDMouseController(const ZAMVirtualHIDMouseController&) = delete;
    ZAMVirtualHIDMouseController& operator=(const ZAMVirtualHIDMouseController&) = delete;

    // ==== Lifecycle ==============================================================================
    void start() override;
    void stop();

    // ==== Pen modes ==============================================================================
    void setMouseMode() override;
    void setSinglePenMode() override;
    void setMultiPenMode(bool hideSystemCursor) override;
    int penMode() const override { return m_penMode; }

    // ==== Lookups ================================================================================
    // The mouse virtualMouseFromIdentifier finds, with the mouse's own type.
    ZAMVirtualHIDMouse* virtualHIDMouseFromIdentifier(std::uint64_t identifier) const;
    ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) override
    {
        return virtualHIDMouseFromIdentifier(static_cast<std::uint64_t>(identifier));
    }
    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() override { return m_systemCursor; }
    ZAMVirtualHIDMouse* systemCursor() const { return m_systemCursor; }
    ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event) override;
    std::vector<ZAMVirtualHIDMouse*> siblingPens(const ZAMVirtualHIDMouse& mouse) override;
    std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() override;
    std::vector<ZAMVirtualHIDMouse*> virtualMice() const;
    std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices() override;
    int numCursorInRect(const platform::Rect& rect) const override;
    bool systemCursorHasPenCursor() const override;
    bool hasPenMagnifier() const override;
    bool isAllPenMagnifier() const override { return m_allPenMagnifier; }
    void setAllPenMagnifier(bool magnify) override { m_allPenMagnifier = magnify; }
    KyrnoPenController& penController() const { return *m_kyrnoPenController; }
    SystemCursorController& systemCursorController() const { return *m_systemCursorController; }

    // ==== Actions on all virtual mice ============================================================
    void allButtonsUp() override;
    void hideToolTips() override;
    void setDefaultPenColorForAllPen() override;
    void setSiblingPenMode(bool sibling) override;
    void sendMouseDownEventToSystemCursorController(const platform::Event& event) override;
    void sendMouseTrackingEventToSystemCursorController(const platform::Event& event) override;

    // ==== Pen controller events ==================================================================
    void penDeviceAppeared(const Device& device) override;
    void penDeviceDestroyed(const Device& device) override;
    void penContactMove(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactLeftDown(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactLeftUp(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactLeftDrag(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactRightDown(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactRightUp(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactRightDrag(const Device& device, std::uint32_t contact, platform::Point location) override;
    void penContactLocationInRange(
        const Device& device, std::uint32_t contact, platform::Point location, bool inRange) override;

    // ==== System cursor events ===================================================================
    void systemCursorMove(platform::Point location, std::uint64_t modifier) override;
    void systemCursorLeftDown(platform::Point location, std::uint64_t modifier) override;
    void systemCursorLeftUp(platform::Point location, std::uint64_t modifier) override;
    void systemCursorLeftDrag(platform::Point location, std::uint64_t modifier) override;
    void systemCursorRightDown(platform::Point location, std::uint64_t modifier) override;
    void systemCursorRightUp(platform::Point location, std::uint64_t modifier) override;
    void systemCursorRightDrag(platform::Point location, std::uint64_t modifier) override;

    // ==== Usage, power, driver ===================================================================
    void measurementActualDeviceUsage(const ZAMVirtualHIDMouse& mouse);
    bool isMeasuredUsageWithDevice(const ZAMVirtualHIDMouse& mouse) const;
    void driverResumeOrSuspendNotification(const platform::Notification& notification);
    void preventSleep();
    // Parks the pointer one point inside the right edge and 100 points above the bottom of the main display.
    void hideSystemCursor();
    bool holdsSleepAssertion() const { return m_sleepAssertion.has_value(); }

private:
    using MouseOperation = void (ZAMVirtualHIDMouse::*)(platform::Point, std::uint64_t);

    // The device handles the facade lists.
    struct PenDeviceHandle final : ZAMPenDeviceInterface {
        explicit PenDeviceHandle(Device held) : device(std::move(held)) {}
        Device device;
    };

    void penEvent(
        const Device& device, std::uint32_t contact, platform::Point location, MouseOperation operation, bool counted);
    void systemCursorEvent(platform::Point location, std::uint64_t modifier, MouseOperation operation, bool counted);
    template <class Change>
    void forEachMouse(Change change) const
    {
        for (ZAMVirtualHIDMouse* mouse : virtualMice())
            change(*mouse);
    }
    void releaseSleepAssertion();
    void scheduleSleepQuietCheck(platform::TimerScheduler::Duration delay);
    void checkSleepQuiet();
    double now() const;

    std::unique_ptr<KyrnoPenController> m_kyrnoPenController;
    std::unique_ptr<SystemCursorController> m_systemCursorController;
    std::vector<std::unique_ptr<ZAMVirtualHIDMouse>> m_kyrnoPens;
    ZAMVirtualHIDMouse* m_systemCursor = nullptr; // in m_kyrnoPens while started
    double m_lastActivityTime = 0.0;
    std::int32_t m_penMode = -1;
    bool m_allPenMagnifier = false;
    bool m_isUsedOragePen = false;
    bool m_isUsedBluePen = false;
    bool m_isUsedTouchDevice = false;
    bool m_isUsedSystemCursor = false;

    std::shared_ptr<platform::DisplaySleepAssertions> m_sleepAssertions;
    std::optional<std::uint32_t> m_sleepAssertion;
    double m_lastInputTime = 0.0;
    std::shared_ptr<int> m_sleepQuietCheck; // the quiet check waiting to run holds it weakly
    std::shared_ptr<platform::DistributedNotificationCenter> m_distributedCenter;
    platform::DistributedNotificationCenter::Token m_resumeOrSuspendObservation = 0;
    ZAMGAUsageDataManager& m_usage;
    platform::InputInjector* m_injector;
    bool m_publishScreenGeometry;
    std::unique_ptr<HIDScreenGeometryPublisher> m_screenGeometry;
    std::vector<std::unique_ptr<PenDeviceHandle>> m_penDeviceHandles;
};
