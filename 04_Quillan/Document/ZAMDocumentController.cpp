/*
 * Manages the application's open documents: creates blank ones, opens files in place of the
 * current whiteboard, asks before unsaved work goes, and closes everything in turn. A question
 * about unsaved work is answered through a callback that may run at once or much later, so the
 * steps that follow it sit in lambdas that first check whether the controller still exists.
 * Opening a file passes the camera question, then the whiteboard question, then the read, and the
 * old documents close only once the read has succeeded. A password error keeps them open and
 * repeats that road for the same URL. Shared flags mark an open in progress and hold back the
 * multi-user notice meanwhile.
 */
#include "04_Quillan/Document/ZAMDocumentController.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentWindows.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ProgramsAskedFor.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Hands out a reference to the pointer itself, so the constructor and destructor can assign
// through it. It is null until a controller has been constructed.
ZAMDocumentController*& sharedController()
{
    static ZAMDocumentController* controller = nullptr;
    return controller;
}

// The extension without its dot ("dzv2" of "a.dzv2"), empty when the file has none.
std::string pathExtension(const fs::path& url)
{
    const std::string extension = url.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

} // namespace

// --- Services' defaults --------------------------------------------------------------------------

QScreen* ZAMControllerServices::targetScreen() const
{
    // The cast yields null when there is no application object or when it is a plain
    // QCoreApplication. Asking for the primary screen needs a QGuiApplication, so both cases give
    // null instead.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

bool ZAMControllerServices::openURLWithDefaultApplication(const fs::path& url)
{
    // The user asked for it: the application's windows come in front of ours.
    return platform::openUrlAskedFor(QUrl::fromLocalFile(QString::fromStdString(url.string())));
}

void ZAMControllerServices::performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work)
{
    platform::TimerScheduler::main().performAfterDelay(delay, std::move(work));
}

// --- Open panel ----------------------------------------------------------------------------------

ZAMOpenPanel::ZAMOpenPanel() = default;
// Defined here, where QFileDialog is a complete type, because destroying the owned dialog needs
// its full definition.
ZAMOpenPanel::~ZAMOpenPanel() = default;

// Shows the dialog without blocking; the outcome arrives later through the completion as 1 with
// the chosen path, or 0 with an empty path. Starting a sheet while another is up replaces and
// destroys the earlier dialog, whose completion then goes with it.
void ZAMOpenPanel::beginSheetForScreen(
    QScreen* screen, const fs::path& directory, const std::vector<std::string>& allowedFileTypes, Completion completion)
{
    m_dialog = std::make_unique<QFileDialog>();
    m_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // The types come without a dot, so "zam" and "mov" become the filter "Documents (*.zam
    // *.mov)".
    for (const std::string& type : allowedFileTypes)
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    m_dialog->setNameFilter(QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' '))));
    m_dialog->setDirectory(QString::fromStdString(directory.string()));
    if (screen)
        m_dialog->setScreen(screen);
    // The dialog is its own context object and this panel owns it, so destroying the panel also
    // drops the connection and the captured pointer is not used afterwards.
    QObject::connect(
        m_dialog.get(), &QFileDialog::finished, m_dialog.get(), [this, completion = std::move(completion)](int result) {
            // The selection has to be read before the dialog is released below, since m_dialog is
            // null from then on.
            const QStringList files = m_dialog->selectedFiles();
            const bool chosen = result == QDialog::Accepted && !files.isEmpty();
            const fs::path url = chosen ? fs::path(files.front().toStdString()) : fs::path();
            // The next panel opens in the folder used last, as the system's panels do.
            if (chosen)
                platform::UserDefaults::standard().registerDefaults(
                    {{"NSNavLastRootDirectory", url.parent_path().string()}});
            // The dialog goes after its signal has been delivered.
            m_dialog.release()->deleteLater();
            // Runs last, when m_dialog is already empty: the completion may start another sheet or
            // destroy this panel, because no member is touched after it.
            completion(chosen ? 1 : 0, url);
        });
    m_dialog->open();
}

