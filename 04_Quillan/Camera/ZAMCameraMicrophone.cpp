// The microphone that feeds the camera's session for sound.

#include "04_Quillan/Camera/ZAMCameraWindowController.h"

#include "04_Quillan/Utility/ZAMPreferenceManager.h"

// A camera that the device manager does not know, or one of kind 0 or 1, leaves the microphone
// null. The null still goes to the setter, because that is what takes out the microphone of the
// camera used before.
void ZAMCameraWindowController::updateAudioDeviceFromPreferences()
{
    auto camera = m_environment.deviceManager->videoDeviceWithDevice(selectedVideoDevice().get());
    // Sound is recorded only with the maker's document cameras (kinds 2 to 4).
    std::shared_ptr<ZAMCameraDevice> microphone;
    if (camera && camera->deviceKind() >= 2)
        microphone = getAudioDeviceFromPreference();
    setAudioDeviceWithZAMCameraDevice(microphone);
}

// A microphone that was just unplugged still stands in the lists while its disconnection is told:
// it counts as no longer present, so the first present one takes over at once.
std::shared_ptr<ZAMCameraDevice> ZAMCameraWindowController::getAudioDeviceFromPreference()
{
    ZAMPreferenceManager& preferences = *m_environment.preferences;
    ZAMCameraDeviceManager& manager = *m_environment.deviceManager;
    // Any audio setting other than 0 means no microphone, whatever the automatic choice or the
    // stored ID say.
    if (preferences.audioSetting() != 0)
        return nullptr;
    // Covers both a lookup that found nothing and a device that is still listed but no longer
    // connected.
    auto present = [](const std::shared_ptr<ZAMCameraDevice>& device) {
        return device && device->captureDevice()->isConnected();
    };
    // A chosen microphone that is missing does not end in silence: the search falls through to the
    // default one, just as with the automatic choice.
    if (preferences.audioAuto() != 1) {
        auto chosen = manager.audioDeviceWithUniqueID(preferences.audioDeviceUniqueID());
        if (present(chosen))
            return chosen;
    }
    if (manager.audioDeviceList().empty())
        return nullptr;
    // The default may itself be the microphone just unplugged, so it is tested too before the list
    // is walked in order.
    auto first = manager.defaultAudioDevice();
    if (present(first))
        return first;
    for (const auto& device : manager.audioDeviceList()) {
        if (present(device))
            return device;
    }
    return nullptr;
}

void ZAMCameraWindowController::setAudioDeviceWithZAMCameraDevice(const std::shared_ptr<ZAMCameraDevice>& device)
{
    if (!device) {
        setAudioDevice(nullptr);
        return;
    }
    setAudioDevice(m_environment.provider->deviceInputWithDevice(device->captureDevice()));
}

void ZAMCameraWindowController::setAudioDevice(const std::shared_ptr<platform::CaptureDeviceInput>& input)
{
    // Nothing changes for an equal microphone, nor before there is a video session and a camera
    // input, whose device is locked below.
    if (isSameAudioDeviceOld(input, m_audioDeviceInput) || !m_sessionManager || !m_sessionManager->videoSession() ||
        !m_videoDeviceInput)
        return;
    platform::CaptureDevice& camera = *m_videoDeviceInput->device();
    // A failed lock does not stop the exchange; it is only remembered, so that unlock is called
    // just when the lock was gained.
    bool locked = camera.lockForConfiguration();
    if (m_audioDeviceInput) {
        // The old input leaves before the session is asked whether it can add the new one.
        m_sessionManager->removeInput(m_audioDeviceInput);
        m_audioDeviceInput.reset();
    }
    platform::CaptureSession& session = *m_sessionManager->audioSession();
    session.beginConfiguration();
    if (input && session.canAddInput(input))
        session.addInput(input);
    session.commitConfiguration();
    if (locked)
        camera.unlockForConfiguration();
    // Kept also when the session refused it: the writer then gets no sound from it.
    m_audioDeviceInput = input;
    m_movieFileWriter->setAudioDeviceInput(input);
    if (!session.isRunning())
        session.startRunning();
}

// Two missing inputs count as equal and one missing input as a change. Otherwise the unique IDs
// decide, so a new input object for the same microphone does not disturb the session.
bool ZAMCameraWindowController::isSameAudioDeviceOld(const std::shared_ptr<platform::CaptureDeviceInput>& input,
    const std::shared_ptr<platform::CaptureDeviceInput>& old)
{
    if (!input && !old)
        return true;
    return input && old && input->device()->uniqueID() == old->device()->uniqueID();
}

void ZAMCameraWindowController::updateAudioDevice()
{
    // A miniaturized window counts as shown, so its microphone keeps following the preferences.
    bool shown = m_host.isWindowVisible() || m_host.isWindowMiniaturized() || m_host.isFullScreenWindowVisible();
    if (shown && m_videoDeviceInput)
        updateAudioDeviceFromPreferences();
}

void ZAMCameraWindowController::validateAudio(const std::shared_ptr<platform::CaptureDevice>& camera)
{
    ZAMPreferenceManager& preferences = *m_environment.preferences;
    auto wrapper = m_environment.deviceManager->videoDeviceWithDevice(camera.get());
    // An unknown camera counts as kind 0 and so raises the alert like kind 1, provided sound is
    // wanted and the box was not ticked earlier.
    std::int32_t kind = wrapper ? wrapper->deviceKind() : 0;
    if (preferences.audioSetting() == 0 && kind <= 1 && preferences.checkNotSupportAudio() == 0) {
        // The answer may come after the controller is gone; the weak pointer is tested before the
        // captured this is used.
        std::weak_ptr<bool> alive = m_alive;
        m_environment.alerts->alertNotSupportAudio([this, alive](int, int checkBoxState) {
            if (!alive.expired())
                didNotSupportAudio(checkBoxState);
        });
    }
}

void ZAMCameraWindowController::didNotSupportAudio(int checkBoxState)
{
    // Any state but 0 keeps validateAudio from showing the alert again.
    m_environment.preferences->setCheckNotSupportAudioImmediateSave(checkBoxState, true);
}
