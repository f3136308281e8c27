#pragma once

// The document camera and the edit window as the application shell reaches them, beyond what the
// documents use of them (04_Quillan/Document/ZAMDocumentServices.h). The camera and edit-window
// subsystems implement the wider interfaces here; the facade finds them behind the documents'
// shared objects (ZAMCameraWindowControlling::sharedWindowController(),
// ZAMDocument::currentDocumentWindowController()) and does nothing for objects that lack them.

#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZAMActionSender;

// Notifications of the camera window and its control tool bar (object none, no user information).
inline constexpr const char* ZAMCameraViewWillCloseNotification = "ZAMCameraViewWillCloseNotification";
inline constexpr const char* ZAMCameraViewWillNormalWindowNotification = "ZAMCameraViewWillNormalWindowNotification";
inline constexpr const char* ZAMCameraViewWillFullScreenNotification = "ZAMCameraViewWillFullScreenNotification";
inline constexpr const char* ZAMCameraViewWillRollNotification = "ZAMCameraViewWillRollNotification";
inline constexpr const char* ZAMCameraViewWillAutoFocusNotification = "ZAMCameraViewWillAutoFocusNotification";
inline constexpr const char* ZAMCameraViewWillFreezeNotification = "ZAMCameraViewWillFreezeNotification";
inline constexpr const char* ZAMCameraViewWillStartMagnifierNotification =
    "ZAMCameraViewWillStartMagnifierNotification";
inline constexpr const char* ZAMCameraViewCanRecordingNotification = "ZAMCameraViewCanRecordingNotification";
inline constexpr const char* ZAMCameraViewWillStartRecordingNotification =
    "ZAMCameraViewWillStartRecordingNotification";
inline constexpr const char* ZAMCameraViewWillStopRecordingNotification = "ZAMCameraViewWillStopRecordingNotification";
inline constexpr const char* ZAMCameraViewDidStartRecordingNotification = "ZAMCameraViewDidStartRecordingNotification";
inline constexpr const char* ZAMCameraViewWillZoomInNotification = "ZAMCameraViewWillZoomInNotification";
inline constexpr const char* ZAMCameraViewWillZoomOutNotification = "ZAMCameraViewWillZoomOutNotification";
inline constexpr const char* ZAMCameraViewWillZoomDefaultNotification = "ZAMCameraViewWillZoomDefaultNotification";
inline constexpr const char* ZAMCameraImageWillSaveNotification = "ZAMCameraImageWillSaveNotification";
inline constexpr const char* ZAMCameraImageWillCaptureNotification = "ZAMCameraImageWillCaptureNotification";
inline constexpr const char* ZAMCameraViewWillStopAnnotationNotification =
    "ZAMCameraViewWillStopAnnotationNotification";
inline constexpr const char* ZAMCameraViewWillStartAnnotationNotification =
    "ZAMCameraViewWillStartAnnotationNotification";
inline constexpr const char* ZAMCameraViewAnnotationDidChangeNotification =
    "ZAMCameraViewAnnotationDidChangeNotification";
inline constexpr const char* ZAMCameraZoomingChangedNotification = "ZAMCameraZoomingChangedNotification";

// The edit window controller as the shell uses it.
class ZAMEditWindowShellControlling : public ZAMEditWindowControlling {
public:
    // The document window; none before it is built.
    virtual std::shared_ptr<platform::Window> window() const = 0;
    // Puts the edit window's tool windows back into their layers.
    virtual void resetWindowLayer() = 0;
    // Keeps the window (the tool bar) inside the edit window.
    virtual void moveInsideEditWindow(platform::Window& window) = 0;
    virtual bool existLoupeWindow() const = 0;
    virtual void closeLoupeWindow() = 0;
    virtual void refreshPageList() = 0;
    virtual void updatePageListOperationViewPosition() = 0;
    virtual void updateTitlebarSize() = 0;
    // The target of menu actions (the canvas), which also validates them; none without a canvas.
    virtual ZAMActionTarget* menuActionTarget() const { return nullptr; }
    // The frame of the canvas window; none without one.
    virtual std::optional<platform::Rect> canvasWindowFrame() const { return std::nullopt; }
};

// The camera window controller as the shell uses it.
class ZAMCameraShellControlling : public ZAMCameraWindowControlling {
public:
    // Annotation over the camera image is on.
    virtual bool isAnnotation() const = 0;
    virtual std::shared_ptr<platform::Window> window() const = 0;
    virtual std::shared_ptr<platform::Window> fullScreenWindow() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual void closeSubPanel() = 0;
    virtual void updateAudioDevice() = 0;
    // Shows the annotation window over a shown camera window.
    virtual void showAnnotationWindow() = 0;
    // Redraws the camera window's content.
    virtual void setNeedsDisplay() = 0;
    // Cleans up; afterwards there is no shared camera window controller.
    virtual void terminate() = 0;
    // The camera window stops offering the magnifier; its pan-tilt magnifier is in use.
    virtual void cancelMagnifier() {}
    virtual bool isPantiltMagifier() const { return false; }
    // A loupe opened while the window is shown: the magnifier ends, in the background selection the
    // pens give way to the mouse.
    virtual void endMagnifier() {}
    // 0 annotation or mouse, 1 whiteboard, 2 background selection, -1 closed.
    virtual std::int32_t cameraMode() const { return -1; }
    // The annotation document's status (3: closed for a mode change).
    virtual void setCameraDocumentStatus(std::int32_t /*status*/) {}
    // Leaves full screen and closes the window; afterwards the camera mode is -1.
    virtual void closeCameraWindow() {}
    // A camera is chosen in the camera pop-up.
    virtual bool hasSelectedVideoDevice() const { return false; }
    // Stops a running recording before the window closes.
    virtual void prepareCloseWindow() {}
    // The answer to the annotation document's close question (document status 2 or 3 closes).
    virtual void closeCameraWindowShouldClose(std::int32_t /*documentStatus*/, bool /*shouldClose*/) {}
    // The full-screen window, else the camera window, becomes key and comes to the front.
    virtual void bringToFront() {}
    // The sender of a mode choice is the camera window's pan-tilt button / annotation button.
    virtual bool isPantiltButton(const ZAMActionSender* /*sender*/) const { return false; }
    virtual bool isAnnotationButton(const ZAMActionSender* /*sender*/) const { return false; }
};

// Opens the camera window in a camera mode with a title, making it on first use: the camera window
// installs the opener; without one nothing opens.
class ZAMCameraWindowOpening {
public:
    using Opener = std::function<void(std::int32_t mode, const std::string& title)>;
    static void setOpener(Opener opener) { opener_() = std::move(opener); }
    static void showCameraWindowWithModeTitle(std::int32_t mode, const std::string& title)
    {
        if (opener_())
            opener_()(mode, title);
    }

private:
    static Opener& opener_()
    {
        static Opener opener;
        return opener;
    }
};

// The camera device manager (class operations of the camera subsystem).
class ZAMCameraDeviceManaging {
public:
    virtual ~ZAMCameraDeviceManaging() = default;
    virtual void startManager() = 0;
    virtual void terminateManager() = 0;
    // Lists the cameras and then the audio inputs again from the system's capture devices.
    virtual void refreshDevices() {}
    // The audio inputs, listed again from the system's capture devices, in the manager's order.
    struct AudioInput {
        std::string name;
        std::string uniqueID;
    };
    virtual std::vector<AudioInput> refreshAudioDevices() { return {}; }
};
