#pragma once

// What the document controller and the password prompt need of the application shell, the tool
// bar, the camera window, the usage reports and the open road. The application installs objects
// that reach the real subsystems; every operation of the services has a quiet default, so a
// controller without them still finds, creates and replaces documents.

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScreen;
class ZAMDocument;

// A dimming shield window; it is released when the object goes.
class ZAMShield {
public:
    virtual ~ZAMShield() = default;
};

class ZAMControllerServices {
public:
    virtual ~ZAMControllerServices() = default;

    // --- Application object -------------------------------------------------------------------
    // -1 none yet, 0 annotation, 1 full-screen whiteboard, 2 whiteboard window, 3 mouse.
    virtual std::int32_t currentZAMMode() const { return -1; }
    // The screen on which panels, sheets and the on-screen keyboard are shown.
    virtual QScreen* targetScreen() const;
    // Captures the desktop for the background chooser.
    virtual void captureDesktopBG() {}
    // Hides every application window and remembers them / shows them again / forgets them.
    virtual void hideAllWindows() {}
    virtual void showAllWindows() {}
    virtual void deleteAllHiddenWindows() {}
    // Drops the camera annotation canvas window and the camera window from the hidden windows.
    virtual void deleteCameraWindowsFromHiddenWindows() {}
    virtual void showMenuBarAndDock(bool /*show*/) {}
    // Puts the virtual-mouse controller into mouse mode (pens act as the mouse).
    virtual void setMouseMode() {}
    // Tells the tool bar to enter (1) or leave mouse mode.
    virtual void setMouseMode(int /*mode*/) {}
    virtual void showMultiUserDisableAlert() {}
    virtual void showKeyboardWindowForSave(QScreen* /*screen*/) {}
    virtual void closeKeyboardWindow() {}

    // --- Shields ------------------------------------------------------------------------------
    // A black, half-transparent shield over the target frame at the level.
    virtual std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int /*level*/) { return nullptr; }
    // The pair of shields behind a panel: saves the pen mode and switches to mouse mode; the
    // pen mode comes back when the shield goes.
    virtual std::unique_ptr<ZAMShield> showShieldWindowForPanel() { return nullptr; }

    // --- Screens ------------------------------------------------------------------------------
    // The target frame in screen points.
    virtual platform::Rect screenFrame() const { return {}; }
    // 0 first screen, 1 the screen to its right, 2 both side by side.
    virtual int displayArrangement() const { return 0; }

    // --- Tool bar -----------------------------------------------------------------------------
    virtual void switchWhiteboardMode() {}
    virtual void mouseModeButton() {}

    // --- Camera window ------------------------------------------------------------------------
    // Shown in a window (visible or miniaturised) or in full screen.
    virtual bool isCameraWindowShown() const { return false; }
    virtual bool hasSelectedVideoDevice() const { return false; }
    // The camera window's mode; -1 after closing.
    virtual std::int32_t cameraMode() const { return -1; }
    // Clears the change count of the camera window's annotation document, stops a running
    // recording and closes the camera window.
    virtual void closeCameraWindowDiscardingAnnotation() {}
    // 2: closed for a new or opened whiteboard document.
    virtual void setCameraDocumentStatus(ZAMDocument& /*document*/, int /*status*/) {}
    // The answer to the camera document's close question.
    virtual void closeCameraWindowShouldClose(ZAMDocument& /*document*/, bool /*shouldClose*/) {}
    // The camera's full-screen window, else its window, comes front.
    virtual void bringCameraWindowFront() {}

    // --- Usage reports, system, texts ---------------------------------------------------------
    // Records the action of the usage event and sends the event.
    virtual void measureAndSendUsageEvent(int /*eventType*/, const std::string& /*action*/) {}
    // Hands the file to the system's default application; false when that fails.
    virtual bool openURLWithDefaultApplication(const std::filesystem::path& url);
    virtual std::string localizedString(const std::string& key) { return key; }
    virtual void alertCannotOpenFile() {}

    // --- Main run loop ------------------------------------------------------------------------
    // Runs the work on the main thread after the delay (a timer of the main run loop).
    virtual void performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work);
};

// The open and close roads of documents as the document controller drives them.
class ZAMDocumentRoads {
public:
    virtual ~ZAMDocumentRoads() = default;
    // Makes a new document and reads the file into it, with the password when one is given (a
    // protected file is otherwise tried without one). The document comes back also when the read
    // failed (the road has already shown its alert); the error then says why: "ConvertFromZAMFormat"
    // 3012 is a wrong or missing password.
    virtual std::shared_ptr<ZAMDocument> makeDocumentWithContentsOfURL(const std::filesystem::path& url,
        const std::string& typeName, const std::optional<std::string>& password, platform::Error* error) = 0;
    // Asks whether the document may close (for an edited document the save question, which may
    // save it first) and gives the answer, possibly later.
    virtual void canCloseDocument(ZAMDocument& document, std::function<void(bool)> answer) = 0;
};
