#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/media/CaptureSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether the program may use cameras and microphones: 0 not determined, 1 restricted, 2 denied,
// 3 authorized.
class MediaAuthorization {
public:
    enum Status : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    virtual ~MediaAuthorization() = default;
    virtual bool offersAuthorizationStatus() const { return true; }
    virtual int authorizationStatusForMediaType(MediaType type) = 0;
    virtual bool offersAccessRequest() const { return true; }
    // The camera the status of video is asked for (its unique id); none: no camera chosen yet. A
    // backend that judges access per camera judges this one.
    virtual void setChosenVideoDevice(std::optional<std::string> uniqueID) { (void)uniqueID; }
    // Asks the user; `answer` comes later, on a thread of the backend's choosing.
    virtual void requestAccessForMediaType(MediaType type, std::function<void(bool granted)> answer) = 0;
};

// A change of the device lists, reported on the provider's device thread.
struct MediaDeviceEvent {
    enum class Kind { Connected, Disconnected };
    Kind kind = Kind::Connected;
    std::shared_ptr<CaptureDevice> device;
};

// The capture devices of the machine and what they need: their lists, the USB registry behind them,
// inputs that capture from them, hot-plug events and the access rules. A real backend (V4L2 cameras,
// Qt Multimedia microphones, libudev for the USB identity and hot-plug) and a synthetic one.
class MediaDeviceProvider {
public:
    using EventHandler = std::function<void(const MediaDeviceEvent&)>;

    virtual ~MediaDeviceProvider() = default;

    // The devices of a media type as they are now; the same object for a device that stayed.
    virtual std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(MediaType type) = 0;
    // The registry properties of the USB device at that location id (keys of UsbPropertyKey).
    virtual std::optional<Value::Dictionary> usbDevicePropertiesWithLocationID(std::uint32_t locationID) = 0;
    // The registry properties of the USB device that holds the microphone with that unique id.
    virtual std::optional<Value::Dictionary> usbDevicePropertiesOfAudioDevice(const std::string& uniqueID) = 0;
    // An input capturing from the device; none (and `error` set) when it cannot be opened.
    virtual std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(
        const std::shared_ptr<CaptureDevice>& device, Error* error = nullptr) = 0;
    virtual MediaAuthorization& authorization() = 0;

    // Hot-plug events go to the handler (on the device thread) between start and stop; stop joins
    // the device thread.
    virtual void startWatching(EventHandler handler) = 0;
    virtual void stopWatching() = 0;

    // The environment variable that makes `createDefault` answer the synthetic backend with its
    // demonstration devices (for screenshots under Xvfb).
    static constexpr const char* SyntheticVariable = "QUILLAN_SYNTHETIC_MEDIA";
    // The real backend, or the synthetic one when QUILLAN_SYNTHETIC_MEDIA is set to a non-empty value.
    static std::unique_ptr<MediaDeviceProvider> createDefault();
};

} // namespace platform
