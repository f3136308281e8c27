#pragma once

#include "04_Quillan/Camera/ZAMCameraDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaDeviceProvider.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ZAMCameraMainThread;

// Notifications of the device manager on the default centre; the object is the platform::CaptureDevice
// concerned (alive while the notification is posted).
extern const char* const ZAMCameraWasConnectedNotification;
extern const char* const ZAMCameraWasDisconnectedNotification;
extern const char* const ZAMCameraInUseByAnotherApplicationNotification;

// The process-wide lists of cameras and microphones, rebuilt from the provider at every refresh, and
// the reports of connection, disconnection and use by another program. Main thread; the in-use
// notification is posted on the device thread that reports the change.
class ZAMCameraDeviceManager {
public:
    ZAMCameraDeviceManager(platform::MediaDeviceProvider& provider, ZAMCameraMainThread& mainThread,
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
    ~ZAMCameraDeviceManager();
    ZAMCameraDeviceManager(const ZAMCameraDeviceManager&) = delete;
    ZAMCameraDeviceManager& operator=(const ZAMCameraDeviceManager&) = delete;

    // The shared manager over the installed provider and main thread (the defaults: the provider of
    // MediaDeviceProvider::createDefault and Qt's main thread), made on first use.
    static ZAMCameraDeviceManager& sharedCameraDeviceManager();
    static void startManager();
    // Stops and releases the shared manager and the default provider it was made over; the next use
    // makes new ones.
    static void terminateManager();
    // What the shared manager is made over; both must outlive it. Null restores the default.
    static void setSharedEnvironment(platform::MediaDeviceProvider* provider, ZAMCameraMainThread* mainThread);

    void startObserving();
    void stopObserving();
    bool isObserving() const { return m_observing; }

    void refreshDevices();
    void refreshVideoDevices();
    void refreshAudioDevices();
    std::string displayName(const ZAMCameraDevice& device);

    const std::vector<std::shared_ptr<ZAMCameraDevice>>& videoDeviceList() const { return m_videoDeviceList; }
    const std::vector<std::shared_ptr<ZAMCameraDevice>>& audioDeviceList() const { return m_audioDeviceList; }

    std::shared_ptr<ZAMCameraDevice> videoDeviceWithDevice(const platform::CaptureDevice* device) const;
    std::shared_ptr<ZAMCameraDevice> audioDeviceWithDevice(const platform::CaptureDevice* device) const;
    std::shared_ptr<ZAMCameraDevice> audioDeviceWithUniqueID(const std::string& uniqueID) const;
    std::shared_ptr<ZAMCameraDevice> audioDeviceWithLocationId(std::uint32_t locationID) const;
    bool hasAudioDeviceWithLocationId(std::uint32_t locationID) const;
    std::shared_ptr<ZAMCameraDevice> defaultAudioDevice();

    void bindToObject(const std::shared_ptr<platform::CaptureDevice>& device);
    void unbindAllObject();

    void devicesDidChange(const platform::MediaDeviceEvent& event);
    void deviceWasDisconnected(const platform::MediaDeviceEvent& event);

    platform::MediaDeviceProvider& provider() { return m_provider; }
    std::string description() const;

    // The maker's video unique id: 18 characters, "0x", the maker's vendor digits from the eleventh.
    static bool isKyrnoVideoDevice(const std::string& uniqueID);
    // Whether `a` sorts before `b`: the maker's cameras first, among themselves by location id.
    static bool videoSrcSort(const std::string& a, const std::string& b);
    // Ids with "kyrno" (any case) first, then by the ids as text.
    static bool audioSrcSort(const std::string& a, const std::string& b);

private:
    void observeInUse(platform::CaptureDevice* device);

    platform::MediaDeviceProvider& m_provider;
    ZAMCameraMainThread& m_mainThread;
    platform::NotificationCenter& m_center;
    // Tasks handed to the main thread run only while the manager lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    bool m_observing = false;
    struct Binding {
        std::shared_ptr<platform::CaptureDevice> device;
        platform::CaptureDevice::Token token;
    };
    std::unique_ptr<std::vector<Binding>> m_boundObjects;
    std::vector<std::shared_ptr<ZAMCameraDevice>> m_videoDeviceList;
    std::map<std::string, int> m_productCount;
    std::vector<std::shared_ptr<ZAMCameraDevice>> m_audioDeviceList;
};
