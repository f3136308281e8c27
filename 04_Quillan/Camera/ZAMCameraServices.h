#pragma once

// What the camera classes need of the rest of the application: the main-thread hand-off, the
// application shell, the alert catalogue, shields, usage records, the camera window and its view,
// the device pop-up and the movie writer. Each is a small interface: the application installs the
// real objects, tests install recording fakes.

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/CaptureSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZAMSessionManager;
class ZAMUVCController;

// Runs work on the main thread, never waiting for it.
class ZAMCameraMainThread {
public:
    virtual ~ZAMCameraMainThread() = default;
    virtual void post(std::function<void()> task) = 0;
    virtual void postAfter(double seconds, std::function<void()> task) = 0;

    // Qt's: queued to the application object's thread (the tasks wait for an application object).
    static ZAMCameraMainThread& qtMainThread();
};

// The application shell as the camera window uses it.
class ZAMCameraShell {
public:
    virtual ~ZAMCameraShell() = default;
    // The pen mode of the application object, the switch to mouse mode and back.
    virtual std::int32_t penMode() const = 0;
    virtual void setMouseMode() = 0;
    virtual void setPenMode(std::int32_t mode) = 0;
    // The operating mode (1 full-screen whiteboard).
    virtual std::int32_t currentZAMMode() const = 0;
    // Closes the quick tool bars of every pen.
    virtual void closeQuickToolBarControl() = 0;
    // The virtual mouse (pen) behind the sender of an action; none when there is none.
    virtual const void* virtualHIDMouseWithSender(const void* sender) = 0;
    // The window level of the current edit window.
    virtual std::int32_t currentEditWindowLevel() const = 0;
    // The current edit window's background chooser, and its whiteboard-window button.
    virtual void closeBGSelectWindow() = 0;
    virtual void whiteboardWindowButton() = 0;
};

// The camera window's alerts of the alert catalogue. Answers come on the main thread, 1000 for the
// first button.
class ZAMCameraAlerts {
public:
    virtual ~ZAMCameraAlerts() = default;
    // "STR_ALERT_CAMERA_SWITCH" with Yes (1000) and No.
    virtual void alertConfirmSwitchCamera(std::function<void(int result)> answer) = 0;
    // "STR_ALERT_MEDIA_PERMISSION_ERROR" and "STR_ALERT_MEDIA_PERMISSION_ERROR_REBOOT" with OK.
    virtual void alertMediaPermissionError(std::function<void(int result)> answer) = 0;
    // "STR_ALERT_NOT_SUPPORT_AUDIO" with OK and a do-not-show-again check box (0 or 1).
    virtual void alertNotSupportAudio(std::function<void(int result, int checkBoxState)> answer) = 0;
};

// Dimming shields over the target frame.
class ZAMCameraShields {
public:
    using Shield = std::uint64_t; // 0: none
    virtual ~ZAMCameraShields() = default;
    virtual Shield showShieldWindowWithLevel(std::int32_t level) = 0;
    virtual void releaseShieldWindow(Shield shield) = 0;
    // Lets the button that opened a shielded dialog be pressed again.
    virtual void resetProcessingButton() = 0;
};

// Usage records.
class ZAMCameraUsage {
public:
    virtual ~ZAMCameraUsage() = default;
    virtual void measureSingleEventAction(const std::string& action, std::int32_t eventType) = 0;
    virtual void requestGALogSendProcessAsync(const std::vector<std::int32_t>& eventTypes) = 0;
};

// The camera window itself and the operations that other parts of the camera window controller
// bring (controls, annotation layer, text editing, recording, the annotation document).
class ZAMCameraWindowHost {
public:
    virtual ~ZAMCameraWindowHost() = default;
    virtual bool isWindowVisible() const = 0;
    virtual bool isWindowMiniaturized() const = 0;
    virtual bool hasFullScreenWindow() const = 0;
    virtual bool isFullScreenWindowVisible() const = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void showAnnotationWindow() = 0;

    virtual void closeSubPanel() = 0;
    virtual void closeTextEditWindow() = 0;
    virtual void closeAnnotationWindowController() = 0;
    virtual void openAnnotationWindowController() = 0;
    virtual void updateScrollViewRect() = 0;
    virtual void updateAnnotationMode() = 0;
    virtual void updateControls() = 0;
    // The camera-control button, and the adjustment panel's controls.
    virtual void setUVCButtonEnabled(bool enabled) = 0;
    virtual void initControls() = 0;
    // A running recording is stopped.
    virtual void stopRecording() = 0;

    // The camera-annotation document: its status, whether it was edited, and the close question
    // (`answer` gets whether it may close, on the main thread).
    virtual void setCameraDocumentStatus(std::int32_t status) = 0;
    virtual bool isAnnotationDocumentEdited() const = 0;
    virtual void canCloseAnnotationDocument(std::function<void(bool shouldClose)> answer) = 0;
};

