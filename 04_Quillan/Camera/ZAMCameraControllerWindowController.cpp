/*
 * Runs the floating bar of camera buttons shown in full screen. A click mostly closes the camera's
 * side panels and posts a notification for others to act on; notifications coming back tell the
 * bar to refresh. Each refresh is put off to the next turn of the main loop and then asks the
 * camera, through m_controls, what is possible. The full-screen notification sets m_controls and
 * closing clears it; without it every question answers false.
 */
#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QPainter>

using platform::Point;
using platform::Rect;

namespace {

constexpr double kButtonSide = ZAMCameraWindow::kButtonSide;
constexpr double kGap = 2.0;
constexpr double kPadding = 10.0;
// Each button brings one gap and the last gap is taken off again: three buttons of side 30 would
// give 20 + 3 * 32 - 2 = 114.
constexpr double kBarWidth =
    2 * kPadding + static_cast<double>(ZAMCameraControllerWindowController::kButtonCount) * (kButtonSide + kGap) - kGap;
constexpr double kBarHeight = kButtonSide + 2 * kPadding;

struct BarButton {
    const char* tooltipKey;
    // The picture stem ("Camera_<stem>_<state>.png").
    const char* picture;
    // Whether the button has a disabled picture (all but the close-full-screen button).
    bool disabledPicture;
};

// The position in this table is the button's index, so the order must agree with kActions in the
// constructor and with the index constants such as kStopRecButton.
constexpr BarButton kBarButtons[ZAMCameraControllerWindowController::kButtonCount] = {
    {"STR_CAMERA_ROLL", "Roll", true},
    {"STR_CAMERA_MAGNIFIER", "Magnifier", true},
    {"STR_CAMERA_AUTOFOCUS", "AutoFocus", true},
    {"STR_CAMERA_FREEZE", "Freeze", true},
    {"STR_CAMERA_RECORD", "Rec", true},
    {"STR_CAMERA_TIMELAPSE", "Timelapse", true},
    {"STR_CAMERA_STOP", "Stop", true},
    {"STR_CAMERA_PICTURE_QUALITY", "UVC", true},
    {"STR_CAMERA_LARGER", "ZoomIn", true},
    {"STR_CAMERA_SMALLER", "ZoomOut", true},
    {"STR_CAMERA_ZOOM_DEFAULT", "Zoom", true},
    {"STR_CAMERA_CLOSE_FULL_SCREEN", "CloseFullScreen", false},
    {"STR_CAMERA_SAVE_IMAGE", "Save", true},
    {"STR_CAMERA_CURRENT_IMAGE", "Capture", true},
    {"STR_CAMERA_PANTILT", "PanTilt", true},
    {"STR_CAMERA_ANNOTATION", "Draw", true},
};

// Built on first use and shared by the two static methods below, so that the one can create the
// controller and the other destroy it.
std::unique_ptr<ZAMCameraControllerWindowController>& sharedStorage()
{
    static std::unique_ptr<ZAMCameraControllerWindowController> shared;
    return shared;
}

} // namespace

// After a release the next call builds a new controller, so a reference must not be kept across
// releaseSharedWindowController().
ZAMCameraControllerWindowController& ZAMCameraControllerWindowController::sharedWindowController()
{
    auto& shared = sharedStorage();
    if (!shared)
        shared = std::make_unique<ZAMCameraControllerWindowController>();
    return *shared;
}

void ZAMCameraControllerWindowController::releaseSharedWindowController()
{
    sharedStorage().reset();
}

