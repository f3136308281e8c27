/*
 * Carries the application through launch, activation and quitting, and answers the calls of the
 * menu application and the slideshow companion. A menu action arrives by name, is checked against
 * fixed lists and is routed by targetForMenuAction to the current canvas or to the application;
 * validation uses the same routing. The link pointer halvern gates requests to the menu
 * application, while the three permission flags gate menu routing and the sending of usage
 * records. Callbacks that finish later reach the delegate through m_lifetime.
 */
#include "04_Quillan/App/QuillanAppDelegate.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocumentController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/WindowSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <set>

// The application and any preferences passed in are held by reference and must outlive the
// delegate. Callbacks hold m_lifetime weakly and test it before use.
QuillanAppDelegate::QuillanAppDelegate(QuillanApplication& application, ZAMPreferenceManager* preferences)
    : m_application(application),
      m_preferences(preferences ? *preferences : application.preferences()),
      m_lifetime(std::make_shared<QuillanAppDelegate*>(this))
{
}

// A callback that has already locked its weak pointer keeps the shared cell alive. Clearing the
// pointer inside the cell makes the callback's second test, *self, fail as well.
QuillanAppDelegate::~QuillanAppDelegate()
{
    *m_lifetime = nullptr;
}

// --- Launch ---------------------------------------------------------------------------------------------

void QuillanAppDelegate::applicationDidFinishLaunching()
{
    const std::shared_ptr<ZAMCompanionLinking>& companions = m_application.services().companions;
    setModal(false);
    // A folder given through setResourcesFolder has an effect only if it is set before this step.
    readTuningFile(m_resourcesFolder.value_or(platform::mainBundleResourcesFolder()));
    // slideshowDidBegin and slideshowDidEnd ignore calls while there is no manager, so it is made
    // before the listener is offered.
    m_slideshowManager = m_application.factory().makeSlideshowManager();
    // The slideshow companion's listener comes first, so that the companion finds it when it starts; a failed
    // launch is not reported.
    if (companions) {
        companions->offerSlideshowListener(*this);
        companions->launchSlideshowCompanion();
    }
    const std::filesystem::path saveFolder = ZAMPreferenceManager::defaultSaveFolderPath();
    std::error_code error;
    // symlink_status does not follow a link, so a link whose target is missing still counts as
    // existing and nothing is created. Failures go into the error code, and launch continues
    // without the folder.
    if (!saveFolder.empty() && !std::filesystem::exists(std::filesystem::symlink_status(saveFolder, error)))
        std::filesystem::create_directories(saveFolder, error);
    if (const auto& cameraDevices = m_application.services().cameraDevices)
        cameraDevices->startManager();
    if (const char* debugMessage = std::getenv("DebugMsg"); debugMessage && m_application.services().alerts) {
        const long number = std::strtol(debugMessage, nullptr, 10);
        // A long can be wider than an int, so the number is limited before the cast: with a 64-bit
        // long, 3000000000 becomes 2147483647. Text without a leading number gives 0.
        const long clamped = std::clamp<long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        m_application.services().alerts->alertDebugMessage(static_cast<int>(clamped));
    }
}

// --- Activation -----------------------------------------------------------------------------------------

void QuillanAppDelegate::applicationDidBecomeActive()
{
    QuillanApplicationClass::makeActiveWindowKeyWindow(nullptr);
}

// Closes the tool bar's sub-panel and breaks off the operation in progress in the document window
// and in a shown camera's annotation window.
void QuillanAppDelegate::applicationDidResignActive()
{
    const std::int64_t active = platform::WindowSystem::shared().activeApplicationProcessIdentifier();
    const std::int32_t menuApplication = halvernProcessIdentifier();
    // When the menu application has become the active one, the user's operation must go on. An
    // identifier of 0 means that no link has supplied one.
    if ((menuApplication != 0 && active == menuApplication) || !zam_isAllPrivacyItemAllowed())
        return;
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->closeSubPanel();
    if (ZAMEditWindowControlling* controller = ZAMDocument::currentDocumentWindowController().get())
        controller->breakUserOperation(true);
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    if (camera && (camera->isShowWindow() || camera->isShowFullScreenWindow()))
        if (ZAMEditWindowControlling* annotation = camera->annotationWindowController())
            annotation->breakUserOperation(true);
}

