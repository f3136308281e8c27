#pragma once

#include "platform/media/MediaDeviceProvider.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// A BGRA picture of four coloured quarters (red top left, green top right, blue bottom left, yellow
// bottom right) with the counter written in white digits across the middle.
VideoFrame renderSyntheticFrame(std::int32_t width, std::int32_t height, std::uint64_t counter);
// That picture as a Motion-JPEG camera sends it: JPEG at the quality given (0 to 100).
Bytes renderSyntheticJPEG(std::int32_t width, std::int32_t height, std::uint64_t counter, int quality);
// `frames` samples of a 440 Hz sine tone, mono, signed 16-bit, at `sampleRate`, from sample `first` on.
AudioBuffer renderSyntheticTone(std::int32_t sampleRate, std::uint64_t first, std::int32_t frames);

// Access answers set by a script: a status per media type and the requests that wait for an answer.
class SyntheticMediaAuthorization : public MediaAuthorization {
public:
    bool offersAuthorizationStatus() const override { return m_offersStatus; }
    int authorizationStatusForMediaType(MediaType type) override;
    bool offersAccessRequest() const override { return m_offersRequest; }
    void requestAccessForMediaType(MediaType type, std::function<void(bool)> answer) override;

    void setChosenVideoDevice(std::optional<std::string> uniqueID) override;
    // The camera last handed in with setChosenVideoDevice.
    std::optional<std::string> chosenVideoDevice() const;

    void setStatus(MediaType type, int status);
    void setOffersAuthorizationStatus(bool offers) { m_offersStatus = offers; }
    void setOffersAccessRequest(bool offers) { m_offersRequest = offers; }
    // The media types asked so far, in order.
    std::vector<MediaType> requests() const;
    bool hasPendingRequest(MediaType type) const;
    // Answers the oldest open request of that type on the calling thread; the status follows the answer.
    bool answerRequest(MediaType type, bool granted);

private:
    mutable std::mutex m_mutex;
    std::map<MediaType, int> m_status;
    std::optional<std::string> m_chosenVideoDevice;
    bool m_offersStatus = true;
    bool m_offersRequest = true;
    std::vector<MediaType> m_requests;
    std::vector<std::pair<MediaType, std::function<void(bool)>>> m_pending;
};

// Devices and events from a script. Events reach the handler on the thread that scripts them (a
// test's own "device thread"); inputs capture synthetic pictures and a tone on capture threads of
// their own.
class SyntheticMediaDeviceProvider : public MediaDeviceProvider {
public:
    struct UsbIdentity {
        std::uint16_t vendorID = 0;
        std::uint16_t productID = 0;
        std::uint32_t locationID = 0;
        std::optional<std::string> productName;
        std::optional<std::string> serialNumber;
    };
    struct DeviceSpec {
        std::string localizedName;
        MediaType mediaType = MediaType::Video;
        std::vector<CaptureDeviceFormat> formats;
        std::optional<UsbIdentity> usb;
        // Empty: a USB video device gets the USB unique id, any other device a name of its own.
        std::string uniqueID;
        // 0: "usb " with a USB identity, else built in.
        std::uint32_t transportType = 0;
        // The input cannot be made (as a device that fails to open).
        bool inputFails = false;
    };

    // The provider with no device.
    SyntheticMediaDeviceProvider() = default;
    // The demonstration set of the running program: the maker's document camera (QRT4) with its
    // microphone, another vendor's webcam, and a built-in microphone.
    static std::unique_ptr<SyntheticMediaDeviceProvider> demonstration();

    // Lists a device without an event.
    std::shared_ptr<CaptureDevice> addDevice(DeviceSpec spec);
    // Lists a device, then reports it connected.
    std::shared_ptr<CaptureDevice> connectDevice(DeviceSpec spec);
    // Takes the device off the lists, then reports it disconnected. False when it is not listed.
    bool disconnectDevice(const std::string& uniqueID);
    std::shared_ptr<CaptureDevice> device(const std::string& uniqueID) const;
    // How many inputs were made for the device.
    int inputCount(const std::string& uniqueID) const;

    SyntheticMediaAuthorization& syntheticAuthorization() { return m_authorization; }

    std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(MediaType type) override;
    std::optional<Value::Dictionary> usbDevicePropertiesWithLocationID(std::uint32_t locationID) override;
    std::optional<Value::Dictionary> usbDevicePropertiesOfAudioDevice(const std::string& uniqueID) override;
    std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(
        const std::shared_ptr<CaptureDevice>& device, Error* error = nullptr) override;
    MediaAuthorization& authorization() override { return m_authorization; }
    void startWatching(EventHandler handler) override;
    void stopWatching() override;

private:
    struct Entry {
        DeviceSpec spec;
        std::shared_ptr<CaptureDevice> device;
        int inputs = 0;
    };
    void report(MediaDeviceEvent event);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_nextOwnID = 1;
    EventHandler m_handler;
    SyntheticMediaAuthorization m_authorization;
};

} // namespace platform
