#pragma once

// The floating bar that carries the camera window's buttons while the camera image is shown in full
// screen. It never acts on the camera itself: each button posts a notification that the camera
// window turns into its action, and the bar reads the camera window's state through ControlsInfo.
// One bar for the run. Main thread only.

#include "04_Quillan/Camera/ZAMCameraWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"

#include <array>
#include <memory>
#include <vector>

class ZAMButton;
class ZAMToolBarImageView;

class ZAMCameraControllerWindowController {
public:
    static constexpr int kWindowLevel = 31;
    // The bar's bottom edge above the bottom of the camera's screen.
    static constexpr double kBottomMargin = 30.0;
    static constexpr std::chrono::milliseconds kSettleInterval {200};
    static constexpr std::chrono::milliseconds kPictureQualityDelay {1000};

    // The buttons, in the bar's order.
    enum Button : int {
        kRollButton,
        kMagnifierButton,
        kAutoFocusButton,
        kFreezeButton,
        kStartRecButton,
        kTimeLapseButton,
        kStopRecButton,
        kUVCButton,
        kZoomInButton,
        kZoomOutButton,
        kZoomDefaultButton,
        kNormalWindowButton,
        kSaveButton,
        kCaptureButton,
        kPantiltButton,
        kAnnotationButton,
        kButtonCount,
    };

    // The one bar, made on first use.
    static ZAMCameraControllerWindowController& sharedWindowController();
    // Lets the bar go, before the window system that holds its window (the program's end, tests).
    static void releaseSharedWindowController();

    ZAMCameraControllerWindowController();
    ~ZAMCameraControllerWindowController();
    ZAMCameraControllerWindowController(const ZAMCameraControllerWindowController&) = delete;
    ZAMCameraControllerWindowController& operator=(const ZAMCameraControllerWindowController&) = delete;

    ZAMBorderlessWindow& window() const { return *m_window; }
    ZAMButton& button(int index) const { return *m_buttons.at(static_cast<std::size_t>(index)); }
    // The camera window the bar serves; none while the bar is not in use.
    ControlsInfo* controls() const { return m_controls.get(); }
    // Finds the ControlsInfo a notification's object stands for (none for other objects); the
    // shared camera window's by default.
    void setControlsResolver(std::function<ControlsInfo*(const void* object)> resolver)
    {
        m_resolveControls = std::move(resolver);
    }

    // Notification handlers.
    void windowWillShow(const platform::Notification& notification);
    void zoomingChanged() { updateZoomButtons(); }
    void selectedDeiveDidChange();
    void controllerWillClose();
    void cameraCanRecording() { updateControls(); }
    void recordingDidStart();
    void updateAnnotationMode() { updateOperationModeButtons(); }
    void screenDidChange() { normalWindowAction(nullptr); }

    // Button actions.
    void rollAction(ZAMButton* sender);
    void magnifierAction(ZAMButton* sender);
    void autoFocusAction(ZAMButton* sender);
    void freezeAction(ZAMButton* sender);
    void startRecordingAction(ZAMButton* sender);
    void timeLapseAction(ZAMButton* sender);
    void stopRecordingAction(ZAMButton* sender);
    void uvcAction(ZAMButton* sender);
    void zoomInAction(ZAMButton* sender);
    void zoomOutAction(ZAMButton* sender);
    void zoomDefaultAction(ZAMButton* sender);
    void normalWindowAction(ZAMButton* sender);
    void saveAction(ZAMButton* sender);
    void captureAction(ZAMButton* sender);
    void pantiltAction(ZAMButton* sender);
    void annotationAction(ZAMButton* sender);

    // Button updates, each run on the next turn of the main run loop.
    void updateControls();
    void updateOperationButtons();
    void updateZoomButtons();
    void updateSaveButton();
    void updateCaptureButton();
    void updateRecordingButtons();
    void updateUVCButton();
    void updateOperationModeButtons();

    // Moving: the bar returns inside the target frame 0.2 s after the last move.
    void windowWillMove();
    void windowDidMove();
    void windowMovedTimerFired();

private:
    void later(std::function<void()> work);
    void post(const char* name);
    void closePanels();
    bool ask(bool (ControlsInfo::*question)() const) const;

    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::array<std::unique_ptr<ZAMButton>, kButtonCount> m_buttons;
    ZAMWeakControls m_controls;
    std::function<ControlsInfo*(const void*)> m_resolveControls;
    std::unique_ptr<platform::Timer> m_WindowLocationUpdateTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<platform::NotificationCenter::Token> m_observers;
    std::vector<platform::NotificationCenter::Token> m_windowObservers;
};