// --- Termination ----------------------------------------------------------------------------------------

std::uint64_t QuillanAppDelegate::applicationShouldTerminate()
{
    std::uint64_t reply = kTerminateNow;
    // Quitting waits only when researchUsageSituation is nonzero and all permissions are given;
    // otherwise nothing is measured or sent.
    if (m_preferences.researchUsageSituation() != 0 && zam_isAllPrivacyItemAllowed()) {
        reply = kTerminateLater;
        m_application.measureOperateTime(m_application.currentZAMMode());
        m_application.measureSettingsInfo();
        // The completion may come on the sender's thread; the answer is handed to the main thread.
        auto answer = [] { QuillanApplicationClass::replyToApplicationShouldTerminate(true); };
        // After kTerminateLater the program must still give its answer, so both branches lead to
        // it; without that, quitting would stay pending.
        if (const auto& usage = m_application.services().usage)
            usage->requestGALogSendProcess(QuillanApplication::quitTimeUsageEventTypes(), answer);
        else
            answer(); // no sender: nothing to send
        m_application.deleteOperateTimeWithMode();
    }
    m_terminateReply = reply;
    qInfo("applicationShouldTerminate: %s", reply == kTerminateLater ? "later, after the usage records" : "now");
    return reply;
}

void QuillanAppDelegate::applicationWillTerminate()
{
    // The camera window controller is ended first, while the device manager started at launch is
    // still running.
    if (auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController()))
        camera->terminate();
    if (const auto& cameraDevices = m_application.services().cameraDevices)
        cameraDevices->terminateManager();
}

// --- The menu application's link ----------------------------------------------------------------------

void QuillanAppDelegate::receiveAndConnectOfHalvern()
{
    // The service is offered before linking, so it is in place if the menu application calls back
    // while connecting.
    if (const auto& companions = m_application.services().companions)
        companions->offerMainService(*this);
    connectToHalvern();
}

void QuillanAppDelegate::halvernDidLaunch()
{
    connectToHalvern();
}

// Both receiveAndConnectOfHalvern and halvernDidLaunch come here, and the second finds halvern set
// and returns. A failed attempt leaves halvern null, so a later launch notice can try again.
void QuillanAppDelegate::connectToHalvern()
{
    const auto& companions = m_application.services().companions;
    if (halvern || !companions)
        return;
    halvern = companions->connectToHalvern(*this);
    if (!halvern)
        return;
    // The answer is the menu application's process identifier, which applicationDidResignActive
    // compares with that of the active application.
    m_halvernProcessIdentifier = halvern->zam_agentWillConnect();
    halvernActivate();
}

// The link is dropped before terminate is called, so later requests to the menu application are
// skipped while quitting. A repeated notice finds halvern null and returns.
void QuillanAppDelegate::connectionDidDie()
{
    if (!halvern)
        return;
    halvern.reset();
    qInfo("The menu application's link ended: terminating");
    m_application.terminate(nullptr);
}

void QuillanAppDelegate::halvernActivate()
{
    if (halvern)
        halvern->zam_orderKey();
}

void QuillanAppDelegate::halvernSafeCancelMenuTracking()
{
    if (halvern)
        halvern->zam_safeCancelMenuTracking();
}

// Keeps the key code for postKeyEvent, even without a link. assign replaces the whole list, so
// after calls with 4 and then 7 only 7 remains.
void QuillanAppDelegate::halvernHide(std::uint16_t keyCode)
{
    std::lock_guard lock(m_lock);
    if (halvern)
        halvern->zam_halvernhide();
    m_keyCodes.assign(1, keyCode);
}

bool QuillanAppDelegate::isHiddenHalvern() const
{
    return halvern && halvern->zam_isHiddenHalvern();
}

void QuillanAppDelegate::halvernShowMenuBarAndDock(bool show)
{
    if (halvern)
        halvern->zam_showMenuBarAndDock(show);
}