ZAMCameraControllerWindowController::ZAMCameraControllerWindowController()
    : m_window(std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, kBarWidth, kBarHeight), 0, kWindowLevel, true)),
      m_backgroundView(std::make_unique<ZAMToolBarImageView>())
{
    m_window->showOnlyWhatIsDrawn();
    // Only compares addresses and never follows `object`, so a notification from another sender
    // gives null. The sender must pass the address of the camera's ControlsInfo part, or the
    // comparison fails.
    m_resolveControls = [](const void* object) -> ControlsInfo* {
        ControlsInfo* camera = ZAMCameraWindow::sharedWindowController();
        return camera && static_cast<const void*>(camera) == object ? camera : nullptr;
    };
    m_window->setMovableByWindowBackground(true);
    m_window->setIsNoCapture(true);
    m_backgroundView->setFrame(Rect(0, 0, kBarWidth, kBarHeight));
    m_backgroundView->setImage(roundedPanelPicture(
        platform::Size(kBarWidth, kBarHeight), QColor(0x30, 0x30, 0x30, 0xE0), QColor(0x60, 0x60, 0x60), 10));
    m_window->contentView().addSubview(*m_backgroundView);

    using Action = void (ZAMCameraControllerWindowController::*)(ZAMButton*);
    // One action per button, in the order of kBarButtons; a swapped entry would put the wrong
    // action behind a picture.
    constexpr Action kActions[kButtonCount] = {&ZAMCameraControllerWindowController::rollAction,
        &ZAMCameraControllerWindowController::magnifierAction, &ZAMCameraControllerWindowController::autoFocusAction,
        &ZAMCameraControllerWindowController::freezeAction, &ZAMCameraControllerWindowController::startRecordingAction,
        &ZAMCameraControllerWindowController::timeLapseAction,
        &ZAMCameraControllerWindowController::stopRecordingAction, &ZAMCameraControllerWindowController::uvcAction,
        &ZAMCameraControllerWindowController::zoomInAction, &ZAMCameraControllerWindowController::zoomOutAction,
        &ZAMCameraControllerWindowController::zoomDefaultAction,
        &ZAMCameraControllerWindowController::normalWindowAction, &ZAMCameraControllerWindowController::saveAction,
        &ZAMCameraControllerWindowController::captureAction, &ZAMCameraControllerWindowController::pantiltAction,
        &ZAMCameraControllerWindowController::annotationAction};
    for (int index = 0; index < kButtonCount; ++index) {
        auto button = std::make_unique<ZAMButton>();
        // The view gets the button itself, whose address stays the same when the pointer moves
        // into m_buttons below.
        m_backgroundView->addSubview(*button);
        const BarButton& look = kBarButtons[index];
        button->setImage(ZAMCameraWindow::buttonPicture(look.picture, ZAMCameraWindow::ButtonState::Normal));
        button->setAlternateImage(ZAMCameraWindow::buttonPicture(look.picture, ZAMCameraWindow::ButtonState::Pressed));
        if (look.disabledPicture)
            button->setDisableImage(
                ZAMCameraWindow::buttonPicture(look.picture, ZAMCameraWindow::ButtonState::Disabled));
        button->setTooltipStringForVM(ZAMAlert::localized(look.tooltipKey));
        // Only the recording and operation buttons show an on state; a click leaves the others as they were.
        button->cell().showsStateByChangingBackground = index == kStartRecButton || index == kTimeLapseButton ||
            index == kPantiltButton || index == kAnnotationButton;
        // With a side of 30, button 2 would start at 10 + 2 * 32 = 74. The casts cut off any
        // fraction.
        button->setGeometry(static_cast<int>(kPadding + index * (kButtonSide + kGap)), static_cast<int>(kPadding),
            static_cast<int>(kButtonSide), static_cast<int>(kButtonSide));
        const Action action = kActions[index];
        // The raw `this` holds because the controller owns its buttons. `action` is copied, as
        // kActions is local to the constructor.
        button->setAction([this, action](ZAMButton& sender) { (this->*action)(&sender); });
        m_buttons[static_cast<std::size_t>(index)] = std::move(button);
    }

    // Set-up: level 31, centred on the target screen, its bottom 30 points above the frame's bottom.
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setRole(platform::WindowRole::Panel);
    ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
    screens.centering(window, ZAMScreenManager::kTargetScreen);
    // Keeps the horizontal place that centering() chose and replaces only the height.
    window.setFrameOrigin(Point(window.frame().minX(), screens.frame().minY() + kBottomMargin));

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
        // The handlers capture `this`, so the tokens are kept for the destructor to remove.
        m_observers.push_back(center.addObserver(name, std::move(handler)));
    };
    // The one handler here that needs the notification itself: its object tells which camera the
    // bar will serve.
    observe(ZAMCameraViewWillFullScreenNotification, [this](const platform::Notification& n) { windowWillShow(n); });
    observe(ZAMCameraZoomingChangedNotification, [this](const platform::Notification&) { zoomingChanged(); });
    observe(
        ZAMCameraViewDeviceDidChangeNotification, [this](const platform::Notification&) { selectedDeiveDidChange(); });
    observe(ZAMCameraViewWillCloseNotification, [this](const platform::Notification&) { controllerWillClose(); });
    observe(ZAMCameraViewCanRecordingNotification, [this](const platform::Notification&) { cameraCanRecording(); });
    observe(ZAMCameraViewDidStartRecordingNotification, [this](const platform::Notification&) { recordingDidStart(); });
    observe(ZAMCameraViewAnnotationDidChangeNotification,
        [this](const platform::Notification&) { updateAnnotationMode(); });
    observe(ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); });

    // Kept in a list of their own, because these tokens are removed from the window system's
    // notification centre and not from the default one.
    m_windowObservers.push_back(platform::observeWindowNotification(
        window, platform::kWindowWillMoveNotification, [this](const platform::Notification&) { windowWillMove(); }));
    m_windowObservers.push_back(platform::observeWindowNotification(
        window, platform::kWindowDidMoveNotification, [this](const platform::Notification&) { windowDidMove(); }));
}

