#pragma once

#include "04_Quillan/Camera/ZAMCameraDeviceManager.h"
#include "04_Quillan/Camera/ZAMCameraRecordingServices.h"
#include "04_Quillan/Camera/ZAMCameraServices.h"
#include "04_Quillan/Camera/ZAMSessionManager.h"
#include "04_Quillan/Camera/ZAMUVCController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Geometry.h"
#include "platform/ipc/ProcessControl.h"
#include "platform/media/MediaDeviceProvider.h"
#include "platform/media/UsbTransport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZAMPreferenceManager;
class ZAMSavePanel;
class VykMainController;
class VykUSBTransport;

extern const char* const ZAMCameraViewDeviceDidChangeNotification;

// One row of the format choice: the format found for an aspect ratio and its area.
struct ZAMResolutionConfiguration {
    const platform::CaptureDeviceFormat* format = nullptr;
    double aspectWidth = 0.0;
    double aspectHeight = 0.0;
    std::int32_t maxArea = 0;
};

struct ZAMAspectRatio {
    double width = 0.0;
    double height = 0.0;
};

// Everything the camera window controller works with; all must outlive it.
struct ZAMCameraWindowEnvironment {
    platform::MediaDeviceProvider* provider = nullptr;
    ZAMCameraDeviceManager* deviceManager = nullptr;
    platform::UsbTransport* usbTransport = nullptr;
    ZAMCameraMainThread* mainThread = nullptr;
    platform::NotificationCenter* notificationCenter = nullptr;
    ZAMPreferenceManager* preferences = nullptr;
    ZAMCameraShell* shell = nullptr;
    ZAMCameraAlerts* alerts = nullptr;
    ZAMCameraShields* shields = nullptr;
    ZAMCameraUsage* usage = nullptr;
    ZAMCameraWindowHost* host = nullptr;
    ZAMCameraViewing* cameraView = nullptr;
    ZAMCameraDevicePopUp* devicesPop = nullptr;
    std::function<std::unique_ptr<ZAMMovieFileWriting>()> makeMovieFileWriter;
    ZAMCameraRecordingServices* recording = nullptr;
    // The document-camera buttons, and the button companions ended while the window is open: the
    // exact executables allowed (by default the settings' list).
    VykUSBTransport* vykTransport = nullptr;
    platform::ProcessControl* processControl = nullptr;
    std::function<std::vector<std::filesystem::path>()> companionPaths;
};

// The settings key of the executables of the button companions that the camera window ends while
// it is open and starts again when it closes (an array of absolute paths; none by default).
extern const char* const ZAMCameraButtonCompanionPathsKey;

// The controller of the document-camera window: the capture session, the choice of camera, format
// and frame rate, the capability questions, camera and microphone permission and the recording
// microphone. Main thread; device notifications that come from other threads hop to it.
class ZAMCameraWindowController {
public:
    explicit ZAMCameraWindowController(ZAMCameraWindowEnvironment environment);
    ~ZAMCameraWindowController();

    // ---- The camera window (the window library defines these) ----
    // Shows the one camera window in a camera mode (0 annotation or mouse, 1 whiteboard, 2
    // background selection) with a title, making it on first use.
    static void showCameraWindowWithModeTitle(std::int32_t mode, const std::string& title);
    // Before the operating mode changes: the shown camera window closes.
    static void modeWillChange();
    ZAMCameraWindowController(const ZAMCameraWindowController&) = delete;
    ZAMCameraWindowController& operator=(const ZAMCameraWindowController&) = delete;

    // ---- Session and device choice ----
    void createSession();
    void disposeSession(const platform::CaptureDevice* device);
    std::shared_ptr<platform::CaptureDevice> selectedVideoDevice() const;
    void refreshDevices();
    void selectPopUpItemWithUniqueID(const std::optional<std::string>& uniqueID);
    void deviceChange();
    void deviceChangeProcess();
    void changeCameraDocumentForDeviceChangeShouldClose(bool shouldClose);
    void setVideoDevice(const std::shared_ptr<platform::CaptureDevice>& device);
    void showCameraDevice(const void* sender);

    // ---- Device events ----
    void devicesDidChange(const platform::Notification& notification);
    void devicesInUseByAnotherApplication(const platform::Notification& notification);
    void deviceWasDisconnected(const platform::Notification& notification);
    void didConfirmSwitchCamera(int result);

    // ---- Format ----
    void updateDeviceFormat();
    void updateDeviceFormatForNoKYRNO();
    static const platform::CaptureDeviceFormat* getBestDeviceFormat(
        const std::vector<platform::CaptureDeviceFormat>& formats, ZAMResolutionConfiguration* configurations,
        int count, std::optional<std::uint32_t> pixelFormat, const ZAMAspectRatio* preferredAspect);
    static bool getApplicatableResolutionConfigurations(const std::vector<platform::CaptureDeviceFormat>& formats,
        ZAMResolutionConfiguration* configurations, int count, std::optional<std::uint32_t> pixelFormat);
    static const platform::CaptureDeviceFormat* getMinimumResolutionFormat(
        const std::vector<platform::CaptureDeviceFormat>& formats, std::optional<std::uint32_t> pixelFormat);
    static const platform::FrameRateRange* getBestFrameRate(const platform::CaptureDeviceFormat& format);