bool QuillanAppDelegate::handleKeyEquivalent(const platform::Event& event)
{
    if (!halvern)
        return false;
    return halvern->zam_handleKeyEquivalent(event.characters, event.characters, event.modifierFlags, event.keyCode);
}

void QuillanAppDelegate::setCursor_openHandCursor()
{
    if (halvern)
        halvern->setCursor_openHandCursor();
}

void QuillanAppDelegate::setCursor_closedHandCursor()
{
    if (halvern)
        halvern->setCursor_closedHandCursor();
}

void QuillanAppDelegate::setCursor_arrowCursor()
{
    if (halvern)
        halvern->setCursor_arrowCursor();
}

// Each code is sent as a press and then a release. The list is not emptied, so it holds the same
// code until the next halvernHide.
void QuillanAppDelegate::postKeyEvent()
{
    std::lock_guard lock(m_lock);
    for (const std::uint16_t keyCode : m_keyCodes) {
        sendKeyEvent(keyCode, true, 0);
        sendKeyEvent(keyCode, false, 0);
    }
}

// --- The main service ------------------------------------------------------------------------------------

namespace {

// The menu actions the menu application may send or have validated: the delegate's own, the
// canvas's, and the application's. Any other name is refused.
const std::set<std::string, std::less<>>& delegateActions()
{
    static const std::set<std::string, std::less<>> actions {"mainMenuWillOpen:", "mainMenuDidClose:", "hide:"};
    return actions;
}

// Names are compared character for character, colon included. An action that is not listed here is
// not routed to a canvas, even if the canvas could perform it.
const std::set<std::string, std::less<>>& canvasMenuActions()
{
    static const std::set<std::string, std::less<>> actions {
        "newDocument:", "openDocument:", "saveDocument:", "saveDocumentAs:", "runPageLayout:", "exportDocument:",
        "print:", "undo:", "redo:", "copy:", "paste:", "cut:", "duplicate:", "edit:", "grouping:", "ungrouping:",
        "front:", "back:", "forward:", "backward:", "delete:", "infinityDuplicate:", "infinityDuplicateExit:",
        "changeDiagramStrokeWidth:", "selectAll:", "unselectAll:", "zoom:", "pageList:", "newPage:", "dupPage:",
        "delPage:", "insertImage:", "selectBackground:", "fullscreenCapture:", "selectAreaCapture:", "pageUp:",
        "pageDown:", "keyboard:", "spotlight:", "shade:", "magnifier:", "camera:", "performMiniaturize:",
        "performZoom:", "home:", "capture:", "projectorContol:", "bgSelectWindowChanged:"};
    return actions;
}

// Accepts a regular file, or a link to one, whose extension is in the document controller's list.
// Only the name and file type are checked, not the contents.
bool isOpenableFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    std::string extension = path.extension().string();
    if (extension.empty())
        return false;
    // The search is done without the dot and in lower case, so "Lesson.ABC" is looked up as "abc".
    extension.erase(0, 1);
    // tolower is undefined for most negative values, which a plain char can hold, hence the
    // unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& types = ZAMDocumentController::openPanelFileTypes();
    return std::find(types.begin(), types.end(), extension) != types.end();
}

} // namespace

bool QuillanAppDelegate::isKnownMenuAction(std::string_view action)
{
    return delegateActions().contains(action) || canvasMenuActions().contains(action) ||
        QuillanApplication::isApplicationAction(action);
}

void QuillanAppDelegate::zam_terminate()
{
    m_application.terminate(nullptr);
}

void QuillanAppDelegate::zam_appDidBecomeActive()
{
    appActivate();
}