ZAMCameraControllerWindowController::~ZAMCameraControllerWindowController()
{
    for (auto token : m_observers)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The window still exists here, since members are destroyed only after the destructor's body.
    for (auto token : m_windowObservers)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    // The timer's work holds a raw `this` and must not fire after the controller is gone.
    if (m_WindowLocationUpdateTimer)
        m_WindowLocationUpdateTimer->invalidate();
}

// Runs `work` on the next turn, so it sees the state as it is then and not as it was when queued.
// The weak pointer drops the work if the controller has gone meanwhile, which is what lets callers
// capture `this`.
void ZAMCameraControllerWindowController::later(std::function<void()> work)
{
    std::weak_ptr<bool> alive = m_alive;
    platform::TimerScheduler::main().performOnNextTurn([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

void ZAMCameraControllerWindowController::post(const char* name)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(name, nullptr);
}

// Does nothing without a camera, so actions can call it unconditionally.
void ZAMCameraControllerWindowController::closePanels()
{
    if (ControlsInfo* controls = m_controls.get()) {
        controls->closeSubPanel();
        controls->closeTextEditWindow();
    }
}

// Takes the question as a member pointer so that the check for a missing camera stands in one
// place. No camera means false, which disables the buttons that depend on the answer.
bool ZAMCameraControllerWindowController::ask(bool (ControlsInfo::*question)() const) const
{
    const ControlsInfo* controls = m_controls.get();
    return controls && (controls->*question)();
}

// ---- Showing and closing ---------------------------------------------------------------------------

void ZAMCameraControllerWindowController::windowWillShow(const platform::Notification& notification)
{
    // A sender that cannot be resolved leaves the previous controls in place.
    if (ControlsInfo* controls = m_resolveControls ? m_resolveControls(notification.object) : nullptr)
        m_controls = controls;
    const Rect screen = m_controls.get() ? m_controls.get()->cameraWindowScreenFrame() : Rect();
    platform::Window& window = m_window->window();
    const Rect frame = window.frame();
    // Centres the bar on the camera's screen: a screen starting at 1920 and 1920 wide puts a bar
    // of 520 at 1920 + 700 = 2620.
    window.setFrameOrigin(Point(screen.minX() + (screen.width() - frame.width()) / 2, screen.minY() + kBottomMargin));
    window.setJoinsAllSpaces(true);
    // Only queues the refresh, so the window is ordered to the front first and the buttons follow
    // on the next turn.
    updateControls();
    window.orderFront();
}

void ZAMCameraControllerWindowController::controllerWillClose()
{
    m_window->window().orderOut();
    // Refreshes still queued now find no camera and switch their buttons off.
    m_controls = nullptr;
}

void ZAMCameraControllerWindowController::selectedDeiveDidChange()
{
    updateOperationButtons();
    updateZoomButtons();
    updateSaveButton();
    updateCaptureButton();
    updateRecordingButtons();
    // Switched off at once and asked about again only after kPictureQualityDelay, while the other
    // buttons are refreshed on the next turn.
    m_buttons[kUVCButton]->setEnabled(false);
    // The delayed work does not go through later(), so it needs its own check that the controller
    // still exists.
    std::weak_ptr<bool> alive = m_alive;
    platform::TimerScheduler::main().performAfterDelay(kPictureQualityDelay, [this, alive] {
        if (!alive.expired())
            updateUVCButton();
    });
}

void ZAMCameraControllerWindowController::recordingDidStart()
{
    updateCaptureButton();
    updateRecordingButtons();
    updateUVCButton();
}

// ---- Actions ---------------------------------------------------------------------------------------

void ZAMCameraControllerWindowController::rollAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillRollNotification);
}