// The live camera view.
class ZAMCameraViewing {
public:
    virtual ~ZAMCameraViewing() = default;
    // Shows the session's video (none: detaches).
    virtual void attachPreview(platform::CaptureSession* session) = 0;
    // Back to zoom 1 and no pan.
    virtual void setDefault() = 0;
    virtual void resetCursorParams() = 0;
    virtual double magnification() const = 0;
    virtual bool canZoomIn() const = 0;
    virtual bool canZoomOut() const = 0;
    // The controller whose zoom and pan-tilt the view drives; none for software zoom.
    virtual void setUvcController(ZAMUVCController* controller) = 0;
    // The scroll view's content view: its document rectangle and its bounds.
    virtual platform::Rect documentVisibleRect() const = 0;
    virtual platform::Rect contentBounds() const = 0;
};

// The device pop-up: items with a title, a tag and a represented device. Picking an item selects it
// and runs the sub action.
class ZAMCameraDevicePopUp {
public:
    struct Item {
        std::string title;
        std::int32_t tag = 0;
        std::shared_ptr<platform::CaptureDevice> representedObject;
    };
    virtual ~ZAMCameraDevicePopUp() = default;
    virtual void removeAllItems() = 0;
    virtual void addItem(Item item) = 0;
    virtual int numberOfItems() const = 0;
    virtual const Item& itemAtIndex(int index) const = 0;
    // Records the selection when the index is below the item count; runs no action.
    virtual void selectItemAtIndex(int index) = 0;
    // -1 when nothing is selected.
    virtual int indexOfSelectedItem() const = 0;
    virtual void setSubAction(std::function<void()> action) = 0;
    virtual void showMenuWithVirtualHIDMouse(const void* mouse) = 0;
    virtual void closeMenu() = 0;
};

// The list model of the device pop-up, until the UI kit's pop-up button takes it over; `pick` is the
// user's choice in the menu.
class ZAMCameraDevicePopUpModel : public ZAMCameraDevicePopUp {
public:
    void removeAllItems() override;
    void addItem(Item item) override;
    int numberOfItems() const override { return static_cast<int>(m_items.size()); }
    const Item& itemAtIndex(int index) const override { return m_items.at(index); }
    void selectItemAtIndex(int index) override;
    int indexOfSelectedItem() const override { return m_selected; }
    void setSubAction(std::function<void()> action) override { m_action = std::move(action); }
    void showMenuWithVirtualHIDMouse(const void* mouse) override { m_menuMouse = mouse; }
    void closeMenu() override { m_menuMouse = nullptr; }

    // The user picks an item in the open menu: it is selected, the menu closes, the action runs.
    void pick(int index);
    const void* menuMouse() const { return m_menuMouse; }

private:
    std::vector<Item> m_items;
    int m_selected = -1;
    std::function<void()> m_action;
    const void* m_menuMouse = nullptr;
};

// The recorder's reports. The start, will-finish and did-finish reports come on the writer's writing
// queue, the can-record report on a capture queue: the receiver moves its work to the main thread.
class ZAMMovieFileWriterDelegate {
public:
    virtual ~ZAMMovieFileWriterDelegate() = default;
    virtual void fileWriterDidStartRecordingToOutputFileAtURL(const std::filesystem::path& url) = 0;
    // Writing failed or hit a limit and should be stopped; may come more than once.
    virtual void fileWriterWillFinishRecordingToOutputFileAtURLError(
        const std::filesystem::path& url, const platform::Error& error) = 0;
    // The file is closed; the error is the first failure, none for success.
    virtual void fileWriterDidFinishRecordingToOutputFileAtURLError(
        const std::filesystem::path& url, const std::optional<platform::Error>& error) = 0;
    // The first buffers of the present inputs have come: a recording may start.
    virtual void fileWriterCanRecording() = 0;
};

// The movie writer as the device choice and the recording drive it.
class ZAMMovieFileWriting {
public:
    virtual ~ZAMMovieFileWriting() = default;
    virtual void setSessionManager(ZAMSessionManager* sessionManager) = 0;
    // Adds its data outputs to the sessions, and takes them out again.
    virtual void createSession() = 0;
    virtual void disposeSession() = 0;
    virtual void setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) = 0;
    virtual void setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) = 0;
    virtual void setKyrnoCamera(bool kyrno) = 0;
    // Moves the audio output to the session that `audioSession` names now.
    virtual void replaceAudioDataOutput() = 0;
    virtual void setCheckCanRecording(bool check) = 0;
    virtual void setCameraViewSettingDocRectVisRect(
        double magnification, const platform::Rect& documentRect, const platform::Rect& visibleRect) = 0;
    virtual void setDeviceWasDisconnected(bool disconnected) = 0;

    // Recording. The delegate is held weakly.
    virtual void setDelegate(std::weak_ptr<ZAMMovieFileWriterDelegate> delegate) = 0;
    virtual void setTimeLapse(bool timeLapse) = 0;
    // Starts writing the movie (a ".mov" path that must not exist); waits for the writing queue.
    virtual bool startWriterToOutputFileURL(const std::filesystem::path& url) = 0;
    // Host-clock seconds from which the length limit counts.
    virtual void setRecordingStartTime(double seconds) = 0;
    // Queues the stop and returns at once; the did-finish report follows.
    virtual void stopWriter() = 0;
};
