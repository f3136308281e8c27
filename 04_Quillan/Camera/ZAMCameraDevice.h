#pragma once

#include "platform/foundation/Value.h"
#include "platform/media/MediaDeviceProvider.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The maker's USB vendor id as four lower-case hexadecimal digits, and the serial-number prefixes
// of its document cameras.
extern const std::string vendorID_KYRNO;
extern const std::string serialNumberPrefix_QRT2;
extern const std::string serialNumberPrefix_QRT4;
extern const std::string serialNumberPrefix_QRT;

// One capture device with the USB identity behind it and its kind: 0 other vendors (or no USB
// entry), 1 a device of the maker that is no document camera, 2 to 4 the maker's document cameras
// by serial-number prefix ("QRT2" 2, "QRT4" 4, other "QRT" 3).
class ZAMCameraDevice {
public:
    // None without a device.
    static std::shared_ptr<ZAMCameraDevice> initWithDevice(
        std::shared_ptr<platform::CaptureDevice> device, platform::MediaDeviceProvider& provider);

    const std::shared_ptr<platform::CaptureDevice>& captureDevice() const { return m_captureDevice; }
    const std::string& uniqueID() const { return m_uniqueID; }
    std::int32_t vendorID() const { return m_vendorID; }
    std::int32_t productID() const { return m_productID; }
    std::uint32_t locationID() const { return m_locationID; }
    const std::string& productName() const { return m_productName; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    std::int32_t deviceKind() const { return m_deviceKind; }

    std::string description() const;

    // The kind of a USB device's registry properties (keys of platform::UsbPropertyKey).
    static std::int32_t deviceKindWithProperties(const platform::Value::Dictionary& properties);

private:
    ZAMCameraDevice() = default;
    std::optional<platform::Value::Dictionary> usbDevicePropertyWithVideoUniqueID(
        const std::string& uniqueID, platform::MediaDeviceProvider& provider);
    std::optional<platform::Value::Dictionary> usbDevicePropertyWithAudioUniqueID(
        const std::string& uniqueID, platform::MediaDeviceProvider& provider);

    std::shared_ptr<platform::CaptureDevice> m_captureDevice;
    std::string m_uniqueID;
    std::int32_t m_vendorID = 0;
    std::int32_t m_productID = 0;
    std::uint32_t m_locationID = 0;
    std::string m_productName;
    std::string m_name;
    std::int32_t m_deviceKind = 0;
};