// Null before the first sheet and again once a sheet has finished, so callers have to check it.
QFileDialog* ZAMOpenPanel::dialog() const
{
    return m_dialog.get();
}

// --- The documents' own roads -------------------------------------------------------------------

std::shared_ptr<ZAMDocument> ZAMDocumentStandardRoads::makeDocumentWithContentsOfURL(
    const fs::path& url, const std::string& typeName, const std::optional<std::string>&, platform::Error* error)
{
    // The read takes the password from the shared controller, which is the one asking.
    auto document = std::make_shared<ZAMDocument>();
    // The document is returned even when the read fails; success has to be judged from the error,
    // not from the pointer.
    document->initWithContentsOfURLOfType(url, typeName, error);
    return document;
}

// Adapts the document's two-argument callback to the plain yes or no that the controller works
// with.
void ZAMDocumentStandardRoads::canCloseDocument(ZAMDocument& document, std::function<void(bool)> answer)
{
    document.canCloseDocumentWithDelegate(
        [answer = std::move(answer)](ZAMDocument&, bool shouldClose) { answer(shouldClose); });
}

// --- Controller ----------------------------------------------------------------------------------

ZAMDocumentController::ZAMDocumentController(std::shared_ptr<ZAMControllerServices> services,
    std::shared_ptr<ZAMDocumentRoads> roads, std::unique_ptr<ZAMOpenPanelRunning> openPanel,
    std::shared_ptr<platform::RecentDocuments> recentDocuments)
    : m_services(services ? std::move(services) : std::make_shared<ZAMControllerServices>()),
      m_roads(roads ? std::move(roads) : std::make_shared<ZAMDocumentStandardRoads>()),
      m_openPanel(std::move(openPanel)),
      m_recentDocuments(recentDocuments ? std::move(recentDocuments) : std::make_shared<platform::RecentDocuments>()),
      m_lifetime(std::make_shared<ZAMDocumentController*>(this))
{
    // Only the first controller becomes the shared one. A second controller built while the first
    // exists works on its own and leaves the registration alone.
    if (!sharedController()) {
        sharedController() = this;
        ZAMDocumentControllerServices::setShared(this);
        ZAMUseDocumentWindows();
    }
}

ZAMDocumentController::~ZAMDocumentController()
{
    // A controller that never became the shared one must not unregister the one that did.
    if (sharedController() == this) {
        sharedController() = nullptr;
        ZAMDocumentControllerServices::setShared(nullptr);
    }
    forgetText(m_dzvPassword);
}

ZAMDocumentController* ZAMDocumentController::sharedDocumentController()
{
    return sharedController();
}

std::string ZAMDocumentController::defaultType()
{
    return platform::makerIdentifier("Tavorin.zam");
}

const std::vector<std::string>& ZAMDocumentController::openPanelFileTypes()
{
    // Matched without dots, in the form pathExtension returns. The same list filters the open
    // panel and decides what may enter the recent list.
    static const std::vector<std::string> types {"zam", "mov", "iwb", "dzv", "dzv2"};
    return types;
}

// --- Recent list ---------------------------------------------------------------------------------

void ZAMDocumentController::noteNewRecentDocumentURL(const fs::path& url)
{
    const auto& types = openPanelFileTypes();
    if (std::find(types.begin(), types.end(), pathExtension(url)) == types.end())
        return;
    // A list that cannot be written still holds for this session.
    m_recentDocuments->noteDocumentPath(url);
}

std::vector<fs::path> ZAMDocumentController::recentDocumentURLs() const
{
    return m_recentDocuments->paths();
}

void ZAMDocumentController::clearRecentDocuments()
{
    m_recentDocuments->clear();
}

bool ZAMDocumentController::validateClearRecentDocuments() const
{
    return !m_recentDocuments->isEmpty();
}

// --- Finding documents ---------------------------------------------------------------------------

