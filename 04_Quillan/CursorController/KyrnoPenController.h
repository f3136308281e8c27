#pragma once

#include "04_Quillan/CursorController/CHIDArranger.h"
#include "04_Quillan/CursorController/HIDArrangerCallback.h"
#include "04_Quillan/CursorController/KyrnoPenDevice.h"
#include "04_Quillan/CursorController/KyrnoPenDriverLink.h"
#include "04_Quillan/CursorController/KyrnoPenUnitList.h"
#include "platform/foundation/Value.h"
#include "platform/input/InputInjector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class HidBackend;
class HidWatch;
struct HidService;
class InputDeviceSwitch;
class RunLoopThread;
} // namespace platform

// The observers of the pen controller (the virtual-mouse controller): every operation is called on the main
// thread; those an observer does not implement do nothing. Locations are global display coordinates.
class KyrnoPenControllerObserving {
public:
    using Device = std::shared_ptr<KyrnoPenDevice>;
    virtual ~KyrnoPenControllerObserving() = default;
    virtual void penDeviceAppeared(const Device&) {}
    virtual void penDeviceDestroyed(const Device&) {}
    virtual void penContactMove(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactLeftDown(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactLeftUp(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactLeftDrag(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactRightDown(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactRightUp(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactRightDrag(const Device&, std::uint32_t, platform::Point) {}
    virtual void penContactLocationInRange(const Device&, std::uint32_t, platform::Point, bool) {}
};

// What the pen controller asks of the rest of the application, on the main thread.
class KyrnoPenControllerServices {
public:
    virtual ~KyrnoPenControllerServices() = default;
    // Closes every quick tool bar.
    virtual void closeQuickToolBarControl() {}
    // Stores the text as the action of the usage record of the type.
    virtual void measureSingleEventAction(const std::string& /*action*/, int /*eventType*/) {}
};

// One action on its way to the main thread.
struct PenEventData {
    std::shared_ptr<KyrnoPenDevice> m_device;
    std::int32_t m_contact = 0;
    platform::Point m_location;
    PenEventAction m_action = PenEventAction::None;
    bool m_hasInRange = false;
    bool m_inRange = false;
};

struct KyrnoPenControllerObserverItem {
    KyrnoPenControllerObserving* m_obsever = nullptr; // not owned
    std::uint64_t m_eventMask = 0;
    void setEventMask(std::uint64_t mask) { m_eventMask = mask; }
};

// Sets the process-wide flag while the slide-show tools move the cursor themselves: the pen controller then drops
// every move and drag (downs and ups still pass).
void setDontMoveCursor(bool dontMove);
bool dontMoveCursor();

// Finds the maker's pen and touch units among the HID interfaces and delivers their contacts' actions to its
// observers on the main thread or, in system event mode, moves and clicks the system pointer through the input
// injector. Units are watched on a device-watch thread of its own while at least one observer is registered.
// Everything but the device actions is for the main thread.
class KyrnoPenController final : public KyrnoPenDeviceCallback, public HIDArrangerPenDevices {
public:
    // What the controller is made with; the defaults are the application's own.
    struct Environment {
        std::shared_ptr<platform::HidBackend> backend; // the Linux one when none
        // The unit list (personalities when no pen driver answers, the maker's ids); read from the application's
        // resources when none.
        std::shared_ptr<const KyrnoPenUnitList> units;
        std::shared_ptr<DriverAppPrivateProtocol> driverPrivate; // looked up when neither is given
        std::shared_ptr<DriverAppProtocol> driverPublic;
        bool lookUpDriver = true;
        std::shared_ptr<platform::InputDeviceSwitch> deviceSwitch; // the X one when none
        std::shared_ptr<KyrnoPenControllerServices> services; // quiet when none
        platform::InputInjector* injector = nullptr; // the shared one when none
    };

    static constexpr int kUsageEventTypeConnectedDevice = 6;

    KyrnoPenController();
    explicit KyrnoPenController(Environment environment);
    ~KyrnoPenController() override;
    KyrnoPenController(const KyrnoPenController&) = delete;
    KyrnoPenController& operator=(const KyrnoPenController&) = delete;

    // Observers; the first one starts watching, removing the last one stops it.
    void addObserver(KyrnoPenControllerObserving* observer);
    void removeObserver(KyrnoPenControllerObserving* observer);
    bool isWatching() const;
    // Runs the work on the device-watch thread after what waits there, and waits for it; false when not watching.
    bool performOnWatchThreadAndWait(std::function<void()> work);
    // The listed devices (an immutable snapshot, readable from any thread).
    std::shared_ptr<const HIDArrangerPenDeviceList> kyrnoPenDevices() const override;
    std::vector<std::shared_ptr<KyrnoPenDevice>> penDevices() const;

    // The pen driver's ignore switch; on Linux the matched units' X input devices are disabled and enabled again.
    void driverPause();
    void driverResume();
    bool isDriverPaused() const { return m_driverPaused; }
    void changeModeToSystem();
    void changeModeToVMPen();
    void setSiblingPenMode(bool sibling);
    bool isSystemMouseMode() override { return m_isSystemEventMode; }
    void resumeOrSuspend(bool resume);

    // The usage label of a unit: "KYRNO_DEVICE_1" to "KYRNO_DEVICE_6" for the maker's pen products, else empty.
    std::string getStrOfDeviceOXMTypeProductID(std::int64_t vendorID, std::int64_t productID) const;
    // Stores the label in usage record 6.
    void measurementMatchingDeviceInfoProductID(std::int64_t vendorID, std::int64_t productID);

    // Removal of a terminated unit (main thread; other threads hand it there).
    void hidDeviceServiceIsTerminated(const std::shared_ptr<KyrnoPenDevice>& device);
    // The personalities in use (name to matching dictionary).
    const platform::Value::Dictionary& matchingPersonalities() const { return m_matchingPersonalities; }
    CHIDArranger& hidArranger() { return *m_HidArrangerP; }

    // KyrnoPenDeviceCallback.
    void penContactAction(
        KyrnoPenDevice& device, PenEventAction action, std::uint32_t contact, platform::Point point) override;
    void penContactProximityVendorIDProductInRange(KyrnoPenDevice& device, std::uint32_t contact,
        std::uint32_t vendorID, std::uint32_t product, platform::Point point, bool inRange) override;

private:
    struct Alive {};
    // Watching, on the device-watch thread.
    void startCusrorChase();
    void stopCusrorChase();
    void attachNotifySource();
    void hidDevicesAppeared(const platform::HidService& service);
    void hidDeviceTerminated(const std::string& key);
    void resetCustomHIDDevices();
    void publishDevices();
    // penDeviceAppeared or penDeviceDestroyed, queued for the main thread.
    void sendDeviceToObservers(const std::shared_ptr<KyrnoPenDevice>& device,
        void (KyrnoPenControllerObserving::*operation)(const KyrnoPenControllerObserving::Device&));
    // Actions.
    void performEventOnMainThread(PenEventData data);
    void handleEvent(const PenEventData& data);
    // Posts one pointer event at the point (global display coordinates), noting it as the last point posted.
    void post(platform::MouseEventType type, platform::Point point);
    bool isTouchScreen(const KyrnoPenDevice& device) const;

    std::vector<KyrnoPenControllerObserverItem> m_observers;
    mutable std::mutex m_devicesMutex; // guards m_penDevices; the snapshot is published after each change
    std::vector<std::shared_ptr<KyrnoPenDevice>> m_penDevices;
    PublishedPenDeviceList m_publishedDevices;
    std::shared_ptr<platform::HidBackend> m_backend;
    std::shared_ptr<const KyrnoPenUnitList> m_units;
    std::shared_ptr<DriverAppProtocol> m_driverProxy;
    std::shared_ptr<DriverAppPrivateProtocol> m_driverProxy2;
    platform::Value::Dictionary m_matchingPersonalities;
    std::shared_ptr<platform::InputDeviceSwitch> m_deviceSwitch;
    std::shared_ptr<KyrnoPenControllerServices> m_services;
    platform::InputInjector* m_injector;
    std::unique_ptr<platform::RunLoopThread> m_notifyTargetRunLoop; // the device-watch thread while watching
    std::unique_ptr<platform::HidWatch> m_hid_iter; // made, used and ended on the device-watch thread
    std::atomic<bool> m_isSystemEventMode {false};
    std::atomic<bool> m_singlePenSiblingPenMode {false};
    std::atomic<bool> m_driverPaused {false};
    std::mutex m_postMutex; // guards m_lastPoint and the press counters, and keeps posts in order
    std::int16_t m_lastPointX = 0, m_lastPointY = 0;
    std::int32_t m_leftDownCount = 0;
    std::int32_t m_rightDownCount = 0;
    std::unique_ptr<CHIDArranger> m_HidArrangerP;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>(); // queued work checks it on the main thread
};