// Handles the two menu-tracking notices and a hide: with a kept key itself, and routes the rest.
// True means that the name is known, not that something ran: a known action without a target also
// gives true.
bool QuillanAppDelegate::zam_sendAction(const std::string& action)
{
    if (!isKnownMenuAction(action)) {
        qWarning("Refused the unknown menu action \"%s\"", action.c_str());
        return false;
    }
    if (action == "mainMenuWillOpen:") {
        if (ZAMQuickToolBarManaging* quick = m_application.quickToolBarManager())
            quick->closeQuickToolBarControl(nullptr);
        if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
            toolBar->closeSubPanel();
        // Counts open menus so that the cursor leaves its menu state with the last close. After
        // two opens, the first close sees 2 and does nothing; the second sees 1 and calls
        // setMenuOpen(false).
        ++m_menuOpenCount;
        if (ZAMVirtualHIDMouseInterface* cursor = m_application.virtualMouseOfSystemCursor())
            cursor->setMenuOpen(true);
        return true;
    }
    if (action == "mainMenuDidClose:") {
        const std::int32_t before = m_menuOpenCount--;
        if (before == 1)
            if (ZAMVirtualHIDMouseInterface* cursor = m_application.virtualMouseOfSystemCursor())
                cursor->setMenuOpen(false);
        return true;
    }
    if (action == "hide:") {
        std::lock_guard lock(m_lock);
        if (!m_keyCodes.empty()) {
            // With a kept key, hide: ends here and is not routed. The timer does nothing if the
            // delegate has gone by then.
            platform::TimerScheduler::main().performAfterDelay(
                kPostKeyEventDelay, [lifetime = std::weak_ptr(m_lifetime)] {
                    if (auto self = lifetime.lock(); self && *self)
                        (*self)->postKeyEvent();
                });
            return true;
        }
    }
    const MenuTarget target = targetForMenuAction(action);
    if (target.canvas)
        target.canvas->performAction(action, 0);
    else if (target.application)
        m_application.performAction(action, nullptr);
    return true;
}

QuillanAppDelegate::MenuTarget QuillanAppDelegate::targetForMenuAction(const std::string& action) const
{
    MenuTarget target;
    if (!zam_isAllPrivacyItemAllowed())
        return target;
    const auto& shields = m_application.services().shields;
    // While a shield pair is shown the canvas is passed over, but the application can still take
    // the action. The same happens when the controller supplies no canvas.
    if (!shields || shields->shieldPairShownCount() == 0) {
        const ZAMEditWindowShellControlling* controller = menuWindowController();
        if (controller && canvasMenuActions().contains(action))
            target.canvas = controller->menuActionTarget();
        if (target.canvas)
            return target;
    }
    target.application = QuillanApplication::isApplicationAction(action);
    return target;
}

// The camera's annotation window is chosen only while the camera is shown and has the focus. If it
// is then missing, the result is null, without falling back to the document.
ZAMEditWindowShellControlling* QuillanAppDelegate::menuWindowController() const
{
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    if (camera && (camera->isShowWindow() || camera->isShowFullScreenWindow()) && m_application.hasCameraWindowFocus())
        return dynamic_cast<ZAMEditWindowShellControlling*>(camera->annotationWindowController());
    return dynamic_cast<ZAMEditWindowShellControlling*>(ZAMDocument::currentDocumentWindowController().get());
}

