#pragma once

// The camera window controller's alerts and shields as the window kit shows them, and the device
// manager's start and stop as the application shell calls them. Main thread only.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/Camera/ZAMCameraServices.h"

#include <map>
#include <memory>

class ZAMBorderlessWindow;

// The camera's alerts of the catalogue: the camera switch after an unplug (kind 6, Yes and No), the
// refused access (kind 45, OK alone) and the sound-not-supported notice (kind 41, OK and its check box).
// Answers come after the alert closed, only while this object lives.
class ZAMCameraCatalogueAlerts : public ZAMCameraAlerts {
public:
    static constexpr int kConfirmSwitchCamera = 6;
    static constexpr int kNotSupportAudio = 41;
    static constexpr int kMediaPermissionError = 45;

    void alertConfirmSwitchCamera(std::function<void(int result)> answer) override;
    void alertMediaPermissionError(std::function<void(int result)> answer) override;
    void alertNotSupportAudio(std::function<void(int result, int checkBoxState)> answer) override;

private:
    void show(int kind, std::function<void(int result, int checkBoxState)> answer);

    // The sender of the alerts' callbacks.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

// Dimming shields of the window kit, handed out by number; those still shown go with this object.
class ZAMCameraShieldWindows : public ZAMCameraShields {
public:
    ZAMCameraShieldWindows();
    ~ZAMCameraShieldWindows() override;
    ZAMCameraShieldWindows(const ZAMCameraShieldWindows&) = delete;
    ZAMCameraShieldWindows& operator=(const ZAMCameraShieldWindows&) = delete;

    Shield showShieldWindowWithLevel(std::int32_t level) override;
    // Unknown numbers and 0 are ignored.
    void releaseShieldWindow(Shield shield) override;
    void resetProcessingButton() override;

private:
    std::map<Shield, std::unique_ptr<ZAMBorderlessWindow>> m_shown;
    Shield m_next = 1;
};

// The shared camera device manager, started at launch and stopped at termination.
class ZAMCameraDeviceManagerService : public ZAMCameraDeviceManaging {
public:
    void startManager() override;
    void terminateManager() override;
    void refreshDevices() override;
    std::vector<AudioInput> refreshAudioDevices() override;
};
