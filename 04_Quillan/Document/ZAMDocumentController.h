#pragma once

// The application's document controller. At any time there is at most one annotation, one
// whiteboard and one camera-annotation document; the controller finds them, creates them on
// demand, replaces the whiteboard document when a new one is started or a file is opened (an
// edited one is asked first whether to save), runs the open panel, keeps the recent list (kept
// by the platform's store across restarts) to the application's file types, drives the password prompt for protected files and closes all
// documents at quit. It also holds the current document, the one the shared edit window shows.
//
// An open replaces the whiteboard only once the file has been read: an open that fails (the read
// shows the error) or waits for a password leaves the open documents and their windows as they
// were. A protected file is tried once without a typed password (or with the one remembered for
// it), then with at most three typed passwords, each reopening the file 1.0 second after the
// prompt is confirmed, without asking again whether the board may close; the third wrong one, or
// cancelling the prompt, ends the sequence, and a new empty whiteboard document is opened only
// when there is none. The typed password and the count are forgotten when the file opens, on
// cancel, and when another file is opened; the password is never logged.
//
// Main thread only, except noteNewRecentDocumentURL, which the engine's thread calls too.

#include "04_Quillan/Document/ZAMControllerServices.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Document/ZAMPasswordInputWindowController.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/RecentDocuments.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QScreen;
class ZAMDocument;

// The open panel: shows the folder for files of the given extensions and answers 1 with the
// chosen file, or 0 when the panel is cancelled.
class ZAMOpenPanelRunning {
public:
    using Completion = std::function<void(int result, const std::filesystem::path& url)>;
    virtual ~ZAMOpenPanelRunning() = default;
    virtual void beginSheetForScreen(QScreen* screen, const std::filesystem::path& directory,
        const std::vector<std::string>& allowedFileTypes, Completion completion) = 0;
};

// The open panel as a file dialog of the toolkit, shown without blocking the run loop.
class ZAMOpenPanel : public ZAMOpenPanelRunning {
public:
    ZAMOpenPanel();
    ~ZAMOpenPanel() override;
    void beginSheetForScreen(QScreen* screen, const std::filesystem::path& directory,
        const std::vector<std::string>& allowedFileTypes, Completion completion) override;
    // The dialog while it is open, none otherwise.
    QFileDialog* dialog() const;

private:
    std::unique_ptr<QFileDialog> m_dialog;
};

// The documents' own roads: a new document reads the file through the conversion engine behind
// the progress window (taking the password from the shared controller), and an edited document
// asks whether to save.
class ZAMDocumentStandardRoads : public ZAMDocumentRoads {
public:
    std::shared_ptr<ZAMDocument> makeDocumentWithContentsOfURL(const std::filesystem::path& url,
        const std::string& typeName, const std::optional<std::string>& password, platform::Error* error) override;
    void canCloseDocument(ZAMDocument& document, std::function<void(bool)> answer) override;
};

class ZAMDocumentController : public ZAMPasswordInputSender, public ZAMDocumentControllerServices {
public:
    // Error 3012 of this domain: the engine could not read a protected file without the right
    // password.
    static constexpr const char* kConvertFromZAMFormatDomain = "ConvertFromZAMFormat";
    static constexpr long kPasswordErrorCode = 3012;
    // Error 3010 of this domain: the file was read in part; it opens with what could be read.
    static constexpr long kPartlyReadErrorCode = 3010;
    // Usage event of an opened file.
    static constexpr int kUsageEventFileOpened = 10;
    // A typed password reopens the file after this delay.
    static constexpr std::chrono::milliseconds kPasswordReopenDelay {1000};
    // Typed passwords allowed for one protected file.
    static constexpr std::uint64_t kMaximumPasswordInputCount = 3;

    // The first controller made becomes the shared one, also the one the documents' roads ask.
    // Without roads the documents' own are used; without a recent-documents store the user's own
    // (in the user's data folder) is used.
    ZAMDocumentController(std::shared_ptr<ZAMControllerServices> services,
        std::shared_ptr<ZAMDocumentRoads> roads = nullptr,
        std::unique_ptr<ZAMOpenPanelRunning> openPanel = std::make_unique<ZAMOpenPanel>(),
        std::shared_ptr<platform::RecentDocuments> recentDocuments = nullptr);
    ~ZAMDocumentController() override;
    ZAMDocumentController(const ZAMDocumentController&) = delete;
    ZAMDocumentController& operator=(const ZAMDocumentController&) = delete;
    static ZAMDocumentController* sharedDocumentController();

