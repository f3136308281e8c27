#pragma once

#include "platform/media/UsbTransport.h"

#include <libusb.h>

#include <vector>

namespace platform {

// The machine's USB devices through libusb: identities and configuration descriptors read without
// opening or claiming any device (users reach their cameras' video nodes, rarely the USB nodes);
// control requests go to the video node's V4L2 controls.
class LibusbTransport : public UsbTransport {
public:
    LibusbTransport();
    ~LibusbTransport() override;
    LibusbTransport(const LibusbTransport&) = delete;
    LibusbTransport& operator=(const LibusbTransport&) = delete;

    bool hasContext() const { return m_context != nullptr; }

    std::vector<UsbDeviceInfo> devices() override;
    std::optional<Bytes> configurationDescriptor(const UsbDeviceInfo& device, std::uint8_t index) override;
    std::shared_ptr<UsbRequestTarget> deviceTarget(const UsbDeviceInfo& device) override;
    std::optional<Interface> findInterface(
        const UsbDeviceInfo& device, std::uint8_t interfaceClass, std::uint8_t interfaceSubClass) override;

    // The descriptor bytes of a parsed configuration: the configuration descriptor, its extra bytes,
    // then each interface setting with its extra (class-specific) bytes and its endpoints.
    static Bytes serializeConfiguration(const libusb_config_descriptor& configuration);

private:
    template <typename Use>
    bool withConfiguration(const UsbDeviceInfo& device, std::uint8_t index, Use use);

    libusb_context* m_context = nullptr;
};

} // namespace platform
