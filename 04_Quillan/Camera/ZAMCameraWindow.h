#pragma once

// The document-camera window around the camera window controller's session and device choice: the
// resizable window with the live image above a bar of sixteen buttons and the camera pop-up, its
// three camera modes (0 annotation or mouse, 1 whiteboard, 2 background selection; -1 closed),
// showing, sizing, moving, resizing, closing and following screen and settings changes, and the
// buttons' actions with the notifications of the camera control tool bar. One window for the run,
// made at the first request to show it. Main thread only.
//
// The annotation layer with its document, capture, saving the image and full screen live in
// ZAMCameraWindowAnnotation.cpp, ZAMCameraWindowCapture.cpp and ZAMCameraWindowFullScreen.cpp;
// recording in ZAMCameraWindowRecording.cpp and the document camera's head buttons in
// VykCameraWindow.cpp.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/Camera/ZAMCameraKitServices.h"
#include "04_Quillan/Camera/ZAMCameraRecordingWindow.h"
#include "04_Quillan/Camera/ZAMCameraView.h"
#include "04_Quillan/Camera/ZAMCameraWindowClasses.h"
#include "04_Quillan/Camera/ZAMCameraWindowController.h"
#include "04_Quillan/Camera/ZAMUVCWindowController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaDeviceProvider.h"
#include "platform/media/UsbTransport.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GraphicCanvasView;
class ZAMButton;
class ZAMCameraDocument;
class ZAMEditWindowController;
class ZAMPopUpButton;
class ZAMToolBarImageView;
class ZAMVirtualHIDMouseInterface;

// How the camera control tool bar reads and drives the camera window. The camera window posts
// itself as a ControlsInfo (the object of "ZAMCameraViewWillFullScreenNotification");
// ZAMWeakControls holds one without keeping it.
class ControlsInfo {
public:
    ControlsInfo() : m_lifetime(std::make_shared<ControlsInfo*>(this)) {}
    virtual ~ControlsInfo() = default;
    ControlsInfo(const ControlsInfo&) = delete;
    ControlsInfo& operator=(const ControlsInfo&) = delete;
    virtual bool canUVC() const = 0;
    virtual bool canRoll() const = 0;
    virtual bool canZoomIn() const = 0;
    virtual bool canZoomOut() const = 0;
    virtual bool canAutoFocus() const = 0;
    virtual bool canFreeze() const = 0;
    virtual bool canCapture() const = 0;
    virtual bool canRecording() const = 0;
    virtual bool isRecording() const = 0;
    virtual bool isAnnotation() const = 0;
    virtual bool isPantiltMagifier() const = 0;
    // Opens the picture-quality panel above the sender's button.
    virtual void uvcAction(ZAMButton* sender) = 0;
    virtual void closeSubPanel() = 0;
    virtual void closeTextEditWindow() = 0;
    virtual platform::Rect cameraWindowScreenFrame() const = 0;
    virtual bool timeLapse() const = 0;
    virtual void setTimeLapse(bool timeLapse) = 0;
    virtual bool annotation() const = 0;
    virtual void setAnnotation(bool annotation) = 0;

private:
    friend class ZAMWeakControls;
    std::shared_ptr<ControlsInfo*> m_lifetime;
};

// A ControlsInfo held without keeping it: none once it has gone.
class ZAMWeakControls {
public:
    ZAMWeakControls() = default;
    ZAMWeakControls(ControlsInfo* controls)
    {
        if (controls)
            m_lifetime = controls->m_lifetime;
    }
    ControlsInfo* get() const
    {
        const auto lifetime = m_lifetime.lock();
        return lifetime ? *lifetime : nullptr;
    }

private:
    std::weak_ptr<ControlsInfo*> m_lifetime;
};

// The tool box's magnifier as the camera window cancels it.
class ZAMCameraToolBoxMagnifier {
public:
    virtual ~ZAMCameraToolBoxMagnifier() = default;
    virtual void cancelMagnifier() = 0;
};