// The general refusals come first, and only an action that passes them is put to its target. The
// target can therefore narrow the answer but not widen it.
bool QuillanAppDelegate::zam_validateUserInterfaceItem(const std::string& action)
{
    if (!isKnownMenuAction(action)) {
        qWarning("Refused to validate the unknown menu action \"%s\"", action.c_str());
        return false;
    }
    if (!zam_isAllPrivacyItemAllowed())
        return false;
    // Besides the clipboard's, no menu action is offered on the full-screen whiteboard or under a shield;
    // pictures and backgrounds not in annotation or mouse mode; captures only while the whiteboard has room for
    // another page (999 at most), and the area capture only over a canvas of at least 300 x 300 points.
    if (action != "copy:" && action != "paste:" && action != "cut:") {
        const auto& shields = m_application.services().shields;
        // Any shown shield window counts here, whereas targetForMenuAction counts shown pairs.
        if (m_application.currentZAMMode() == 1 || (shields && shields->shieldWindowShownCount() != 0))
            return false;
        const std::int32_t mode = m_application.currentZAMMode();
        if ((mode == 0 || mode == 3) && (action == "insertImage:" || action == "bgSelectWindowChanged:"))
            return false;
        if (action == "fullscreenCapture:" || action == "selectAreaCapture:") {
            ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController();
            const std::shared_ptr<ZAMDocument> whiteboard = documents ? documents->whiteboardDocument() : nullptr;
            // With 998 pages a capture can still add the last one; with 999 it is refused. Without
            // a whiteboard document this limit does not apply.
            if (whiteboard && whiteboard->countPages() > 998)
                return false;
        }
        if (action == "selectAreaCapture:") {
            const ZAMEditWindowShellControlling* controller =
                dynamic_cast<ZAMEditWindowShellControlling*>(ZAMDocument::currentDocumentWindowController().get());
            // A missing controller or frame is treated as too small. A side of exactly 300 passes,
            // 299.5 does not.
            const std::optional<platform::Rect> frame = controller ? controller->canvasWindowFrame() : std::nullopt;
            if (!frame || frame->size.width < 300.0 || frame->size.height < 300.0)
                return false;
        }
    }
    const MenuTarget target = targetForMenuAction(action);
    if (target.canvas) {
        // A canvas without the validating interface gives false; the application is not asked in
        // its place.
        const auto* validating = dynamic_cast<const ZAMUserInterfaceValidating*>(target.canvas);
        return validating && validating->validateUserInterfaceItem(action, 0);
    }
    return target.application && m_application.validateUserInterfaceItem(action);
}

bool QuillanAppDelegate::zam_hasTargetForAction(const std::string& action)
{
    return isKnownMenuAction(action) && static_cast<bool>(targetForMenuAction(action));
}

void QuillanAppDelegate::zam_openFile(const std::string& path)
{
    if (!isOpenableFile(path)) {
        qWarning("Refused to open \"%s\": not an existing file of a type that opens", path.c_str());
        return;
    }
    // The continuation receives only the alert's result, so the path waits here, possibly until
    // the user has answered the alert.
    m_filePath = path;
    checkEnvironmentAndOpen(&QuillanAppDelegate::didPreareOpenFile);
}

void QuillanAppDelegate::zam_appLaunching()
{
    checkEnvironmentAndOpen(&QuillanAppDelegate::didPrepareAppLaunching);
}

// Runs the continuation at once with (false, 0), or after the alert with (true, state). The alert
// needs all of these: nothing opened yet, its preference still 0, an alert service, and an
// arrangement that differs from the screen manager's.
void QuillanAppDelegate::checkEnvironmentAndOpen(void (QuillanAppDelegate::*continuation)(bool, int))
{
    const auto& alerts = m_application.services().alerts;
    if (!m_didOpen && m_preferences.checkShowDisplayEnvironmentMessage() == 0 && alerts &&
        m_preferences.displayArrangement() != ZAMScreenManager::sharedManager().displayArrangement()) {
        alerts->alertInvalidDisplayArrangement([lifetime = std::weak_ptr(m_lifetime), continuation](int state) {
            if (auto self = lifetime.lock(); self && *self)
                ((*self)->*continuation)(true, state);
        });
        return;
    }
    (this->*continuation)(false, 0);
}

void QuillanAppDelegate::didPreareOpenFile(bool alertShown, int checkBoxState)
{
    if (alertShown)
        m_application.didAlertInvalidDisplayArrangement(checkBoxState);
    m_application.captureDesktopBG();
    if (m_filePath)
        m_application.openFileWithURL(*m_filePath);
    // Set last; from now on checkEnvironmentAndOpen goes straight to its continuation without the
    // alert.
    m_didOpen = true;
}

void QuillanAppDelegate::didPrepareAppLaunching(bool alertShown, int checkBoxState)
{
    if (alertShown)
        m_application.didAlertInvalidDisplayArrangement(checkBoxState);
    m_didOpen = true;
}

std::int64_t QuillanAppDelegate::zam_processIdentifier() const
{
    return static_cast<std::int64_t>(::getpid());
}

bool QuillanAppDelegate::zam_isCanOpenFile() const
{
    return m_application.isShildWindowOpen() || m_application.isSelectAreaCaptureProcessing();
}

