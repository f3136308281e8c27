#pragma once

#include "platform/foundation/Error.h"
#include "platform/media/MediaTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// One capture device: a camera (video) or a microphone (audio), as a provider lists it. The object
// stands for the device while the provider lists it; a device that goes and comes back is a new
// object. Its description never changes; its configuration (active format and frame time) may be
// changed between `lockForConfiguration` and `unlockForConfiguration`, and running capture picks
// the change up. Thread-safe.
class CaptureDevice {
public:
    struct Description {
        std::string uniqueID;
        std::string localizedName;
        std::uint32_t transportType = TransportType::Other;
        MediaType mediaType = MediaType::Video;
        std::vector<CaptureDeviceFormat> formats;
        // Where the backend finds the device (a device node, a sound card, a script entry).
        std::string backendPath;
    };

    explicit CaptureDevice(Description description);
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const std::string& uniqueID() const { return m_description.uniqueID; }
    const std::string& localizedName() const { return m_description.localizedName; }
    std::uint32_t transportType() const { return m_description.transportType; }
    bool hasMediaType(MediaType type) const { return m_description.mediaType == type; }
    MediaType mediaType() const { return m_description.mediaType; }
    const std::vector<CaptureDeviceFormat>& formats() const { return m_description.formats; }
    const std::string& backendPath() const { return m_description.backendPath; }

    // Fails while the device is gone or when its backend refuses (then `error` says why).
    bool lockForConfiguration(Error* error = nullptr);
    void unlockForConfiguration();

    // The first format until another is set.
    CaptureDeviceFormat activeFormat() const;
    // Only while locked, and only one of `formats()`; answers whether it was taken.
    bool setActiveFormat(const CaptureDeviceFormat& format);
    // Invalid (the format's own rate) until set.
    FrameDuration activeVideoMinFrameDuration() const;
    bool setActiveVideoMinFrameDuration(FrameDuration duration);
    // Grows with every change of the configuration; capture threads restart when it moves.
    std::uint64_t configurationGeneration() const { return m_generation.load(); }

    // Whether another program holds the device. Backends set it; a change tells the observers on the
    // setting thread (the device thread).
    bool isInUseByAnotherApplication() const { return m_inUse.load(); }
    void setInUseByAnotherApplication(bool inUse);

    using Token = std::uint64_t;
    Token addInUseObserver(std::function<void()> observer);
    // After it returns the observer is not called again and calls of it on other threads have ended.
    void removeInUseObserver(Token token);

    // Backend switches: a refused configuration lock, and the device's departure.
    void setRefusesConfigurationLock(bool refuses) { m_refusesLock = refuses; }
    void setDisconnected() { m_disconnected = true; }
    bool isConnected() const { return !m_disconnected.load(); }

private:
    struct Observer;

    const Description m_description;
    mutable std::mutex m_mutex;
    int m_lockCount = 0;
    CaptureDeviceFormat m_activeFormat;
    FrameDuration m_minFrameDuration;
    std::atomic<std::uint64_t> m_generation {0};
    std::atomic<bool> m_inUse {false};
    std::atomic<bool> m_refusesLock {false};
    std::atomic<bool> m_disconnected {false};
    std::mutex m_observerMutex;
    std::vector<std::shared_ptr<Observer>> m_observers;
    Token m_nextToken = 1;
};

} // namespace platform