    // --- Document types -----------------------------------------------------------------------
    static std::string defaultType();
    static std::vector<std::string> documentClassNames() { return {"ZAMDocument"}; }
    static std::string displayNameForType(const std::string&) { return "Tavorin document"; }
    // The files the open panel offers.
    static const std::vector<std::string>& openPanelFileTypes();

    // --- Recent list --------------------------------------------------------------------------
    // Adds the file (most recent first) when it is a whiteboard, archive, IWB or movie file. The
    // list holds absolute paths, each once, at most the store's maximum.
    void noteNewRecentDocumentURL(const std::filesystem::path& url) override;
    // Documents are never added by the platform's own rule.
    void noteNewRecentDocument(const ZAMDocument&) {}
    std::vector<std::filesystem::path> recentDocumentURLs() const;
    void clearRecentDocuments();
    // The clear-recent action is enabled only while the list is not empty.
    bool validateClearRecentDocuments() const;

    // --- Finding documents --------------------------------------------------------------------
    std::shared_ptr<ZAMDocument> whiteboardDocument() const;
    std::shared_ptr<ZAMDocument> annotationDocument() const;
    std::shared_ptr<ZAMDocument> cameraAnnotationDocument() const;
    // Whiteboard documents, then annotation documents, then camera-annotation documents.
    std::vector<std::shared_ptr<ZAMDocument>> documents() const;
    void addDocument(std::shared_ptr<ZAMDocument> document);
    // Forgets the current document when it is the one removed.
    void removeDocument(const ZAMDocument& document);
    ZAMDocument* currentDocument() const { return m_currentDocument; }
    // Moves the shared edit-window controller to the document and shows its current page.
    void changeCurrentDocument(ZAMDocument* document);

    // --- Creating documents -------------------------------------------------------------------
    std::shared_ptr<ZAMDocument> openWhiteboardDocument();
    std::shared_ptr<ZAMDocument> openAnnotationDocument();
    std::shared_ptr<ZAMDocument> openCameraAnnotationDocument();
    // Replaces the whiteboard document (and a camera document in use) by a new empty one.
    std::shared_ptr<ZAMDocument> openNewWhiteboardDocument();

    // --- Opening files ------------------------------------------------------------------------
    // The open panel; ignored while an open is under way.
    void openDocument();
    // Movies go to the system's player; other files replace the whiteboard document.
    void openDocumentWithURL(const std::filesystem::path& url);
    // Asks whether the whiteboard (and a camera document in use) may close, reads the file, and
    // only when it was read closes them and makes it the whiteboard. Answers the document that is
    // being replaced or the new one; none while a camera document is asked.
    std::shared_ptr<ZAMDocument> openDocumentWithContentsOfURL(
        const std::filesystem::path& url, bool display, platform::Error* error);
    // Opens the file as the new whiteboard document; no whiteboard document may be open. None when
    // the file did not open.
    std::shared_ptr<ZAMDocument> openWhiteboardDocumentWithUrl(const std::filesystem::path& url);
    std::shared_ptr<ZAMDocument> makeDocumentWithContentsOfURL(
        const std::filesystem::path& url, const std::string& typeName, platform::Error* error);
    void showOpenFileErrorAlert();

    // --- Password -----------------------------------------------------------------------------
    void showPasswordWindow() override;
    bool isPasswordWindowVisible() const override;
    ZAMPasswordInputWindowController* passwordInputWindow() const { return m_passwordInputWindowController.get(); }
    void setPassword(const std::string& password) override;
    void cancel() override;
    void resetPassword();
    std::optional<std::string> getPassword() const override { return m_dzvPassword; }
    int getPasswordInputCount() const override { return static_cast<int>(m_passwordInputCount); }

    // --- Page size ----------------------------------------------------------------------------
    // Annotation documents, and unedited whiteboard documents that are new or unreadable, take
    // the target frame's size; two screens side by side make two-screen pages.
    void updatePageSize();