class ZAMCameraWindow final : public ZAMCameraShellControlling,
                              public ZAMCameraWindowHost,
                              public ControlsInfo,
                              public ZAMWindowZooming,
                              public ZAMWindowClosing,
                              public ZAMWindowResizing {
public:
    static constexpr int kCameraModeLevel = 29;
    static constexpr int kBackgroundSelectionLevel = 103;
    // The layout: the button bar under the image, the margins around the image area.
    static constexpr double kControllerBarHeight = 56.0;
    static constexpr double kMargin = 8.0;
    static constexpr double kButtonSide = 34.0;
    // The image size without a video input (whatever the aspect setting).
    static constexpr double kNoCameraImageWidth = 800.0;
    static constexpr double kNoCameraImageHeight = 450.0;
    enum class ButtonState { Normal, Pressed, Disabled };
    // The picture of a camera button in a state: "Camera_<stem>_<Normal|Press|Disable>.png", our own
    // drawings (scripts/make-camera-pictures.py) carried in the program.
    static platform::Image buttonPicture(const std::string& stem, ButtonState state);

    // What the window works over; all must outlive it. Unset ones take the application's.
    struct Environment {
        platform::MediaDeviceProvider* provider = nullptr;
        ZAMCameraDeviceManager* deviceManager = nullptr;
        platform::UsbTransport* usbTransport = nullptr;
        ZAMCameraMainThread* mainThread = nullptr;
        // The main tool bar's tool box by default.
        ZAMCameraToolBoxMagnifier* toolBoxMagnifier = nullptr;
        // The application's settings model by default.
        ZAMPreferenceManager* preferences = nullptr;
        // The document-camera buttons and their companions (libusb, the machine's processes and the
        // settings' list by default).
        VykUSBTransport* vykTransport = nullptr;
        platform::ProcessControl* processControl = nullptr;
        std::function<std::vector<std::filesystem::path>()> companionPaths;
        // The movie writer (by default the FFmpeg one).
        std::function<std::unique_ptr<ZAMMovieFileWriting>()> makeMovieFileWriter;
    };

    ZAMCameraWindow();
    explicit ZAMCameraWindow(Environment environment);
    ~ZAMCameraWindow() override;

    // ---- The shared window (the class facade) ---------------------------------------------------
    // None until the first request to show it, and again after terminate().
    static ZAMCameraWindow* sharedWindowController();
    // Installs what the shared window is made over (tests; none: the application's).
    static void setSharedEnvironment(std::optional<Environment> environment);
    static void showCameraWindowWithModeTitle(std::int32_t mode, const std::string& title);
    static void modeWillChange();
    static bool isShowWindowShared();
    static bool isShowFullScreenWindowShared();
    static bool isAnnotationShared();
    static bool isPantiltMagifierShared();
    static bool isCameraWindow(const platform::Window* window);
    static void showAnnotationWindowShared();
    static void terminateShared();
    // YES from a close that found a recording running until that recording ends.
    static bool isCameraWindowClosing();
    static void setCameraWindowClosing(bool closing);

    // ---- Modes and lifecycle --------------------------------------------------------------------
    void showWindowModeTitle(std::int32_t mode, const std::string& title);
    // Settles camera and microphone access first (behind a shield while the user is asked); shows the
    // window only once both are allowed.
    void showWindowWhenAllowedModeTitle(std::int32_t mode, const std::string& title);
    void setWindowTitle(const std::string& title);
    void setLevelWithCameraMode(std::int32_t mode);
    void updateWindowStyleMask();
    void closeCameraWindow() override;
    void prepareCloseWindow() override;
    void myCloseDocumentShouldClose(bool shouldClose);
    void closeCameraWindowShouldClose(std::int32_t documentStatus, bool shouldClose) override;
    bool hasSelectedVideoDevice() const override { return m_controller->selectedVideoDeviceUniqueID().has_value(); }
    void bringToFront() override;
    void windowWillClose();
    void windowDidResize();
    void performZoom(ZAMWindow& window) override;
    bool windowShouldClose(ZAMWindow& window) override;
    void windowDidBecomeKey();
    void screenDidChange();
    void settingsDidChange();
    // Live resizes and the window's screen (ZAMCameraWindowResizing.cpp): right after the window
    // changed screens, a resize to exactly the visible frame's size is refused once.
    platform::Size windowWillResizeToSize(ZAMWindow& window, platform::Size proposed) override;
    void windowDidChangeScreen();
    bool isWindowDidChangeScreen() const { return m_isWindowDidChangeScereen; }
    std::int32_t cameraMode() const override { return m_cameraMode; }
    bool isVisible() const;
    bool isFullscreen() const override { return m_fullscreenWindow != nullptr; }

    // ---- Actions --------------------------------------------------------------------------------
    void rollAction(const void* sender);
    void autoFocusAction(const void* sender);
    void freezeAction(const void* sender);
    void magnifierAction(ZAMActionSender* sender);
    void zoomInAction(const void* sender);
    void zoomOutAction(const void* sender);
    void zoomDefaultAction(const void* sender);
    // The sender names the pen for the tool bar's mode switch: the pressing pen of a button, none
    // for the camera control tool bar's notifications.
    void pantiltAction(ZAMActionSender* sender);
    void annotationAction(ZAMActionSender* sender);
    bool isPantiltButton(const ZAMActionSender* sender) const override;
    bool isAnnotationButton(const ZAMActionSender* sender) const override;
    void startRecordingAction(const void* sender);
    void timeLapseAction(const void* sender);
    void stopRecordingAction(const void* sender);
    void saveAction(const void* sender);
    void captureAction(const void* sender);
    void fullScreenAction(const void* sender);
    void cancelMagnifier() override;
    void endMagnifier() override;
    void cameraCanRecording();
    // Places the panel centred over the button.
    void setFrameForSubPanelSubPanel(const ZAMButton& button, ZAMWindow& panel) const;
    void updateControlsNow();
    // Mirrors the device list into the pop-up button; opens its menu for the acting pen.
    void updateDevicesPopUpButton();
    void showDevicesMenu(ZAMVirtualHIDMouseInterface* mouse);
    void updateRecordingButtonsNow();
    void updateZoomButtons();
    void updateOperationModeButtons();

    // ---- ControlsInfo ---------------------------------------------------------------------------
    bool canUVC() const override { return m_controller->canUVC(); }
    bool canRoll() const override { return m_controller->canRoll(); }
    bool canZoomIn() const override { return m_controller->canZoomIn(); }
    bool canZoomOut() const override { return m_controller->canZoomOut(); }
    bool canAutoFocus() const override { return m_controller->canAutoFocus(); }
    bool canFreeze() const override { return m_controller->canFreeze(); }
    bool canCapture() const override { return m_controller->canCapture(); }
    bool canRecording() const override { return m_controller->canRecording(); }
    bool isRecording() const override { return m_controller->isRecording(); }
    bool isAnnotation() const override { return m_isAnnotation; }
    bool isPantiltMagifier() const override;
    void uvcAction(ZAMButton* sender) override;
    void closeSubPanel() override;
    void closeTextEditWindow() override;
    platform::Rect cameraWindowScreenFrame() const override;
    bool timeLapse() const override { return m_isTimeLapse; }
    void setTimeLapse(bool timeLapse) override { m_isTimeLapse = timeLapse; }
    bool annotation() const override { return m_isAnnotation; }
    void setAnnotation(bool annotation) override;

    // ---- The shell's and the documents' questions -------------------------------------------------
    bool isShowWindow() const override;
    bool isShowFullScreenWindow() const override;
    ZAMEditWindowControlling* annotationWindowController() const override;
    std::shared_ptr<platform::Window> window() const override { return m_window->platformWindow(); }
    std::shared_ptr<platform::Window> fullScreenWindow() const override;
    void updateAudioDevice() override { m_controller->updateAudioDevice(); }
    void showAnnotationWindow() override;
    void setNeedsDisplay() override;
    void terminate() override;

    // ---- ZAMCameraWindowHost ----------------------------------------------------------------------
    bool isWindowVisible() const override;
    bool isWindowMiniaturized() const override;
    bool hasFullScreenWindow() const override { return m_fullscreenWindow != nullptr; }
    bool isFullScreenWindowVisible() const override;
    void makeKeyAndOrderFront() override;
    void closeAnnotationWindowController() override;
    void openAnnotationWindowController() override;
    void updateScrollViewRect() override;
    void updateAnnotationMode() override;
    void updateControls() override;
    void setUVCButtonEnabled(bool enabled) override;
    void initControls() override { m_uvcWindowController->initControls(); }
    void stopRecording() override { m_controller->stopRecording(); }
    void setCameraDocumentStatus(std::int32_t status) override;
    bool isAnnotationDocumentEdited() const override;
    void canCloseAnnotationDocument(std::function<void(bool)> answer) override;

    // ---- Annotation layer (ZAMCameraWindowAnnotation.cpp) ------------------------------------------
    // The page of the layer: the image size fitted to the target frame, the other side whole.
    static platform::Size annotationPageSize(platform::Size video, platform::Size target);
    // The image area letterboxed into the background area (origin inside it).
    static platform::Rect letterboxedImageRect(platform::Size video, platform::Size background);
    // The active format's size; 800 x 450 without a video input or format.
    platform::Size videoDimensions() const;
    void setupAnnotationCanvasWindowIfExists();
    void setupAnnotationCanvasWindow();
    void updateAnnotationCanvasWindow();
    void updateAnnotationMouseMode(ZAMActionSender* sender);
    // The canvas window's frame; the zero rectangle without a layer.
    platform::Rect annotationWindowRect() const;
    void titlebarViewWillLeftDown(const platform::Notification& notification);
    ZAMEditWindowController* annotationLayer() const { return m_annotationWindowController.get(); }
    // The layer's canvas, on which the magnifier frames its area; none without a layer.
    GraphicCanvasView* annotationCanvas() const;
    ZAMCameraDocument* annotationDocument() const { return m_annotationDocument.get(); }
    std::int32_t setupAnnotationRetryCount() const { return m_setupAnnotationRetryCount; }

    // ---- Capture and saving (ZAMCameraWindowCapture.cpp) --------------------------------------------
    // The picture of what the view shows (the newest frame when `withCamera`, else black 1024 x 768)
    // with the annotation drawn over it; none when no picture could be made.
    std::optional<platform::Image> captureImageWithCameraImage(bool withCamera);
    // Hands the picture on by notification and closes the window; without a picture nothing is
    // posted, the window stays and the save-failed alert shows.
    void captureImage(const std::optional<platform::Image>& picture);
    void changeKeyWindowForBGSelect();
    // Where the whole frame lies in a still of the frame's size: magnification `m`, the view's
    // document rectangle and the clip's bounds (y up).
    static platform::Rect capturePlacement(
        platform::Size frame, double m, const platform::Rect& document, const platform::Rect& visible);
    // The newest camera frame; the camera view's until the recorder hands its own.
    void setNewestFrameSource(std::function<std::optional<QImage>()> source) { m_newestFrame = std::move(source); }

    // ---- Full screen (ZAMCameraWindowFullScreen.cpp) ------------------------------------------------
    void windowWillNormal();
    void windowWillMiniaturize();
    void windowDidDeminiaturize();
    std::optional<platform::Image> miniaturizeImage() const;
    // The miniature: the composite fitted into 512 x 512 and centred on a clear ground.
    static platform::Image miniatureOfComposite(const platform::Image& composite);
    ZAMCameraFullScreenWindow* fullscreenWindowObject() const { return m_fullscreenWindow.get(); }
    // Runs when the full-screen state changed, for the recording strip that follows it.
    void setFullScreenDidChangeHandler(std::function<void()> handler) { m_fullScreenDidChange = std::move(handler); }
    // In a right-to-left layout whose title-strip buttons lie mirrored, their distances from the
    // right edge, kept through every resize.
    bool checkRTLStandardWindowButtons();
    void updateStandardWindowButtons();
    bool isWindowTitleMirrored() const { return m_isWindowTitleMirrored; }

    // ---- Parts ------------------------------------------------------------------------------------
    ZAMCameraWindowController& controller() const { return *m_controller; }
    ZAMResizableWindow& resizableWindow() const { return *m_window; }
    ZAMCameraView& cameraView() const { return *m_cameraView; }
    ZAMCameraScrollView& scrollView() const { return *m_scrollView; }
    ZAMCameraScrollBackgroundView& scrollViewBackgroundView() const { return *m_scrollViewBackgroundView; }
    ZAMCameraWindowContentView& contentView() const { return *m_contentView; }
    ZAMButton& button(int index) const { return *m_buttons.at(static_cast<std::size_t>(index)); }
    ZAMCameraDevicePopUpModel& devicesPop() const { return *m_devicesPop; }
    ZAMPopUpButton& devicesPopUpButton() const { return *m_devicesPopButton; }
    ZAMUVCWindowController& uvcWindowController() const { return *m_uvcWindowController; }
    ZAMCameraRecordingWindow& recordingWindow() const { return *m_recordingWindow; }
    const QLabel& message() const { return *m_message; }
    std::int32_t cameraDocumentStatus() const { return m_cameraDocumentStatus; }
    bool isWindowLoaded() const { return m_windowLoaded; }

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
        kFullScreenButton,
        kSaveButton,
        kCaptureButton,
        kZoomInButton,
        kZoomOutButton,
        kZoomDefaultButton,
        kPantiltButton,
        kAnnotationButton,
        kButtonCount,
    };

