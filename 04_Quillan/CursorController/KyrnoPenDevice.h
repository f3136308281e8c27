#pragma once

#include "04_Quillan/CursorController/HIDArrangerCallback.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class HidBackend;
struct HidService;
} // namespace platform
class CHIDArranger;
class KyrnoPenDevice;

// The actions of a contact as they travel from a pen device to the pen controller; the number is the pending code
// of the device's filter (0 none).
enum class PenEventAction : std::uint32_t {
    None = 0,
    LeftDown = 1,
    LeftUp = 2,
    RightDown = 3,
    RightUp = 4,
    Move = 5,
    LeftDrag = 6,
    RightDrag = 7,
    InRange = 8, // a proximity change; never pending
};

// What a pen device hands on (implemented by the pen controller). Points are global display coordinates.
class KyrnoPenDeviceCallback {
public:
    virtual ~KyrnoPenDeviceCallback() = default;
    // Move, down, up and drag actions of a contact.
    virtual void penContactAction(
        KyrnoPenDevice& device, PenEventAction action, std::uint32_t contact, platform::Point point) = 0;
    virtual void penContactProximityVendorIDProductInRange(KyrnoPenDevice& device, std::uint32_t contact,
        std::uint32_t vendorID, std::uint32_t product, platform::Point point, bool inRange) = 0;
    virtual bool isSystemMouseMode() = 0;
};

// One matched interface of a pen or touch unit: owns its HIDDevice, receives its handler's actions, drops a move or
// drag of a contact while one of that kind still waits to be handled, and passes the rest to the controller. One
// mutex guards the button sets, in-range bits, press count and pending codes.
class KyrnoPenDevice final : public HIDArrangerPenDevice, public std::enable_shared_from_this<KyrnoPenDevice> {
public:
    static constexpr std::uint32_t kMaxContacts = 12;

    // Opens the interface on the calling thread (the device-watch thread); a device whose interface cannot be used
    // exists with 0 contacts.
    static std::shared_ptr<KyrnoPenDevice> initWithDeviceOwnerHidArranger(platform::HidBackend& backend,
        const platform::HidService& service, KyrnoPenDeviceCallback* owner, CHIDArranger* hidArranger);
    ~KyrnoPenDevice() override;
    KyrnoPenDevice(const KyrnoPenDevice&) = delete;
    KyrnoPenDevice& operator=(const KyrnoPenDevice&) = delete;

    // HIDEventHandlerCallback.
    void contactMoveMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactLeftMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactLeftMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactLeftDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactRightMouseDownXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactRightMouseUpXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactRightDragMouseToXY(std::uint32_t contact, std::int32_t x, std::int32_t y) override;
    void contactProximityXYVendorIDProductInRange(std::uint32_t contact, std::int32_t x, std::int32_t y,
        std::uint32_t vendorID, std::uint32_t product, bool inRange) override;
    bool isSystemMouseMode() override;
    bool isDriverPause() override { return false; }
    HIDDevice* hidDevice() const override { return m_hidDevice.get(); }

    // The contact's waiting action was handled: the next move or drag of it passes.
    void eventHandled(std::uint32_t contact);
    // Every held button is released and every contact leaves range.
    void reset();
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    std::uint32_t numContacts() const;
    // Kept from the opening, so a closed device still names the virtual mice of its contacts.
    std::uint64_t identifier() const { return m_identifier; }
    void getPageUsage(std::int32_t* page, std::int32_t* usage) const;
    void getReportIdReportId(std::int64_t contactIndex, std::int64_t* reportId) const;
    // The interface's key (its hidraw node's sysfs path).
    const std::string& serviceKey() const { return m_serviceKey; }
    // Closes the interface (after a last reset); the device stays with 0 contacts and hands nothing on.
    void close();

    // Bookkeeping of the controller: bits 3c (left) and 3c + 1 (right) of contact c, held on the virtual-mouse and
    // on the system side; left presses delivered to the virtual mice; contacts in range there (bit c). Every access
    // is under the device's mutex.
    struct Buttons {
        std::uint64_t vmbutton = 0;
        std::uint64_t sysbutton = 0;
        std::int32_t vmLeftDownCount = 0;
        std::int32_t vmInRange = 0;
    };
    template <typename Change>
    auto withButtons(Change change)
    {
        std::lock_guard lock(m_mutex);
        return change(m_buttons);
    }
    Buttons buttons() const
    {
        std::lock_guard lock(m_mutex);
        return m_buttons;
    }

private:
    KyrnoPenDevice() = default;
    // The filter: false when the action is dropped.
    bool passes(std::uint32_t contact, PenEventAction action);
    void action(PenEventAction action, std::uint32_t contact, std::int32_t x, std::int32_t y);

    std::atomic<KyrnoPenDeviceCallback*> m_owner {nullptr};
    std::string m_serviceKey;
    std::uint64_t m_identifier = 0;
    std::atomic<bool> m_paused {false};
    mutable std::mutex m_mutex;
    Buttons m_buttons;
    std::array<PenEventAction, kMaxContacts> m_processingEvent {};
    std::unique_ptr<HIDDevice> m_hidDevice; // last: it goes first, while the rest still serves its last actions
};