std::shared_ptr<ZAMDocument> ZAMDocumentController::firstDocumentOfKind(std::int32_t kind) const
{
    // Goes by insertion order, so if two documents shared a kind the one added earlier would be
    // found. That is why a replaced whiteboard is closed before its successor is added.
    for (const auto& document : m_documents)
        if (document->docType() == kind)
            return document;
    return nullptr;
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::whiteboardDocument() const
{
    return firstDocumentOfKind(ZAMDocumentTypeWhiteboard);
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::annotationDocument() const
{
    return firstDocumentOfKind(ZAMDocumentTypeAnnotation);
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::cameraAnnotationDocument() const
{
    return firstDocumentOfKind(ZAMDocumentTypeCameraAnnotation);
}

// Sorted by kind rather than by insertion: whiteboard, annotation, camera annotation. The
// close-all sequence takes from the back and relies on this to ask about the camera first and the
// whiteboard last. Documents of another kind are left out.
std::vector<std::shared_ptr<ZAMDocument>> ZAMDocumentController::documents() const
{
    std::vector<std::shared_ptr<ZAMDocument>> ordered;
    for (std::int32_t kind : {ZAMDocumentTypeWhiteboard, ZAMDocumentTypeAnnotation, ZAMDocumentTypeCameraAnnotation})
        for (const auto& document : m_documents)
            if (document->docType() == kind)
                ordered.push_back(document);
    return ordered;
}

// Null and already listed documents are ignored, so adding the same document twice keeps one
// entry.
void ZAMDocumentController::addDocument(std::shared_ptr<ZAMDocument> document)
{
    if (document && std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        m_documents.push_back(std::move(document));
}

void ZAMDocumentController::removeDocument(const ZAMDocument& document)
{
    // The current document is a raw pointer and does not keep its target alive, so it is cleared
    // before the list may drop the last owning reference.
    if (m_currentDocument == &document)
        m_currentDocument = nullptr;
    std::erase_if(m_documents, [&document](const auto& held) { return held.get() == &document; });
}

// Moves the one shared window controller from the document that holds it to the new one. Null is
// allowed: the controller is then detached from its holder and no document is current. Since the
// pointer is not owning, the document passed in should be in the list, which keeps it alive and
// clears the pointer on removal.
void ZAMDocumentController::changeCurrentDocument(ZAMDocument* document)
{
    if (document == m_currentDocument)
        return;
    if (const auto controller = ZAMDocument::sharedDocumentWindowController()) {
        // The document that holds the controller now, which may be another than the current one.
        if (ZAMDocument* holder = controller->document(); holder && holder != document)
            holder->removeWindowController(controller);
        if (document) {
            document->addWindowController(controller);
            if (document->docType() == ZAMDocumentTypeWhiteboard)
                controller->setTitleString(document->displayName());
        }
    }
    // Selects the page the document is already on, after the window controller has been attached
    // to it.
    if (document)
        document->setPageAtIndex(document->currentPageIndex());
    m_currentDocument = document;
}

// --- Creating documents --------------------------------------------------------------------------

std::shared_ptr<ZAMDocument> ZAMDocumentController::openUntitledDocumentOfKind(std::int32_t kind)
{
    // Keeps one document per kind: a second request returns the existing document unchanged, with
    // whatever content it has. To get a blank one, the old document must be closed first.
    if (auto existing = firstDocumentOfKind(kind))
        return existing;
    auto document = std::make_shared<ZAMDocument>();
    addDocument(document);
    document->setDocType(kind);
    document->makeWindowControllers();
    return document;
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::openWhiteboardDocument()
{
    auto document = openUntitledDocumentOfKind(ZAMDocumentTypeWhiteboard);
    // If the notice is being held back, the call returns with the flag still set and a later
    // opening raises it.
    if (m_needsShowMultiUserDisableAlert)
        showMultiUserDisableAlert();
    return document;
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::openAnnotationDocument()
{
    return openUntitledDocumentOfKind(ZAMDocumentTypeAnnotation);
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::openCameraAnnotationDocument()
{
    return openUntitledDocumentOfKind(ZAMDocumentTypeCameraAnnotation);
}

// With nothing unsaved the answer arrives before this call returns; otherwise it comes whenever
// the document delivers it. Callers must therefore set their flags before calling and not assume
// the question is still open afterwards. The document must not be null.
void ZAMDocumentController::canCloseDocument(
    const std::shared_ptr<ZAMDocument>& document, std::function<void(bool)> answer)
{
    if (!document->holdsUnsavedWork()) {
        answer(true);
        return;
    }
    m_roads->canCloseDocument(*document, std::move(answer));
}

// Settles the camera annotation first and the whiteboard second, so that refusing the first leaves
// both as they are. On the camera road the returned document is whatever whiteboard is listed at
// that moment: the old one, or null, while the answer is still awaited.
std::shared_ptr<ZAMDocument> ZAMDocumentController::openNewWhiteboardDocument()
{
    const auto camera = cameraAnnotationDocument();
    if (camera && m_services->hasSelectedVideoDevice()) {
        m_suppressAlert = true;
        m_services->setCameraDocumentStatus(*camera, 2);
        canCloseDocument(camera, [this, camera, lifetime = std::weak_ptr(m_lifetime)](bool shouldClose) {
            if (lifetime.expired())
                return;
            // closeCameraAnnotationDocumentAndNew
            if (shouldClose) {
                // Answered already: the camera window closes without asking again.
                camera->updateChangeCount(platform::DocumentChangeType::Cleared);
                m_services->closeCameraWindowDiscardingAnnotation();
                newWhiteboardReplacingCurrent();
            } else {
                // Refused, so no replacement follows and the notice may be shown again.
                m_suppressAlert = false;
                m_services->bringCameraWindowFront();
            }
        });
        return whiteboardDocument();
    }
    return newWhiteboardReplacingCurrent();
}

// With a board open, the return value is the board being asked about, not its successor, even if
// the answer came at once. Without one, a new board is opened and returned directly.
std::shared_ptr<ZAMDocument> ZAMDocumentController::newWhiteboardReplacingCurrent()
{
    if (auto whiteboard = whiteboardDocument()) {
        m_suppressAlert = true;
        canCloseDocument(whiteboard, [this, whiteboard, lifetime = std::weak_ptr(m_lifetime)](bool shouldClose) {
            if (!lifetime.expired())
                closeDocumentAndNew(whiteboard, shouldClose);
        });
        return whiteboard;
    }
    m_suppressAlert = false;
    return openWhiteboardDocument();
}

// Runs with the notice still held back by the caller. A pending notice is taken out of its flag
// first, so that opening the new board does not deal with it, and is then shown once at the end
// whether or not the board was closed.
void ZAMDocumentController::closeDocumentAndNew(const std::shared_ptr<ZAMDocument>& document, bool shouldClose)
{
    const bool noticePending = m_needsShowMultiUserDisableAlert;
    m_needsShowMultiUserDisableAlert = false;
    if (shouldClose) {
        // The old board has to leave the list first; otherwise opening a whiteboard would find it
        // and return it instead of making a blank one. The list owns the new document, so passing
        // on the bare pointer is enough.
        closeDocument(document);
        changeCurrentDocument(openWhiteboardDocument().get());
    }
    if (noticePending) {
        // Must be lifted before the next call, which does nothing while the notice is suppressed.
        m_suppressAlert = false;
        showMultiUserDisableAlert();
    }
    m_suppressAlert = false;
}

// --- Opening files -------------------------------------------------------------------------------

void ZAMDocumentController::openDocument()
{
    // A second request is ignored until the first has ended. The flag stays set across the panel
    // and the questions, and is cleared by a cancelled panel, a refused question, a movie handed
    // over, or the end of the read.
    if (m_processing)
        return;
    m_processing = true;
    m_services->captureDesktopBG();
    m_services->hideAllWindows();
    m_services->showMenuBarAndDock(true);
    m_shieldWindow = m_services->showShieldWindowForPanel();
    // Having no panel counts as a cancelled one, which takes down the shield and brings back the
    // windows hidden above.
    if (!m_openPanel) {
        openDocumentFileDidSelected(0, {});
        return;
    }
    m_openPanel->beginSheetForScreen(m_services->targetScreen(), ZAMPreferenceManager::navLastPath(true),
        openPanelFileTypes(), [this, lifetime = std::weak_ptr(m_lifetime)](int result, const fs::path& url) {
            if (!lifetime.expired())
                openDocumentFileDidSelected(result, url);
        });
}

void ZAMDocumentController::openDocumentFileDidSelected(int result, const fs::path& url)
{
    m_shieldWindow.reset();
    if (result == 1)
        openDocumentWithURL(url);
    else
        m_processing = false;
    // The open may have run to its end inside the call above and put up the password prompt. In
    // that case the hidden windows are discarded instead of being shown again.
    if (isPasswordWindowVisible())
        m_services->deleteAllHiddenWindows();
    else
        m_services->showAllWindows();
    if (m_services->currentZAMMode() == 1)
        m_services->showMenuBarAndDock(false);
}

void ZAMDocumentController::openDocumentWithURL(const fs::path& url)
{
    if (url.empty())
        return;
    const std::string extension = pathExtension(url);
    // A "mov" file is handed to the default application and leaves the open documents alone; every
    // other extension is read as a document. The password retry comes through here too.
    if (extension != "mov") {
        openDocumentWithContentsOfURL(url, true, nullptr);
        return;
    }
    // Only a movie that was really handed over enters the recent list, while the usage event below
    // is sent either way.
    if (m_services->openURLWithDefaultApplication(url))
        noteNewRecentDocumentURL(url);
    m_services->measureAndSendUsageEvent(kUsageEventFileOpened, "." + extension);
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode == 1 || mode == 2)
        m_services->deleteAllHiddenWindows();
    m_services->mouseModeButton();
    m_services->setMouseMode(1);
    m_processing = false;
}

// The two unnamed parameters are not used. With a camera annotation to settle, the result is null
// even if the file opened at once; without one, it is what the whiteboard step returns.
std::shared_ptr<ZAMDocument> ZAMDocumentController::openDocumentWithContentsOfURL(
    const fs::path& url, bool, platform::Error*)
{
    const auto camera = cameraAnnotationDocument();
    if (camera && m_services->hasSelectedVideoDevice()) {
        m_suppressAlert = true;
        m_services->setCameraDocumentStatus(*camera, 2);
        canCloseDocument(camera, [this, camera, url, lifetime = std::weak_ptr(m_lifetime)](bool shouldClose) {
            if (lifetime.expired())
                return;
            // The camera's annotation may close: the camera closes once the file has opened.
            m_suppressAlert = false;
            if (shouldClose) {
                // The camera document is only passed along, not closed, so a file that fails to
                // read leaves it untouched.
                openingReplacingWhiteboard(url, camera);
            } else {
                m_processing = false;
                m_services->bringCameraWindowFront();
            }
        });
        return nullptr;
    }
    return openingReplacingWhiteboard(url, nullptr);
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::openingReplacingWhiteboard(
    const fs::path& url, const std::shared_ptr<ZAMDocument>& camera)
{
    if (auto whiteboard = whiteboardDocument()) {
        // The board was given up for this file already when its password was asked.
        if (m_closeConsent.url == url && m_closeConsent.whiteboard.lock() == whiteboard)
            return openReplacing(url, whiteboard, camera);
        m_suppressAlert = true;
        canCloseDocument(
            whiteboard, [this, whiteboard, camera, url, lifetime = std::weak_ptr(m_lifetime)](bool shouldClose) {
                if (lifetime.expired())
                    return;
                // The whiteboard may close: it closes once the file has opened.
                m_suppressAlert = false;
                if (shouldClose)
                    openReplacing(url, whiteboard, camera);
                else
                    m_processing = false;
            });
        return whiteboard;
    }
    m_suppressAlert = false;
    return openReplacing(url, nullptr, camera);
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::openWhiteboardDocumentWithUrl(const fs::path& url)
{
    // Only for use when no whiteboard is open, since this road neither asks about one nor closes
    // one.
    if (whiteboardDocument()) {
        qCritical("whiteboardDoc should be nil in openWhiteboardDocumentWithUrl");
        m_processing = false;
        return nullptr;
    }
    return openReplacing(url, nullptr, nullptr);
}

// Reads the file first and touches the open documents only if that worked. By now the whiteboard
// and camera have been agreed to close; either may be null when there is nothing to replace.
// Returns null when the file did not open.
std::shared_ptr<ZAMDocument> ZAMDocumentController::openReplacing(
    const fs::path& url, const std::shared_ptr<ZAMDocument>& whiteboard, const std::shared_ptr<ZAMDocument>& camera)
{
    const std::string extension = pathExtension(url);
    platform::Error error;
    auto document = makeDocumentWithContentsOfURL(url, ZAMDocument::typeNameForOpeningURL(url), &error);
    // Tested ahead of the general failure because a password error would also count as one. An
    // empty domain means no error, so a clean read gives neither.
    const bool passwordError = error.domain == kConvertFromZAMFormatDomain && error.code == kPasswordErrorCode;
    // A partial read opens with the pages that could be read; any other error is a failed open.
    const bool failed = !document || (!error.domain.empty() && error.code != kPartlyReadErrorCode);
    if (passwordError) {
        // The file stays closed and the documents as they were: the prompt asks again, or the third
        // wrong password ends the sequence.
        document.reset();
        m_closeConsent = {url, whiteboard};
        // The count is the number of passwords submitted. The first read without a password finds
        // 0 and prompts; with a limit of three, wrong entries one and two prompt again, and the
        // third brings the count to 3 and cancels.
        if (m_passwordInputCount >= kMaximumPasswordInputCount)
            cancel();
        else
            showPasswordWindow();
    } else if (failed) {
        // The read has shown its error; the open documents and their windows stay as they were.
        document.reset();
        m_closeConsent = {};
    } else {
        m_closeConsent = {};
        if (camera) {
            // The user has already agreed to lose the annotation, so its changes are marked as
            // cleared before its window closes.
            camera->updateChangeCount(platform::DocumentChangeType::Cleared);
            if (m_services->currentZAMMode() == 0)
                m_services->closeCameraWindowDiscardingAnnotation();
        }
        // Closed before the new document is added below, so that looking up the whiteboard finds
        // the new one.
        if (whiteboard)
            closeDocument(whiteboard);
        if (m_services->isCameraWindowShown())
            m_services->closeCameraWindowDiscardingAnnotation();
        // Done after the read has used the password, so the next file starts with no password and
        // a count of 0.
        resetPassword();
        m_services->measureAndSendUsageEvent(kUsageEventFileOpened, "." + extension);
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->makeWindowControllers();
        addDocument(document);
        noteNewRecentDocumentURL(url);
        m_services->switchWhiteboardMode();
    }
    // Reached by all three outcomes, so a failed read or a password prompt also lets the next open
    // request through.
    m_processing = false;
    if (m_needsShowMultiUserDisableAlert)
        showMultiUserDisableAlert();
    return document;
}

std::shared_ptr<ZAMDocument> ZAMDocumentController::makeDocumentWithContentsOfURL(
    const fs::path& url, const std::string& typeName, platform::Error* error)
{
    // The password and the attempt count belong to one file. Reopening the same URL keeps both,
    // which is what lets a retry use the password just entered; another URL starts afresh.
    if (m_prevDocURL && *m_prevDocURL != url)
        resetPassword();
    m_prevDocURL = url;
    // While this is set, a request for the prompt from within the read is ignored, so one password
    // error does not lead to two prompts.
    m_reading = true;
    auto document = m_roads->makeDocumentWithContentsOfURL(url, typeName, m_dzvPassword, error);
    m_reading = false;
    return document;
}

void ZAMDocumentController::showOpenFileErrorAlert()
{
    m_services->alertCannotOpenFile();
}

// --- Password ------------------------------------------------------------------------------------

void ZAMDocumentController::forgetText(std::optional<std::string>& text)
{
    if (!text)
        return;
    // Overwrite the characters so that the password does not linger in freed memory.
    std::fill(text->begin(), text->end(), '\0');
    text.reset();
}

void ZAMDocumentController::showPasswordWindow()
{
    // A read that asks for the prompt itself is answered once the read has ended, by the
    // controller's own decision from the read's error.
    if (m_reading)
        return;
    // Built at the first prompt and kept for the later ones.
    if (!m_passwordInputWindowController)
        m_passwordInputWindowController = std::make_unique<ZAMPasswordInputWindowController>(*m_services);
    m_passwordInputWindowController->showWindow(this);
}

bool ZAMDocumentController::isPasswordWindowVisible() const
{
    return m_passwordInputWindowController && m_passwordInputWindowController->isVisible();
}

// Replaces the earlier entry, counts the attempt and reopens the last file after a short delay.
// The reopening takes the full road again; the consent stored with the password error keeps the
// whiteboard from being asked about twice.
void ZAMDocumentController::setPassword(const std::string& password)
{
    forgetText(m_dzvPassword);
    m_dzvPassword = password;
    ++m_passwordInputCount;
    performAfterDelay(kPasswordReopenDelay, [this] {
        if (m_prevDocURL)
            openDocumentWithURL(*m_prevDocURL);
    });
}

// Ends the password sequence, also when openReplacing finds the attempts used up. If no whiteboard
// is open, a blank one is opened so that the user is not left without a board.
void ZAMDocumentController::cancel()
{
    resetPassword();
    m_closeConsent = {};
    // The whiteboard that was open when the protected file was asked for stays as it was.
    if (whiteboardDocument())
        return;
    openNewWhiteboardDocument();
    m_services->switchWhiteboardMode();
}

void ZAMDocumentController::resetPassword()
{
    forgetText(m_dzvPassword);
    m_passwordInputCount = 0;
}

// The work may capture the controller's bare pointer: it is dropped when the weak token shows that
// the controller has been destroyed before the delay ran out.
void ZAMDocumentController::performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work)
{
    m_services->performAfterDelay(delay, [lifetime = std::weak_ptr(m_lifetime), work = std::move(work)] {
        if (!lifetime.expired())
            work();
    });
}

// --- Page size -----------------------------------------------------------------------------------

void ZAMDocumentController::updatePageSize()
{
    const platform::Size size = m_services->screenFrame().size;
    // Arrangement 2 gives page type 1; all others give 0.
    const std::int32_t pageType = m_services->displayArrangement() == 2 ? 1 : 0;
    for (const auto& document : m_documents) {
        const bool annotation = document->docType() == ZAMDocumentTypeAnnotation;
        // An annotation always follows the screen. A whiteboard does so only while it is unedited
        // and either new or without a valid file, so a board with drawings or one read from a file
        // keeps its page size. Camera annotations are not resized.
        const bool blankWhiteboard = document->docType() == ZAMDocumentTypeWhiteboard &&
            !document->isDocumentEdited() && (document->isNewDocument() || document->isInvalidFile());
        if (annotation || blankWhiteboard)
            document->setPageSizePageType(pageType, size);
    }
}

// --- Multi-user notice ---------------------------------------------------------------------------

void ZAMDocumentController::showMultiUserDisableAlert()
{
    // Returns without clearing the pending flag, so a notice held back here can still be shown
    // later.
    if (m_suppressAlert)
        return;
    auto services = m_services;
    performAfterDelay(std::chrono::milliseconds(0), [services] { services->showMultiUserDisableAlert(); });
    m_needsShowMultiUserDisableAlert = false;
}

// --- Closing -------------------------------------------------------------------------------------

void ZAMDocumentController::closeDocument(const std::shared_ptr<ZAMDocument>& document)
{
    // Closes without asking, so unsaved work must have been settled beforehand. The caller's
    // pointer has to be its own copy, not a reference to the list's entry: the document is still
    // used after it has been removed from the list.
    if (!document)
        return;
    document->close();
    if (const auto controller = ZAMDocument::sharedDocumentWindowController())
        document->removeWindowController(controller);
    removeDocument(*document);
    if (document->docType() == ZAMDocumentTypeCameraAnnotation)
        m_services->closeCameraWindowShouldClose(*document, true);
}

// More than a review: each document is closed as soon as its question is answered with yes, so
// documents may already be gone when a later one is refused.
void ZAMDocumentController::reviewUnsavedDocuments(std::function<void(bool)> didReviewAll)
{
    closeAllDocuments(std::move(didReviewAll));
}

// Starts the sequence with no document and a yes, which goes straight to the first question. The
// callback receives true if every document closed and false if one was refused.
void ZAMDocumentController::closeAllDocuments(std::function<void(bool)> didCloseAll)
{
    m_closeAllCompletion = std::move(didCloseAll);
    m_savePanelScreen = m_services->targetScreen();
    if (!m_documents.empty() && m_services->isCameraWindowShown())
        m_isCameraNeedShow = true;
    myCloseDocumentsStartingWith(nullptr, true);
}

// One step of the sequence: takes the answer for the previous document, then asks about the next,
// whose answer calls this again. With whiteboard W, annotation A and camera C open and W current,
// C is asked first and set aside, then A, then W. If A is refused, C goes back into the list and
// the result is false.
void ZAMDocumentController::myCloseDocumentsStartingWith(const std::shared_ptr<ZAMDocument>& document, bool shouldClose)
{
    const auto isCamera = [](const ZAMDocument& candidate) {
        return candidate.docType() == ZAMDocumentTypeCameraAnnotation;
    };
    if (shouldClose) {
        if (document) {
            const bool currentIsBoard = m_currentDocument &&
                (m_currentDocument->docType() == ZAMDocumentTypeWhiteboard ||
                    m_currentDocument->docType() == ZAMDocumentTypeAnnotation);
            if (currentIsBoard && isCamera(*document)) {
                // The camera document closes with the annotation document, after the others.
                removeDocument(*document);
                m_delayedCloseDocument = document;
            } else {
                closeDocument(document);
            }
            // Once the annotation has closed, a waiting camera document can follow at once in
            // camera mode 0. In other modes it waits for the end of the sequence.
            if (document->docType() == ZAMDocumentTypeAnnotation && m_delayedCloseDocument &&
                m_services->cameraMode() == 0) {
                m_services->deleteCameraWindowsFromHiddenWindows();
                closeDocument(std::exchange(m_delayedCloseDocument, nullptr));
            }
        }
        const auto remaining = documents();
        if (!remaining.empty()) {
            const auto last = remaining.back();
            // The callback owns the document, so it survives being removed from the list during
            // the next step.
            canCloseDocument(last, [this, last, lifetime = std::weak_ptr(m_lifetime)](bool mayClose) {
                if (!lifetime.expired())
                    myCloseDocumentsStartingWith(last, mayClose);
            });
            return;
        }
    } else if (document && isCamera(*document)) {
        m_services->bringCameraWindowFront();
        m_isCameraNeedShow = false;
    }

    // A camera document set aside is not in the list, so it does not count here. Its fate follows
    // the others: closed if they all closed, put back if one was refused.
    const bool allClosed = m_documents.empty();
    if (auto waiting = std::exchange(m_delayedCloseDocument, nullptr)) {
        if (allClosed)
            closeDocument(waiting);
        else
            addDocument(waiting);
    }
    m_savePanelScreen = nullptr;
    // Emptied before it is called, so the callback runs once and may itself start a new close-all
    // sequence.
    if (auto completion = std::exchange(m_closeAllCompletion, nullptr))
        completion(allClosed);
}
