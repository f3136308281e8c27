#pragma once

// What documents and pages need of the windows around them: the shared edit-window controller,
// the camera window and the progress window. The window, camera and progress subsystems
// implement these interfaces and install their objects; until they do, documents work without
// windows (no page is shown, nothing is reported).

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZAMDocument;
class ZAMPage;

// The edit-window controller as documents use it. One controller is shared by all documents and
// moves to the document that is shown.
class ZAMEditWindowControlling {
public:
    virtual ~ZAMEditWindowControlling() = default;

    // The document the controller currently belongs to (the window controller's document).
    virtual ZAMDocument* document() const = 0;
    virtual void setDocument(ZAMDocument* document) = 0;

    // Whether the canvas allows a page change now.
    virtual bool canChangePage() const = 0;
    // Shows the page.
    virtual void setZAMPage(const std::shared_ptr<ZAMPage>& page) = 0;
    // After any change of the document: thumbnail, page list, page number, canvas frame, buttons.
    virtual void noteDocumentDidChange() = 0;
    virtual void documentDidChangePageSize(ZAMDocument& document, platform::Size size) = 0;
    // The title text of the title-bar view, and the title of the edit window itself.
    virtual void setTitleString(const std::string& title) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    // The edited mark of the document window.
    virtual void setDocumentEdited(bool edited) = 0;
    // Makes the canvas break off the running pen or mouse operation.
    virtual void breakUserOperation(bool breakOperation) = 0;
};

// The camera window as documents use it: whether it is shown, and the edit-window controller of
// the annotation over the camera image.
class ZAMCameraWindowControlling {
public:
    virtual ~ZAMCameraWindowControlling() = default;

    // Shown in a window (visible or miniaturised) / in full screen.
    virtual bool isShowWindow() const = 0;
    virtual bool isShowFullScreenWindow() const = 0;
    // None while the camera window has no annotation.
    virtual ZAMEditWindowControlling* annotationWindowController() const = 0;

    // The installed camera window, or none before the camera subsystem installs one (the camera
    // window is then not shown). Main thread only.
    static ZAMCameraWindowControlling* sharedWindowController();
    static void setSharedWindowController(ZAMCameraWindowControlling* controller);
};

// The progress window of a running open or save, as the document's progress relay uses it.
class ZAMProgressIndicating {
public:
    virtual ~ZAMProgressIndicating() = default;
    virtual bool isVisible() const = 0;
    // The share of the work done, 0 to 1.
    virtual void setProgressRate(double rate) = 0;
};

// ==== Services of the open and save roads ===========================================================
// What the document's open and save roads need of the application shell, the document controller,
// the tool bar and the camera window. Every operation has a harmless default, so documents save
// and open before those parts install their objects.

// Answers of the close question and of the alerts with up to three buttons.
enum ZAMAlertResult : int {
    ZAMAlertFirstButton = 1000, // Yes
    ZAMAlertSecondButton = 1001, // Cancel
    ZAMAlertThirdButton = 1002, // No
};

class ZAMDocumentRoadServices {
public:
    virtual ~ZAMDocumentRoadServices() = default;

    // The localized text of a key ("STR_..."); the key itself without a catalogue.
    virtual std::string localizedString(const std::string& key) { return key; }

    // The alert of a message key with one OK button; returns when it was closed. Every error alert
    // of opening, saving and exporting comes through here.
    virtual void alertOpenFileError(const std::string& /*messageID*/) {}
    // Asks whether to save the document of that kind (1 annotation, 2 whiteboard); `answer` gets
    // 1000 Yes, 1001 Cancel or 1002 No, now or later on the main thread.
    virtual void alertConfirmSave(std::int32_t /*docType*/, std::function<void(int)> answer)
    {
        answer(ZAMAlertSecondButton);
    }
    // Brings a visible alert to the front.
    virtual void makeActiveAlertIfNeed() {}

    // The application shell.
    virtual bool isTerminating() const { return false; }
    virtual std::int32_t currentZAMMode() const { return -1; }
    virtual void hideAllWindows() {}
    virtual void showAllWindows() {}
    virtual void deleteAllHiddenWindows() {}
    virtual void showMenuBarAndDock(bool /*show*/) {}
    virtual void showShieldWindow() {}
    virtual void releaseShieldWindow() {}
    // The on-screen keyboard for a save panel; it keeps clear of the panel's frame (screen coordinates)
    // when one is given.
    virtual void showKeyboardWindowForSave(const std::optional<platform::Rect>& /*panel*/) {}
    virtual void closeKeyboardWindow() {}
    // The frame of the screen the save panel shows on (screen coordinates); none when unknown.
    virtual std::optional<platform::Rect> savePanelScreenFrame() const { return std::nullopt; }