void ZAMCameraControllerWindowController::magnifierAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillStartMagnifierNotification);
}

void ZAMCameraControllerWindowController::autoFocusAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillAutoFocusNotification);
}

void ZAMCameraControllerWindowController::freezeAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillFreezeNotification);
}

void ZAMCameraControllerWindowController::startRecordingAction(ZAMButton*)
{
    closePanels();
    // A click during a recording closes the panels but posts nothing.
    if (ask(&ControlsInfo::isRecording))
        return;
    // Both buttons go off at once, because the refresh queued below comes a turn later and a
    // second click could slip in between. That refresh then sets them by the real state.
    m_buttons[kTimeLapseButton]->setEnabled(false);
    m_buttons[kStartRecButton]->setEnabled(false);
    post(ZAMCameraViewWillStartRecordingNotification);
    updateCaptureButton();
    updateRecordingButtons();
}

// The time-lapse flag is set before the record notification, so the recording starts in time lapse.
void ZAMCameraControllerWindowController::timeLapseAction(ZAMButton* sender)
{
    ControlsInfo* controls = m_controls.get();
    // Asked before the flag is touched, so a running normal recording is not turned into a time
    // lapse.
    if (ask(&ControlsInfo::isRecording))
        return;
    if (controls)
        controls->setTimeLapse(true);
    // Closes the panels and asks about a running recording once more, then posts the same
    // notification as a normal start.
    startRecordingAction(sender);
}

void ZAMCameraControllerWindowController::stopRecordingAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillStopRecordingNotification);
    updateCaptureButton();
    updateRecordingButtons();
    // Refreshed here as in recordingDidStart(), so the picture-quality button is asked about again
    // at both ends of a recording.
    updateUVCButton();
}

// Calls the camera directly instead of posting, handing on the button that was clicked, and does
// not close the panels itself.
void ZAMCameraControllerWindowController::uvcAction(ZAMButton* sender)
{
    if (ControlsInfo* controls = m_controls.get())
        controls->uvcAction(sender);
}

// The zoom buttons are not refreshed here; a changed zoom is reported back by
// ZAMCameraZoomingChangedNotification.
void ZAMCameraControllerWindowController::zoomInAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillZoomInNotification);
}

void ZAMCameraControllerWindowController::zoomOutAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillZoomOutNotification);
}

void ZAMCameraControllerWindowController::zoomDefaultAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillZoomDefaultNotification);
}

// The panels must be closed before m_controls is cleared, as closePanels() reaches them through
// it.
void ZAMCameraControllerWindowController::normalWindowAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillNormalWindowNotification);
    m_controls = nullptr;
    m_window->window().close();
}

void ZAMCameraControllerWindowController::saveAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraImageWillSaveNotification);
    updateSaveButton();
}

void ZAMCameraControllerWindowController::captureAction(ZAMButton*)
{
    closePanels();
    // Asked again at the click, because the button's enabled state dates from the last refresh.
    // The button is refreshed whether or not a capture was posted.
    if (ask(&ControlsInfo::canCapture))
        post(ZAMCameraImageWillCaptureNotification);
    updateCaptureButton();
}

// Pan and tilt is simply the mode without annotation, so choosing it means asking for annotation
// to stop.
void ZAMCameraControllerWindowController::pantiltAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillStopAnnotationNotification);
    updateOperationModeButtons();
}

void ZAMCameraControllerWindowController::annotationAction(ZAMButton*)
{
    closePanels();
    post(ZAMCameraViewWillStartAnnotationNotification);
    // The lit button follows the camera's answer on the next turn, not the click, so it stays
    // right if the mode did not change.
    updateOperationModeButtons();
}

// ---- Button updates --------------------------------------------------------------------------------

void ZAMCameraControllerWindowController::updateControls()
{
    updateOperationButtons();
    updateZoomButtons();
    updateSaveButton();
    updateCaptureButton();
    updateRecordingButtons();
    updateUVCButton();
    updateOperationModeButtons();
}

