#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A USB device request as the USB Video Class control requests use it; multi-byte values on the wire
// are little-endian. `pData` points to at least `wLength` bytes; `wLenDone` is set when it was sent.
struct UsbDeviceRequest {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    std::uint8_t* pData = nullptr;
    std::uint32_t wLenDone = 0;
};

// Where requests to a camera's controls go: the device or its VideoControl interface. Opened only
// for the length of one request. Each request answers within 100 ms (a request the device does not
// answer in time fails).
class UsbRequestTarget {
public:
    virtual ~UsbRequestTarget() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool sendRequest(UsbDeviceRequest& request) = 0;
    // The ids of the camera terminal and the processing unit, as the configuration descriptor gives
    // them, for backends that address controls by entity kind.
    virtual void setEntityIDs(std::uint8_t cameraTerminalID, std::uint8_t processingUnitID) = 0;
};

struct UsbDeviceInfo {
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::uint32_t locationID = 0;
    // The backend's own key of the device (bus and port chain).
    std::string key;
};

// The USB devices of the machine, their descriptors, and the road of control requests to them.
// The real backend reads descriptors through libusb without opening or claiming anything and sends
// the cameras' control requests through the video node's V4L2 controls; a recording fake in tests.
class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    virtual std::vector<UsbDeviceInfo> devices() = 0;
    // Configuration descriptor `index` as bytes (the configuration descriptor, then every interface,
    // class-specific and endpoint descriptor); none when it cannot be read.
    virtual std::optional<Bytes> configurationDescriptor(const UsbDeviceInfo& device, std::uint8_t index) = 0;
    // The device object, for device requests.
    virtual std::shared_ptr<UsbRequestTarget> deviceTarget(const UsbDeviceInfo& device) = 0;
    // The first interface of that class and subclass with its interface number; none when there is none.
    struct Interface {
        std::shared_ptr<UsbRequestTarget> target;
        std::uint8_t interfaceNumber = 0;
    };
    virtual std::optional<Interface> findInterface(
        const UsbDeviceInfo& device, std::uint8_t interfaceClass, std::uint8_t interfaceSubClass) = 0;

    // The libusb backend, or a transport with no device when QUILLAN_SYNTHETIC_MEDIA is set.
    static std::unique_ptr<UsbTransport> createDefault();
};

} // namespace platform
