// Camera and microphone access before the camera window is shown.

#include "04_Quillan/Camera/ZAMCameraWindowController.h"

namespace {

// The shield behind the system's question when the window serves the background chooser.
constexpr std::int32_t kBackgroundSelectionShieldLevel = 104;

} // namespace

// The two questions run one after the other: the camera's answer starts the microphone's question,
// and the microphone's answer calls the handler. A stored denial breaks the chain, since the alert
// then takes over and the handler is not called.
void ZAMCameraWindowController::requestMediaAuthorizationStatusWithHandler(std::function<void(bool)> handler)
{
    ZAMCameraShell& shell = *m_environment.shell;
    // The mode must be saved before the switch to mouse mode. It is put back by the microphone's
    // answer or, after a denial, by the answer to the alert.
    m_savePenMode = shell.penMode();
    shell.setMouseMode();
    auto afterMicrophone = [this, handler](bool granted) {
        onMainThread([this, handler, granted] {
            // In both status fields 1 means granted, 2 refused and 0 not yet answered.
            m_microphoneConsentStatus = granted ? 1 : 2;
            m_environment.shell->setPenMode(m_savePenMode);
            if (handler)
                handler(m_cameraConsentStatus == 1 && m_microphoneConsentStatus == 1);
        });
    };
    auto afterCamera = [this, afterMicrophone](bool granted) {
        onMainThread([this, afterMicrophone, granted] {
            // A refusal given just now does not skip the microphone: its question still follows,
            // and the handler then gets false because the camera status is 2.
            m_cameraConsentStatus = granted ? 1 : 2;
            m_microphoneConsentStatus = requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(
                platform::MediaType::Audio, afterMicrophone);
        });
    };
    m_cameraConsentStatus =
        requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(platform::MediaType::Video, afterCamera);
}

// Returns 1 when the completion was called with true at once, 2 for a denial, where the alert
// replaces the completion, and 0 while the status is undecided.
std::int64_t ZAMCameraWindowController::requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(
    platform::MediaType type, std::function<void(bool)> completion)
{
    platform::MediaAuthorization& authorization = m_environment.provider->authorization();
    // A platform that cannot report a status counts as granting access.
    if (!authorization.offersAuthorizationStatus()) {
        completion(true);
        return 1;
    }
    // Access to cameras is judged on the camera in use, else the one used last.
    if (type == platform::MediaType::Video)
        authorization.setChosenVideoDevice(
            m_selectedVideoDeviceUniqueID ? m_selectedVideoDeviceUniqueID : m_lastSelectedVideoDeviceUniqueID);
    switch (authorization.authorizationStatusForMediaType(type)) {
    case platform::MediaAuthorization::Restricted:
    case platform::MediaAuthorization::Authorized: completion(true); return 1;
    case platform::MediaAuthorization::Denied:
        onMainThread([this, type] {
            std::weak_ptr<bool> alive = m_alive;
            m_environment.alerts->alertMediaPermissionError([this, alive, type](int result) {
                if (alive.expired())
                    return;
                if (type == platform::MediaType::Video)
                    didMediaPermissionErrorForVideo(result);
                else
                    didMediaPermissionErrorForMicrophone(result);
            });
        });
        return 2;
    default:
        if (authorization.offersAccessRequest()) {
            // The shield goes up before the request, so that it already lies behind the system's
            // question when that appears.
            showShieldWindowForUserConsent();
            authorization.requestAccessForMediaType(type, std::move(completion));
        }
        return 0;
    }
}

namespace {

// The common end of both denial alerts. It undoes what the request set up, the mouse mode and the
// shield, before it leaves the background chooser or the whiteboard, and opens the pane last.
template <typename Launch>
void answerPermissionError(ZAMCameraShell& shell, std::int32_t savedPenMode, std::int32_t cameraMode, int result,
    ZAMCameraWindowController& controller, Launch launch)
{
    shell.setPenMode(savedPenMode);
    controller.releaseShieldWindowForUserConsent();
    if (cameraMode == 2)
        shell.closeBGSelectWindow();
    if (shell.currentZAMMode() == 1)
        shell.whiteboardWindowButton();
    // 1000 is the alert's first button; with other results the clean-up above is all that happens.
    if (result == 1000)
        launch();
}

} // namespace

void ZAMCameraWindowController::didMediaPermissionErrorForVideo(int result)
{
    answerPermissionError(*m_environment.shell, m_savePenMode, m_cameraMode, result, *this,
        [this] { launchPrivacyAndSecurityPreferencesCameraPane(); });
}

void ZAMCameraWindowController::didMediaPermissionErrorForMicrophone(int result)
{
    answerPermissionError(*m_environment.shell, m_savePenMode, m_cameraMode, result, *this,
        [this] { launchPrivacyAndSecurityPreferencesMicrophonePane(); });
}

// The desktop has no privacy panes: access to cameras is the permission on their video nodes, which the
// README explains. The alert's OK opens nothing.
void ZAMCameraWindowController::launchPrivacyAndSecurityPreferencesCameraPane()
{
}

void ZAMCameraWindowController::launchPrivacyAndSecurityPreferencesMicrophonePane()
{
}

void ZAMCameraWindowController::showShieldWindowForUserConsent()
{
    // The microphone's question can follow while the camera's shield is still up. The field holds
    // one handle, so the old shield is released before its handle is overwritten.
    if (m_shieldWindowForUserConsent)
        m_environment.shields->releaseShieldWindow(m_shieldWindowForUserConsent);
    // Outside camera mode 2 the shield lies one level above the edit window: level 25 gives 26.
    std::int32_t level =
        m_cameraMode == 2 ? kBackgroundSelectionShieldLevel : m_environment.shell->currentEditWindowLevel() + 1;
    m_shieldWindowForUserConsent = m_environment.shields->showShieldWindowWithLevel(level);
}

void ZAMCameraWindowController::releaseShieldWindowForUserConsent()
{
    m_environment.shields->releaseShieldWindow(m_shieldWindowForUserConsent);
    // Set to none so that the next showShieldWindowForUserConsent does not release the same shield
    // twice. A denial without a question gets here with the handle already 0.
    m_shieldWindowForUserConsent = 0;
    m_environment.shields->resetProcessingButton();
}