    // ---- Capabilities ----
    bool canRecording() const;
    bool isRecording() const;
    bool canCapture() const;
    bool canUVC() const;
    bool canRoll() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    bool canAutoFocus() const;
    bool canFreeze() const;
    bool useUVCCommand() const;
    bool useUVCCommandRoll() const;
    bool hasUVCBitsDebug() const;
    std::int32_t useUVCBitsDebug() const;
    bool useUVCZoom() const;
    void updateUVCControlButton();

    // ---- Permission ----
    void requestMediaAuthorizationStatusWithHandler(std::function<void(bool allowed)> handler);
    std::int64_t requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(
        platform::MediaType type, std::function<void(bool granted)> completion);
    void didMediaPermissionErrorForVideo(int result);
    void didMediaPermissionErrorForMicrophone(int result);
    void launchPrivacyAndSecurityPreferencesCameraPane();
    void launchPrivacyAndSecurityPreferencesMicrophonePane();
    void showShieldWindowForUserConsent();
    void releaseShieldWindowForUserConsent();

    // ---- Recording microphone ----
    void updateAudioDeviceFromPreferences();
    std::shared_ptr<ZAMCameraDevice> getAudioDeviceFromPreference();
    void setAudioDeviceWithZAMCameraDevice(const std::shared_ptr<ZAMCameraDevice>& device);
    void setAudioDevice(const std::shared_ptr<platform::CaptureDeviceInput>& input);
    static bool isSameAudioDeviceOld(const std::shared_ptr<platform::CaptureDeviceInput>& input,
        const std::shared_ptr<platform::CaptureDeviceInput>& old);
    void updateAudioDevice();
    void validateAudio(const std::shared_ptr<platform::CaptureDevice>& camera);
    void didNotSupportAudio(int checkBoxState);

    // ---- Movie recording (ZAMCameraWindowRecording.cpp) ----
    // Makes the controller the delegate of its writer; the reports move to the main thread.
    void attachRecordingDelegate();
    // The record or time-lapse button: the save panel or an automatic numbered name, then the start.
    void startRecordingAction(bool timeLapse);
    void showSavePanel();
    void savePanelDidEnd(ZAMSavePanel& panel, const std::optional<std::filesystem::path>& chosen);
    std::string panelUserEnteredFilenameConfirmed(ZAMSavePanel& panel, const std::string& filename, bool confirmed);
    void panelDirectoryDidChange(ZAMSavePanel& panel, const std::filesystem::path& folder);
    // The first free "<prefix><nnnn>" for "<folder>/<prefix><nnnn>.<extension>", without folder and extension.
    static std::string saveFileNameWithPrefixExtensionFolderPath(
        const std::string& prefix, const std::string& extension, const std::filesystem::path& folder);
    // Settles the microphone, then starts 0.5 s later; the path is without extension.
    void prepareStartRecording(const std::filesystem::path& path);
    void didSelectAudioAuto(int result, const std::filesystem::path& path);
    void didWithoutAudio(int result, const std::filesystem::path& path);
    void startRecording(const std::filesystem::path& path);
    void startRecordingDidSuccess();
    void startRecordingDidFail();
    void stopRecording();
    void updateRecordingTime();
    // The writer's reports, on the main thread.
    void fileWriterWillFinishRecording();
    void fileWriterDidFinishRecording(const std::filesystem::path& url, const std::optional<platform::Error>& error);
    void fileWriterCanRecording();
    void showFinishRecordingAlert(const std::filesystem::path& url, const std::optional<platform::Error>& error);
    bool isTimeLapse() const { return m_isTimeLapse; }
    const std::optional<std::string>& defaultSaveName() const { return m_defaultSaveName; }
    // A stopped recording whose end the writer has not reported yet.
    bool isFinishingRecording() const { return m_isFinishingRecording; }
    // The camera view's zoom and pan go to the writer, so recorded frames show what the view shows.
    void cameraViewFrameDidChange();

    // ---- Document-camera buttons (VykCameraWindow.cpp) ----
    // Ends the listed companions of this user once while the window is open.
    void suspendVykProcess();
    // Starts the ended companions again, in order, and forgets them.
    void resumeVykProcess();
    // The button monitor runs from the showing until the close.
    void startButtonMonitor();
    void stopButtonMonitor();
    bool isButtonMonitorRunning() const { return m_vykController != nullptr; }
    // The zoom a button event asks of this window: 1 in, 2 out, 0 none (another camera, no camera,
    // another button).
    std::int32_t cameraButtonStatusDidChange(const platform::Notification& notification) const;
    // The settings' list of companion executables.
    static std::vector<std::filesystem::path> companionPathsFromSettings();