// --- Privacy checks --------------------------------------------------------------------------------------

bool QuillanAppDelegate::screenRecordingCheck()
{
    // The menu application is asked for this permission. Without a link the last flag stays, which
    // is initially true.
    if (halvern)
        m_screenRecordingEnabled = halvern->zam_isScreenRecordingEnabled();
    return m_screenRecordingEnabled;
}

bool QuillanAppDelegate::inputMonitoringCheck()
{
    const auto& privacy = m_application.services().privacy;
    // Without a privacy service the permission counts as given, so menu routing is not blocked.
    m_inputMonitoringEnabled = !privacy || privacy->inputMonitoringEnabled();
    return m_inputMonitoringEnabled;
}

bool QuillanAppDelegate::accessibilityCheckWithShowAlert(bool prompt)
{
    const auto& privacy = m_application.services().privacy;
    m_accessibilityEnabled = !privacy || privacy->accessibilityEnabled(prompt);
    return m_accessibilityEnabled;
}

// The return values can be dropped because each check stores its result in its flag.
void QuillanAppDelegate::zam_allPrivacyCheckAndShowAlert()
{
    screenRecordingCheck();
    inputMonitoringCheck();
    accessibilityCheckWithShowAlert(true);
}

// Reads the flags without checking anew, so the checks should run first. If only input monitoring
// is missing, the two general texts are followed by that one line.
std::string QuillanAppDelegate::privacyAlertMessage() const
{
    const auto text = [](const char* key) { return platform::LocalizedStrings::main().localizedString(key); };
    std::string message = text("STR_ALERT_PRIVACY_MESSEGE_1") + "\n\n" + text("STR_ALERT_PRIVACY_MESSEGE_2") + "\n";
    if (!m_screenRecordingEnabled)
        message += text("STR_ALERT_PRIVACY_MESSEGE_SCREENRECORDING") + "\n";
    if (!m_inputMonitoringEnabled)
        message += text("STR_ALERT_PRIVACY_MESSEGE_INPUTMONITORING") + "\n";
    if (!m_accessibilityEnabled)
        message += text("STR_ALERT_PRIVACY_MESSEGE_ACCESSIBILITY") + "\n";
    return message;
}

// The tool bar is disabled while the alert is up, and termination waits for the alert's
// completion.
void QuillanAppDelegate::zam_quitApp()
{
    setModal(true);
    const auto& alerts = m_application.services().alerts;
    if (!alerts)
        return;
    alerts->alertPrivacyPermission(privacyAlertMessage(), [lifetime = std::weak_ptr(m_lifetime)] {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->quitApplication();
    });
}

void QuillanAppDelegate::quitApplication()
{
    m_application.terminate(nullptr);
}

// --- Slide shows -----------------------------------------------------------------------------------------

void QuillanAppDelegate::slideshowDidBegin()
{
    if (m_slideshowManager)
        m_slideshowManager->slideshowDidStart();
}

void QuillanAppDelegate::slideshowDidEnd()
{
    if (m_slideshowManager)
        m_slideshowManager->slideshowDidEnd();
}

// --- Modal state -----------------------------------------------------------------------------------------

void QuillanAppDelegate::setModal(bool modal)
{
    if (modal)
        disableControls();
    else
        enableControls();
}

// Dragging the tool bar by its background is switched off too; enableControls restores both.
void QuillanAppDelegate::disableControls()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController()) {
        toolBar->disableControls();
        toolBar->setMovableByWindowBackground(false);
    }
}

void QuillanAppDelegate::enableControls()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController()) {
        toolBar->enableControls();
        toolBar->setMovableByWindowBackground(true);
    }
}

void QuillanAppDelegate::appActivate()
{
    platform::WindowSystem::shared().activateIgnoringOtherApps();
}

bool QuillanAppDelegate::isPresentation() const
{
    return m_slideshowManager && m_slideshowManager->isPresentation();
}

void QuillanAppDelegate::showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot)
{
    if (m_slideshowManager)
        m_slideshowManager->showSlideshowToolBarWindowWithLocation(location, spot);
}
