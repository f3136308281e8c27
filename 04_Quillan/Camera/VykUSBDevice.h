#pragma once

// The attached document cameras of the supported models and their status requests.

#include "04_Quillan/Camera/VykDeviceInfo.h"
#include "04_Quillan/Camera/VykUSBTransport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One attached camera: its VideoControl interface and a fresh record of its model (none when its
// serial number names no supported model).
class VykUSBDevice {
public:
    // None when the camera has no VideoControl interface.
    static std::unique_ptr<VykUSBDevice> initWithDevice(const VykUSBDeviceIdentity& device, VykUSBTransport& transport);

    // Asks the camera for its buttons: the decoded status with the event it calls for in `event`;
    // -1 (record unchanged, no event) when a request fails.
    std::int32_t getBtnStatus(std::shared_ptr<const VykNotification>& event);
    const VykUSBDeviceIdentity& device() const { return _device; }
    const VykDeviceInfo* deviceInfo() const { return _deviceInfo.get(); }

    // The text of a serial-number string descriptor: the low byte of each character, within the
    // length the device returned and the descriptor's own length; none for fewer than two characters.
    static std::optional<std::string> getSerialNumber(const platform::Bytes& descriptor);

private:
    VykUSBDevice(const VykUSBDeviceIdentity& device, VykUSBTransport& transport)
        : _transport(transport), _device(device)
    {
    }

    VykUSBTransport& _transport;
    std::unique_ptr<VykDeviceInfo> _deviceInfo;
    VykUSBDeviceIdentity _device;
    std::uint8_t _interfaceNumber = 0;
};

// The attached cameras of the supported models, kept up to date from the transport's attach and
// detach reports.
class VykUSBDeviceCore {
public:
    explicit VykUSBDeviceCore(VykUSBTransport& transport) : _transport(transport) {}
    ~VykUSBDeviceCore();
    VykUSBDeviceCore(const VykUSBDeviceCore&) = delete;
    VykUSBDeviceCore& operator=(const VykUSBDeviceCore&) = delete;

    // Watches for each supported model: 0, or -1 when a watch cannot be set up.
    std::int32_t runUSBConnectionCheck();
    // 1 when at least one camera is attached, else 0.
    std::int32_t getUSBConnectionStatus() const { return _added_devices.empty() ? 0 : 1; }
    // -1 with no camera; otherwise the status of the first camera whose poll calls for an event
    // (that event in `event`), or 0 when none does.
    std::int32_t getBtnStatus(std::shared_ptr<const VykNotification>& event);
    void deviceAdded(const VykUSBDeviceIdentity& device);
    void deviceTerminated(const std::string& key);
    const std::vector<std::unique_ptr<VykUSBDevice>>& devices() const { return _added_devices; }

private:
    VykUSBTransport& _transport;
    std::vector<int> _watches;
    std::vector<std::unique_ptr<VykUSBDevice>> _added_devices;
};