void ZAMCameraControllerWindowController::updateOperationButtons()
{
    // canRecording() gates all five buttons. Magnifier and default zoom need nothing more; the
    // other three must also be supported by the camera.
    later([this] {
        const bool recordable = ask(&ControlsInfo::canRecording);
        m_buttons[kRollButton]->setEnabled(ask(&ControlsInfo::canRoll) && recordable);
        m_buttons[kMagnifierButton]->setEnabled(recordable);
        m_buttons[kZoomDefaultButton]->setEnabled(recordable);
        m_buttons[kAutoFocusButton]->setEnabled(ask(&ControlsInfo::canAutoFocus) && recordable);
        m_buttons[kFreezeButton]->setEnabled(ask(&ControlsInfo::canFreeze) && recordable);
    });
}

void ZAMCameraControllerWindowController::updateZoomButtons()
{
    // Each direction has its own question, so one button can go off at its limit while the other
    // stays on.
    later([this] {
        m_buttons[kZoomInButton]->setEnabled(ask(&ControlsInfo::canZoomIn));
        m_buttons[kZoomOutButton]->setEnabled(ask(&ControlsInfo::canZoomOut));
    });
}

void ZAMCameraControllerWindowController::updateSaveButton()
{
    // Saving has no question of its own and follows canRecording().
    later([this] { m_buttons[kSaveButton]->setEnabled(ask(&ControlsInfo::canRecording)); });
}

void ZAMCameraControllerWindowController::updateCaptureButton()
{
    later([this] { m_buttons[kCaptureButton]->setEnabled(ask(&ControlsInfo::canCapture)); });
}

void ZAMCameraControllerWindowController::updateRecordingButtons()
{
    // During a time lapse both start buttons are disabled, only the time-lapse one is lit, and
    // stop is enabled. Without a recording neither is lit, even if the time-lapse flag is set.
    later([this] {
        const bool recording = ask(&ControlsInfo::isRecording);
        const bool recordable = ask(&ControlsInfo::canRecording);
        const bool timeLapse = ask(&ControlsInfo::timeLapse);
        m_buttons[kStartRecButton]->setEnabled(recordable && !recording);
        m_buttons[kStartRecButton]->setState(recording && !timeLapse ? 1 : 0);
        m_buttons[kTimeLapseButton]->setEnabled(recordable && !recording);
        m_buttons[kTimeLapseButton]->setState(recording && timeLapse ? 1 : 0);
        m_buttons[kStopRecButton]->setEnabled(recording);
    });
}

void ZAMCameraControllerWindowController::updateUVCButton()
{
    later([this] { m_buttons[kUVCButton]->setEnabled(ask(&ControlsInfo::canUVC)); });
}

void ZAMCameraControllerWindowController::updateOperationModeButtons()
{
    // Exactly one of the two buttons is lit. Without a camera the answer is false, which lights
    // pan and tilt.
    later([this] {
        const bool annotation = ask(&ControlsInfo::isAnnotation);
        m_buttons[kPantiltButton]->setState(annotation ? 0 : 1);
        m_buttons[kAnnotationButton]->setState(annotation ? 1 : 0);
    });
}

// ---- Moving ----------------------------------------------------------------------------------------

void ZAMCameraControllerWindowController::windowWillMove()
{
    // Closes only the sub-panel; the text window follows in windowDidMove().
    if (ControlsInfo* controls = m_controls.get())
        controls->closeSubPanel();
}

void ZAMCameraControllerWindowController::windowDidMove()
{
    closePanels();
    // Every move starts the wait afresh, so during a drag the timer fires only once the window has
    // rested for kSettleInterval.
    if (m_WindowLocationUpdateTimer)
        m_WindowLocationUpdateTimer->invalidate();
    m_WindowLocationUpdateTimer =
        platform::TimerScheduler::main().scheduledTimer(kSettleInterval, false, [this] { windowMovedTimerFired(); });
}

void ZAMCameraControllerWindowController::windowMovedTimerFired()
{
    if (m_WindowLocationUpdateTimer)
        m_WindowLocationUpdateTimer->invalidate();
    // Cleared before the window is moved: if that move leads to windowDidMove(), the new timer set
    // there must not be thrown away here.
    m_WindowLocationUpdateTimer.reset();
    ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(m_window->window());
}