    // ---- State ----
    std::int32_t cameraMode() const { return m_cameraMode; }
    void setCameraMode(std::int32_t mode) { m_cameraMode = mode; }
    void setCameraWindowAspectRatio(std::int32_t ratio) { m_cameraWindowAspectRatio = ratio; }
    const std::optional<std::string>& selectedVideoDeviceUniqueID() const { return m_selectedVideoDeviceUniqueID; }
    const std::optional<std::string>& lastSelectedVideoDeviceUniqueID() const
    {
        return m_lastSelectedVideoDeviceUniqueID;
    }
    void setLastSelectedVideoDeviceUniqueID(std::optional<std::string> id)
    {
        m_lastSelectedVideoDeviceUniqueID = std::move(id);
    }
    const std::shared_ptr<platform::CaptureDeviceInput>& videoDeviceInput() const { return m_videoDeviceInput; }
    const std::shared_ptr<platform::CaptureDeviceInput>& audioDeviceInput() const { return m_audioDeviceInput; }
    ZAMSessionManager* sessionManager() const { return m_sessionManager.get(); }
    ZAMMovieFileWriting* movieFileWriter() const { return m_movieFileWriter.get(); }
    ZAMUVCController* UVCController() const { return m_UVCController.get(); }
    std::int64_t cameraConsentStatus() const { return m_cameraConsentStatus; }
    std::int64_t microphoneConsentStatus() const { return m_microphoneConsentStatus; }
    void setRecording(bool recording) { m_isRecording = recording; }

private:
    void observeDeviceNotifications();
    void stopObservingDeviceNotifications();
    // The handler runs on the main thread, and only while this controller lives.
    void onMainThread(std::function<void()> task);
    void onMainThreadAfter(double seconds, std::function<void()> task);
    void closeTransientWindows();
    bool isShownInSomeForm() const;
    bool maskAllowsCurrentKind(std::int32_t defaultMask) const;

    ZAMCameraWindowEnvironment m_environment;
    ZAMCameraWindowHost& m_host;
    ZAMCameraViewing& m_cameraView;
    ZAMCameraDevicePopUp& m_devicesPop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<platform::NotificationCenter::Token> m_deviceObservers;

    // Fields of the camera window controller, in declaration order. The window's outlets, the
    // full-screen window, the recording-time display, the button monitor, the annotation layer and
    // the adjustment panel come with the window; the camera view and the device pop-up are the
    // environment's.
    std::shared_ptr<platform::CaptureDeviceInput> m_videoDeviceInput;
    std::shared_ptr<platform::CaptureDeviceInput> m_audioDeviceInput;
    std::unique_ptr<ZAMSessionManager> m_sessionManager;
    std::unique_ptr<ZAMMovieFileWriting> m_movieFileWriter;
    platform::Rect m_prevWindowFrame;
    platform::Rect m_prevScrollViewFrame;
    platform::Rect m_prevScrollViewBackgroundFrame;
    platform::Rect m_preCameraViewRect;
    platform::Rect m_preCameraViewSuperViewBounds;
    std::int32_t m_cameraMode = 0;
    std::int32_t m_cameraWindowAspectRatio = 0;
    std::optional<std::string> m_selectedVideoDeviceUniqueID;
    std::optional<std::string> m_lastSelectedVideoDeviceUniqueID;
    std::vector<std::filesystem::path> m_KilledVykProcessBundlePaths;
    std::unique_ptr<VykMainController> m_vykController;
    std::unique_ptr<VykUSBTransport> m_ownVykTransport;
    std::unique_ptr<ZAMUVCController> m_UVCController;
    bool m_isRecording = false;
    bool m_canRecording = false;
    double m_recordingStartTime = 0.0;
    platform::Rect m_savedWindowFrame;
    std::optional<std::string> m_defaultSaveName;
    std::optional<std::string> m_saveFileName;
    bool m_isTimeLapse = false;
    bool m_isAnnotation = false;
    bool m_isAnnotation_prev = false;
    std::int32_t m_setupAnnotationRetryCount = 0;
    bool m_isWindowTitleMirrored = false;
    double m_closeButtonMargin = 0.0;
    double m_zoomButtonMargin = 0.0;
    double m_miniaturizeButtonMargin = 0.0;
    std::int64_t m_cameraConsentStatus = 0;
    std::int64_t m_microphoneConsentStatus = 0;
    ZAMCameraShields::Shield m_shieldWindowForUserConsent = 0;
    std::int32_t m_savePenMode = 0;
    bool m_isWindowDidChangeScereen = false;
    // Recording: the writer's report receiver, the time display's timer and the panel's shield.
    std::shared_ptr<ZAMMovieFileWriterDelegate> m_writerDelegate;
    bool m_isFinishingRecording = false;
    std::unique_ptr<platform::Timer> m_recordingTimer;
    ZAMCameraShields::Shield m_shieldWindow = 0;
};
