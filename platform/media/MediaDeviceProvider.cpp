/*
 * Chooses the backend for capture devices and for USB access. Both factories ask the same
 * environment variable, so synthetic cameras come with a transport that lists no USB devices, and
 * the Linux devices come with libusb. The variable is read on each call, so it has to be set
 * before the first factory runs and stay unchanged between the two.
 */
#include "platform/media/MediaDeviceProvider.h"
#include "platform/media/LibusbTransport.h"
#include "platform/media/LinuxMediaDevices.h"
#include "platform/media/SyntheticMediaDevices.h"

#include <cstdlib>

namespace platform {

namespace {

bool syntheticRequested()
{
    const char* value = std::getenv(MediaDeviceProvider::SyntheticVariable);
    // getenv answers null for an unset variable, so the pointer is tested before its first
    // character is read.
    return value && *value;
}

// A transport with no USB device, beside the synthetic cameras.
class EmptyUsbTransport : public UsbTransport {
public:
    std::vector<UsbDeviceInfo> devices() override { return {}; }
    std::optional<Bytes> configurationDescriptor(const UsbDeviceInfo&, std::uint8_t) override { return std::nullopt; }
    std::shared_ptr<UsbRequestTarget> deviceTarget(const UsbDeviceInfo&) override { return nullptr; }
    std::optional<Interface> findInterface(const UsbDeviceInfo&, std::uint8_t, std::uint8_t) override
    {
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<MediaDeviceProvider> MediaDeviceProvider::createDefault()
{
    if (syntheticRequested())
        return SyntheticMediaDeviceProvider::demonstration();
    return std::make_unique<LinuxMediaDeviceProvider>();
}

std::unique_ptr<UsbTransport> UsbTransport::createDefault()
{
    if (syntheticRequested())
        return std::make_unique<EmptyUsbTransport>();
    return std::make_unique<LibusbTransport>();
}

} // namespace platform