    // Usage records: sets the action of an event type and asks for the records to be sent.
    virtual void measureSingleEventAction(const std::string& /*action*/, int /*eventType*/) {}
    virtual void requestGALogSendProcessAsync(const std::vector<int>& /*eventTypes*/) {}

    // The tool bar while the close question is open, and the mode switches.
    virtual void setExit(bool /*exiting*/) {}
    virtual void switchWhiteboardMode() {}
    virtual void switchAnnotationMode() {}
    // Shows the camera window when it belongs to the document asking, hides it otherwise.
    virtual void prepareCameraWindowForCloseQuestion(ZAMDocument& /*document*/) {}

    // The installed services; the defaults above until the application installs its own.
    static ZAMDocumentRoadServices& shared();
    static void setShared(ZAMDocumentRoadServices* services);
};

// The document controller as the open and save roads use it. The controller implements this and
// installs itself; until it does, no password is known and a wrong password only fails the open.
class ZAMDocumentControllerServices {
public:
    virtual ~ZAMDocumentControllerServices() = default;

    // The password typed last for the file being opened, none when none was typed.
    virtual std::optional<std::string> getPassword() const { return std::nullopt; }
    // How many passwords were typed since the last cancel.
    virtual int getPasswordInputCount() const { return 0; }
    // An open failed with error 3012 (wrong or missing password) while the count allows another
    // try: the controller shows its password prompt.
    virtual void showPasswordWindow() {}
    virtual bool isPasswordWindowVisible() const { return false; }
    // Called on the conversion thread after a successful save through the engine.
    virtual void noteNewRecentDocumentURL(const std::filesystem::path& /*url*/) {}
    // Whether the camera window is to be shown again when its document's close question ends.
    virtual void setCameraNeedShow(bool /*needShow*/) {}

    static ZAMDocumentControllerServices& shared();
    static void setShared(ZAMDocumentControllerServices* services);
};

class ZAMSavePanel;

// The document as delegate of its save panel.
class ZAMSavePanelDelegate {
public:
    virtual ~ZAMSavePanelDelegate() = default;
    virtual void panelDirectoryDidChange(ZAMSavePanel& panel, const std::filesystem::path& folder) = 0;
    virtual void saveFileFormatDidChange(ZAMSavePanel& panel) = 0;
    // The name to save under for the name the user confirmed.
    virtual std::string panelUserEnteredFilenameConfirmed(
        ZAMSavePanel& panel, const std::string& filename, bool confirmed) = 0;
};

// The save panel with its file-type chooser. The real one is a file dialog; tests answer a fake.
class ZAMSavePanel {
public:
    virtual ~ZAMSavePanel() = default;
    // The chooser's label and items (localized texts) and its first selection.
    virtual void setAccessory(const std::string& label, const std::vector<std::string>& items, int selected) = 0;
    virtual int selectedAccessoryIndex() const = 0;
    virtual void setDirectory(const std::filesystem::path& folder) = 0;
    virtual std::filesystem::path directory() const = 0;
    virtual void setNameFieldStringValue(const std::string& name) = 0;
    virtual std::string nameFieldStringValue() const = 0;
    // Lays the panel out and places it where it will show, in the upper part of the screen (screen
    // coordinates), so that the on-screen keyboard can stand clear of it below; its frame, none for a
    // panel without a window of its own.
    virtual std::optional<platform::Rect> placeOnScreen(const platform::Rect& /*screen*/) { return std::nullopt; }
    // Runs the panel; the chosen file (folder and the name the delegate answered, without
    // extension), none when the user cancelled.
    virtual std::optional<std::filesystem::path> runModal(ZAMSavePanelDelegate& delegate) = 0;
};

// Places the panel on the screen save panels show on, then the on-screen keyboard clear of it.
void showKeyboardWindowForSavePanel(ZAMDocumentRoadServices& services, ZAMSavePanel& panel);