    // --- Multi-user notice --------------------------------------------------------------------
    void showMultiUserDisableAlert();
    bool needsShowMultiUserDisableAlert() const { return m_needsShowMultiUserDisableAlert; }
    void setNeedsShowMultiUserDisableAlert(bool needs) { m_needsShowMultiUserDisableAlert = needs; }
    bool suppressAlert() const { return m_suppressAlert; }
    void setSuppressAlert(bool suppress) { m_suppressAlert = suppress; }

    // --- Closing ------------------------------------------------------------------------------
    // Closes the document; a camera document also closes the camera window.
    void closeDocument(const std::shared_ptr<ZAMDocument>& document);
    // At quit: asks the documents one by one, last first, and answers whether all closed.
    void closeAllDocuments(std::function<void(bool allClosed)> didCloseAll);
    void reviewUnsavedDocuments(std::function<void(bool allClosed)> didReviewAll);

    QScreen* savePanelScreen() const { return m_savePanelScreen; }
    void setSavePanelScreen(QScreen* screen) { m_savePanelScreen = screen; }
    bool cameraNeedShow() const { return m_isCameraNeedShow; }
    void setCameraNeedShow(bool show) override { m_isCameraNeedShow = show; }
    bool processing() const { return m_processing; }
    void setProcessing(bool processing) { m_processing = processing; }

private:
    std::shared_ptr<ZAMDocument> firstDocumentOfKind(std::int32_t kind) const;
    std::shared_ptr<ZAMDocument> openUntitledDocumentOfKind(std::int32_t kind);
    // Asks whether the document may close: an unedited one may at once, an edited one is asked
    // through the close road.
    void canCloseDocument(const std::shared_ptr<ZAMDocument>& document, std::function<void(bool)> answer);
    void openDocumentFileDidSelected(int result, const std::filesystem::path& url);
    // Steps after a camera document was dealt with: replace the whiteboard document.
    std::shared_ptr<ZAMDocument> newWhiteboardReplacingCurrent();
    std::shared_ptr<ZAMDocument> openingReplacingWhiteboard(
        const std::filesystem::path& url, const std::shared_ptr<ZAMDocument>& camera);
    // Reads the file; when it opened, the camera document and the whiteboard that were agreed to close
    // are closed and the file becomes the whiteboard document. None when it did not open.
    std::shared_ptr<ZAMDocument> openReplacing(const std::filesystem::path& url,
        const std::shared_ptr<ZAMDocument>& whiteboard, const std::shared_ptr<ZAMDocument>& camera);
    void closeDocumentAndNew(const std::shared_ptr<ZAMDocument>& document, bool shouldClose);
    void myCloseDocumentsStartingWith(const std::shared_ptr<ZAMDocument>& document, bool shouldClose);
    void performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work);
    static void forgetText(std::optional<std::string>& text);

    std::shared_ptr<ZAMControllerServices> m_services;
    std::shared_ptr<ZAMDocumentRoads> m_roads;
    std::unique_ptr<ZAMOpenPanelRunning> m_openPanel;

    ZAMDocument* m_currentDocument = nullptr;
    std::unique_ptr<ZAMShield> m_shieldWindow;
    bool m_processing = false;
    bool m_needsShowMultiUserDisableAlert = false;
    bool m_suppressAlert = false;
    std::shared_ptr<ZAMDocument> m_delayedCloseDocument;
    QScreen* m_savePanelScreen = nullptr;
    bool m_isCameraNeedShow = false;
    std::unique_ptr<ZAMPasswordInputWindowController> m_passwordInputWindowController;
    std::optional<std::string> m_dzvPassword;
    std::optional<std::filesystem::path> m_prevDocURL;
    std::uint64_t m_passwordInputCount = 0;
    bool m_reading = false;
    // The whiteboard the user agreed to give up for a protected file whose password is being asked.
    struct CloseConsent {
        std::filesystem::path url;
        std::weak_ptr<ZAMDocument> whiteboard;
    };
    CloseConsent m_closeConsent;

    std::vector<std::shared_ptr<ZAMDocument>> m_documents;
    std::shared_ptr<platform::RecentDocuments> m_recentDocuments;
    std::function<void(bool)> m_closeAllCompletion;
    // Delayed work holds a weak reference, so it does nothing once the controller is gone.
    std::shared_ptr<ZAMDocumentController*> m_lifetime;
};