private:
    class Shell;
    class Usage;
    class ToolBoxMagnifier;
    class DevicesPopUp;

    void windowDidLoad();
    void buildViews();
    void layoutViews();
    void observeNotifications();
    // The window's key and screen changes, and its resize delegate.
    void observeWindowState();
    void cleanUpFirst(bool buttonsUp, bool subPanel);
    void zoomAction(int direction);
    platform::Size baseImageSize() const;

    Environment m_environment;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<platform::MediaDeviceProvider> m_ownProvider;
    std::unique_ptr<platform::UsbTransport> m_ownUsbTransport;
    std::unique_ptr<ZAMCameraToolBoxMagnifier> m_ownToolBoxMagnifier;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<Usage> m_usage;
    ZAMCameraCatalogueAlerts m_alerts;
    ZAMCameraShieldWindows m_shields;

    // The window and its views; the views go before the window.
    std::unique_ptr<ZAMResizableWindow> m_window;
    std::unique_ptr<ZAMCameraWindowContentView> m_contentView;
    std::unique_ptr<ZAMCameraScrollBackgroundView> m_scrollViewBackgroundView;
    std::unique_ptr<ZAMCameraScrollView> m_scrollView;
    std::unique_ptr<ZAMCameraView> m_cameraView;
    std::unique_ptr<ZAMToolBarImageView> m_controllerView;
    std::array<std::unique_ptr<ZAMButton>, kButtonCount> m_buttons;
    std::unique_ptr<ZAMPopUpButton> m_devicesPopButton;
    std::unique_ptr<QLabel> m_message;
    std::unique_ptr<ZAMCameraDevicePopUpModel> m_devicesPop;
    std::unique_ptr<ZAMCameraFullScreenWindow> m_fullscreenWindow;
    std::unique_ptr<ZAMCameraRecordingWindow> m_recordingWindow;
    std::unique_ptr<ZAMCameraWindowController> m_controller;
    std::unique_ptr<ZAMUVCWindowController> m_uvcWindowController;
    std::unique_ptr<QObject> m_resizeWatcher;
    std::vector<platform::NotificationCenter::Token> m_observers;
    std::vector<platform::NotificationCenter::Token> m_windowObservers;

    bool m_windowLoaded = false;
    bool m_layingOut = false;
    platform::Size m_laidOutSize;
    std::int32_t m_cameraMode = 0;
    std::int32_t m_cameraWindowAspectRatio = 0;
    std::int32_t m_cameraDocumentStatus = 0;
    platform::Rect m_preCameraViewRect;
    platform::Rect m_preCameraViewSuperViewBounds;
    platform::Rect m_savedWindowFrame;
    bool m_isTimeLapse = false;
    bool m_isAnnotation = false;
    bool m_isAnnotation_prev = false;
    bool m_isWindowDidChangeScereen = false;

    // The annotation layer and its document, capture, full screen.
    class DocumentLink;
    std::shared_ptr<ZAMEditWindowController> m_annotationWindowController;
    std::shared_ptr<ZAMCameraDocument> m_annotationDocument;
    std::unique_ptr<DocumentLink> m_documentLink;
    std::int32_t m_setupAnnotationRetryCount = 0;
    std::function<std::optional<QImage>()> m_newestFrame;
    std::function<void()> m_fullScreenDidChange;
    platform::Rect m_prevWindowFrame;
    platform::Rect m_prevScrollViewFrame;
    platform::Rect m_prevScrollViewBackgroundFrame;
    bool m_isWindowTitleMirrored = false;
    double m_closeButtonMargin = 0.0;
    double m_miniaturizeButtonMargin = 0.0;
    double m_zoomButtonMargin = 0.0;
};
