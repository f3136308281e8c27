#pragma once

#include "platform/media/UsbTransport.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A USB transport from a script, recording every open, close and request in order: devices with
// their configuration descriptor bytes, and a responder that answers the requests.
class RecordingUsbTransport : public UsbTransport {
public:
    struct Device {
        UsbDeviceInfo info;
        std::optional<Bytes> descriptor;
        // The VideoControl interface's number; none: the device has no such interface.
        std::optional<std::uint8_t> videoControlInterface;
    };
    struct Request {
        std::string target; // "device" or "interface"
        std::uint8_t bmRequestType = 0;
        std::uint8_t bRequest = 0;
        std::uint16_t wValue = 0;
        std::uint16_t wIndex = 0;
        std::uint16_t wLength = 0;
        // The bytes sent with a SET request.
        Bytes data;
    };
    // Answers a request: the bytes read (GET) or any value (SET) on success, none on failure.
    using Responder = std::function<std::optional<Bytes>(const Request&)>;

    void addDevice(Device device);
    void setResponder(Responder responder);
    void setOpenFails(bool fails) { m_openFails = fails; }

    // Everything in order: "device open", "interface close", "entities 1 2", and one line per
    // request ("device request a1 81 0b00 0100 2").
    std::vector<std::string> log() const;
    std::vector<Request> requests() const;
    void clear();

    std::vector<UsbDeviceInfo> devices() override;
    std::optional<Bytes> configurationDescriptor(const UsbDeviceInfo& device, std::uint8_t index) override;
    std::shared_ptr<UsbRequestTarget> deviceTarget(const UsbDeviceInfo& device) override;
    std::optional<Interface> findInterface(
        const UsbDeviceInfo& device, std::uint8_t interfaceClass, std::uint8_t interfaceSubClass) override;

private:
    class Target;
    const Device* find(const UsbDeviceInfo& info) const;
    void note(std::string line);
    bool answer(const std::string& target, UsbDeviceRequest& request);

    mutable std::mutex m_mutex;
    std::vector<Device> m_devices;
    Responder m_responder;
    bool m_openFails = false;
    std::vector<std::string> m_log;
    std::vector<Request> m_requests;
};

} // namespace platform
