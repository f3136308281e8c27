#pragma once

#include "platform/media/MediaDeviceProvider.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A sound card as udev describes it, and the USB device it belongs to.
struct SoundCardIdentity {
    std::string cardID; // the ALSA card id ("Camera")
    std::string idPath; // ID_PATH ("pci-0000:00:1f.3", "pci-0000:00:14.0-usb-0:1.4:1.2")
    std::string idID; // ID_ID ("usb-Maker_Camera_0001-02")
    std::uint32_t transportType = TransportType::BuiltIn;
    std::optional<Value::Dictionary> usbProperties;
};

// The card of an audio input by its id (an ALSA "hw:CARD=<id>,DEV=0" name, or a sound server's
// source name built from ID_ID or ID_PATH); none when no card matches.
std::optional<std::size_t> soundCardForAudioDevice(
    const std::string& audioID, const std::vector<SoundCardIdentity>& cards);
// How an audio input without a card is attached: Bluetooth for "bluez" sources, virtual for monitors.
std::uint32_t transportTypeOfCardlessAudioDevice(const std::string& audioID);

// What the access check knows of one video node: the camera it belongs to, whether it captures (as
// far as udev tells for a node that cannot be opened) and whether opening it was refused (EACCES).
struct VideoNodeAccess {
    std::string uniqueID;
    bool capture = false;
    bool denied = false;
};
// Whether camera access counts as refused: for a chosen camera that is present, when none of its capture
// nodes can be opened; otherwise when there are capture nodes and none of them can be opened.
bool videoAccessDenied(const std::vector<VideoNodeAccess>& nodes, const std::optional<std::string>& chosen);

// The video node (/dev/videoN) that captures for the USB device at that location; empty when none.
std::string videoNodeOfUsbLocation(std::uint32_t locationID);

// Cameras through V4L2 and libudev, microphones through Qt Multimedia (they need an application
// object) with their identity from their udev sound card. Hot-plug and in-use polling run on the
// provider's device thread between startWatching and stopWatching.
class LinuxMediaDeviceProvider : public MediaDeviceProvider {
public:
    LinuxMediaDeviceProvider();
    ~LinuxMediaDeviceProvider() override;

    // Whether libudev could be opened.
    bool hasUdev() const;
    bool isWatching() const;

    std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(MediaType type) override;
    std::optional<Value::Dictionary> usbDevicePropertiesWithLocationID(std::uint32_t locationID) override;
    std::optional<Value::Dictionary> usbDevicePropertiesOfAudioDevice(const std::string& uniqueID) override;
    std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(
        const std::shared_ptr<CaptureDevice>& device, Error* error = nullptr) override;
    MediaAuthorization& authorization() override;
    void startWatching(EventHandler handler) override;
    void stopWatching() override;

    // A capture thread found the device taken by another program: it is marked in use on the device
    // thread, which then tries it each second until it is free.
    void reportBusy(const std::shared_ptr<CaptureDevice>& device);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
