#pragma once

// The road of the button monitor to the document cameras over USB: attach and detach of cameras of
// given ids, the serial-number descriptor, the VideoControl interface and the status requests.
// Every report arrives on the thread that calls watch() and handleEvents() (the main thread).

#include "platform/foundation/Bytes.h"
#include "platform/media/UsbTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A camera as the transport knows it: its ids, location and the transport's own key of it.
using VykUSBDeviceIdentity = platform::UsbDeviceInfo;

class VykUSBTransport {
public:
    using Attached = std::function<void(const VykUSBDeviceIdentity&)>;
    using Detached = std::function<void(const std::string& key)>;

    virtual ~VykUSBTransport() = default;
    // Reports each attached device of these ids (before answering) and each one attached later,
    // and the detaching of devices; none when the watch cannot be set up.
    virtual std::optional<int> watch(
        std::uint16_t vendorID, std::uint16_t productID, Attached attached, Detached detached) = 0;
    virtual void unwatch(int watch) = 0;
    // Delivers the attach and detach reports that have come in since the last call; never waits.
    virtual void handleEvents() = 0;
    // The serial-number string descriptor in language 0x0409, as many bytes as the device returned
    // (at most 128); none when it cannot be read.
    virtual std::optional<platform::Bytes> serialNumberDescriptor(const VykUSBDeviceIdentity& device) = 0;
    // The number of the device's VideoControl interface; none when it has none.
    virtual std::optional<std::uint8_t> videoControlInterface(const VykUSBDeviceIdentity& device) = 0;
    // Sends a device-to-host control request and fills `pData`; false on failure or when the device
    // has not answered within 100 ms.
    virtual bool controlRequest(const VykUSBDeviceIdentity& device, platform::UsbDeviceRequest& request) = 0;

    // libusb: vendor requests as control transfers without claiming an interface, class requests to
    // an extension unit through the video node's UVCIOC_CTRL_QUERY. No device when
    // QUILLAN_SYNTHETIC_MEDIA is set.
    static std::unique_ptr<VykUSBTransport> createDefault();
};
