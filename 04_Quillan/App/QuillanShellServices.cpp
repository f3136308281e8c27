/*
 * Answers the service calls of documents, the document controller, the print road and the pen
 * controller by passing them to the application facade, the shared screen manager, the camera
 * window controller and the objects in the application's services. The facade is held by reference
 * and must outlive these objects. The tool bar, alerts, usage records, shields, delegate and
 * camera window may be absent, so they are looked up and tested on every call, and a missing one
 * makes the call do nothing or return a fallback value. The state kept here is the last camera
 * document status and the shields of the save and print panels, which last from their show or
 * begin call to the matching release or end call.
 */
#include "04_Quillan/App/QuillanShellServices.h"

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"

#include "platform/foundation/Locale.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/ScreenProvider.h"

#include <QScreen>

namespace {

// Shared by the document road and the pen controller services. Without a usage object the record
// is dropped silently.
void measureSingleEventActionOf(QuillanApplication& application, const std::string& action, int eventType)
{
    if (const auto& usage = application.services().usage)
        usage->measureSingleEventAction(action, eventType);
}

} // namespace

// --- Document controller ------------------------------------------------------------------------------

std::int32_t QuillanControllerServices::currentZAMMode() const
{
    return m_application.currentZAMMode();
}

// The facade's target screen is a platform description, so it is mapped back to the Qt screen.
// Without one the base class decides.
QScreen* QuillanControllerServices::targetScreen() const
{
    const std::optional<platform::ScreenInfo> screen = m_application.targetScreen();
    return screen ? platform::QtScreenProvider::qscreenForScreen(*screen) : ZAMControllerServices::targetScreen();
}

void QuillanControllerServices::captureDesktopBG()
{
    m_application.captureDesktopBG();
}

void QuillanControllerServices::hideAllWindows()
{
    m_application.hideAllWindows();
}

void QuillanControllerServices::showAllWindows()
{
    m_application.showAllWindows();
}

void QuillanControllerServices::deleteAllHiddenWindows()
{
    m_application.deleteAllHiddenWindows();
}

// The annotation window hangs off the camera controller and goes first, then the camera's own
// window. Both casts also give null for a null pointer, so a missing controller ends the call and
// a missing annotation window skips only its own step.
void QuillanControllerServices::deleteCameraWindowsFromHiddenWindows()
{
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    if (!camera)
        return;
    if (auto* annotation = dynamic_cast<ZAMEditWindowShellControlling*>(camera->annotationWindowController()))
        m_application.deleteHiddenWindow(annotation->window().get());
    m_application.deleteHiddenWindow(camera->window().get());
}

namespace {

// Looked up anew on each call instead of being cached, so a controller installed or replaced later
// is picked up. Null means that there is no shared controller or that it does not implement the
// shell interface, and callers must test for it.
ZAMCameraShellControlling* cameraWindow()
{
    return dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
}

} // namespace

// Either form counts as shown, the normal window or the full-screen one.
bool QuillanControllerServices::isCameraWindowShown() const
{
    const ZAMCameraShellControlling* camera = cameraWindow();
    return camera && (camera->isShowWindow() || camera->isShowFullScreenWindow());
}

bool QuillanControllerServices::hasSelectedVideoDevice() const
{
    const ZAMCameraShellControlling* camera = cameraWindow();
    return camera && camera->hasSelectedVideoDevice();
}

// Returns -1 when there is no camera window, which matches neither the annotation mode 0 nor the
// whiteboard mode 1.
std::int32_t QuillanControllerServices::cameraMode() const
{
    const ZAMCameraShellControlling* camera = cameraWindow();
    return camera ? camera->cameraMode() : -1;
}

void QuillanControllerServices::closeCameraWindowDiscardingAnnotation()
{
    if (ZAMCameraShellControlling* camera = cameraWindow()) {
        // The preparation has to come before the close, while the window is still open.
        camera->prepareCloseWindow();
        camera->closeCameraWindow();
    }
}

void QuillanControllerServices::setCameraDocumentStatus(ZAMDocument&, int status)
{
    // Kept even when no camera window exists, because closeCameraWindowShouldClose passes this
    // value on later.
    m_cameraDocumentStatus = status;
    if (ZAMCameraShellControlling* camera = cameraWindow())
        camera->setCameraDocumentStatus(status);
}

// The status sent along is the one last stored by setCameraDocumentStatus, or 0 if none was set. A
// caller that wants its own status used must therefore set it before this call.
void QuillanControllerServices::closeCameraWindowShouldClose(ZAMDocument&, bool shouldClose)
{
    if (ZAMCameraShellControlling* camera = cameraWindow())
        camera->closeCameraWindowShouldClose(m_cameraDocumentStatus, shouldClose);
}

void QuillanControllerServices::bringCameraWindowFront()
{
    if (ZAMCameraShellControlling* camera = cameraWindow())
        camera->bringToFront();
}

void QuillanControllerServices::showMenuBarAndDock(bool show)
{
    if (QuillanAppDelegate* delegate = m_application.zamdelegate())
        delegate->halvernShowMenuBarAndDock(show);
}

void QuillanControllerServices::setMouseMode()
{
    m_application.setMouseMode();
}

// Any non-zero mode, negative ones included, turns into true; only 0 gives false.
void QuillanControllerServices::setMouseMode(int mode)
{
    m_application.setMouseMode(mode != 0);
}

void QuillanControllerServices::showMultiUserDisableAlert()
{
    m_application.showMultiUserDisableAlert();
}

std::string QuillanControllerServices::localizedString(const std::string& key)
{
    return platform::LocalizedStrings::main().localizedString(key);
}

void QuillanControllerServices::alertCannotOpenFile()
{
    if (const auto& alerts = m_application.services().alerts)
        alerts->alertCannotOpenFile();
}

void QuillanControllerServices::showKeyboardWindowForSave(QScreen*)
{
    m_application.showKeyboardWindowForSave(nullptr);
}

void QuillanControllerServices::closeKeyboardWindow()
{
    m_application.closeKeyboardWindow(nullptr);
}

platform::Rect QuillanControllerServices::screenFrame() const
{
    return ZAMScreenManager::sharedManager().frame();
}

int QuillanControllerServices::displayArrangement() const
{
    return ZAMScreenManager::sharedManager().displayArrangement();
}

void QuillanControllerServices::mouseModeButton()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->mouseModeButton(&m_application);
}

void QuillanControllerServices::switchWhiteboardMode()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->switchWhiteboardMode(nullptr);
}

// The caller owns the returned shield. Null means that no shield service is installed, so the
// result must be tested before use.
std::unique_ptr<ZAMShield> QuillanControllerServices::showShieldWindowWithLevel(int level)
{
    const auto& shields = m_application.services().shields;
    return shields ? shields->showShieldWindowWithLevel(level) : nullptr;
}

std::unique_ptr<ZAMShield> QuillanControllerServices::showShieldWindowForPanel()
{
    const auto& shields = m_application.services().shields;
    return shields ? shields->showShieldWindowForPanel() : nullptr;
}

// Records first and sends second, so that the new record is already there when sending is
// requested. The request names only this one event type.
void QuillanControllerServices::measureAndSendUsageEvent(int eventType, const std::string& action)
{
    if (const auto& usage = m_application.services().usage) {
        usage->measureSingleEventAction(action, eventType);
        usage->requestGALogSendProcessAsync({eventType});
    }
}

// --- Documents' open and save roads --------------------------------------------------------------------

std::string QuillanDocumentRoadServices::localizedString(const std::string& key)
{
    return platform::LocalizedStrings::main().localizedString(key);
}

void QuillanDocumentRoadServices::alertOpenFileError(const std::string& messageID)
{
    if (const auto& alerts = m_application.services().alerts)
        alerts->alertOpenFileError(messageID);
}

// The answer callback is moved into exactly one of the two branches. Without an alert presenter
// the base class receives it, so the question is still handed on and not dropped here.
void QuillanDocumentRoadServices::alertConfirmSave(std::int32_t docType, std::function<void(int)> answer)
{
    if (const auto& alerts = m_application.services().alerts)
        alerts->alertConfirmSave(docType, std::move(answer));
    else
        ZAMDocumentRoadServices::alertConfirmSave(docType, std::move(answer));
}

void QuillanDocumentRoadServices::makeActiveAlertIfNeed()
{
    if (const auto& alerts = m_application.services().alerts)
        alerts->makeActiveAlertIfNeed();
}

bool QuillanDocumentRoadServices::isTerminating() const
{
    return m_application.isTerminating();
}

std::int32_t QuillanDocumentRoadServices::currentZAMMode() const
{
    return m_application.currentZAMMode();
}

void QuillanDocumentRoadServices::hideAllWindows()
{
    m_application.hideAllWindows();
}

void QuillanDocumentRoadServices::showAllWindows()
{
    m_application.showAllWindows();
}

void QuillanDocumentRoadServices::deleteAllHiddenWindows()
{
    m_application.deleteAllHiddenWindows();
}

void QuillanDocumentRoadServices::showMenuBarAndDock(bool show)
{
    if (QuillanAppDelegate* delegate = m_application.zamdelegate())
        delegate->halvernShowMenuBarAndDock(show);
}

void QuillanDocumentRoadServices::showKeyboardWindowForSave(const std::optional<platform::Rect>& panel)
{
    m_application.showKeyboardWindowForSave(nullptr, panel);
}

// Both tests must succeed for the save panel's screen to be used; a missing controller or a null
// screen falls through to the target screen. Qt's global geometry is converted to the display
// space's screen coordinates, while the target screen's frame is returned as it is. With no screen
// at all the result is empty.
std::optional<platform::Rect> QuillanDocumentRoadServices::savePanelScreenFrame() const
{
    if (const ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController())
        if (const QScreen* screen = documents->savePanelScreen())
            return platform::ScreenProvider::shared().displaySpace().screenRectFromGlobal(
                platform::Rect::fromQRectF(QRectF(screen->geometry())));
    const std::optional<platform::ScreenInfo> screen = m_application.targetScreen();
    return screen ? std::optional<platform::Rect>(screen->frame) : std::nullopt;
}

void QuillanDocumentRoadServices::closeKeyboardWindow()
{
    m_application.closeKeyboardWindow(nullptr);
}

void QuillanDocumentRoadServices::measureSingleEventAction(const std::string& action, int eventType)
{
    measureSingleEventActionOf(m_application, action, eventType);
}

void QuillanDocumentRoadServices::requestGALogSendProcessAsync(const std::vector<int>& eventTypes)
{
    if (const auto& usage = m_application.services().usage)
        usage->requestGALogSendProcessAsync(eventTypes);
}

void QuillanDocumentRoadServices::setExit(bool exiting)
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->setExit(exiting);
}

void QuillanDocumentRoadServices::switchWhiteboardMode()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->switchWhiteboardMode(nullptr);
}

void QuillanDocumentRoadServices::switchAnnotationMode()
{
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->switchAnnotationMode(nullptr);
}

void QuillanDocumentRoadServices::showShieldWindow()
{
    // The old shield is destroyed before a new one is requested. Assignment alone would create the
    // second while the first still existed. It also leaves no shield behind when the service is
    // missing.
    m_shieldWindow.reset();
    if (const auto& shields = m_application.services().shields)
        m_shieldWindow = shields->showShieldWindowForPanel();
}

void QuillanDocumentRoadServices::releaseShieldWindow()
{
    m_shieldWindow.reset();
}

// Runs before the close question is asked. The camera window stays only if it is shown, or marked
// as needing to be shown, and its mode fits the document. For example, a whiteboard document with
// camera mode 1 brings it to the front, while the same document with camera mode 0 sends out both
// the normal and the full-screen window.
void QuillanDocumentRoadServices::prepareCameraWindowForCloseQuestion(ZAMDocument& document)
{
    ZAMCameraShellControlling* camera = cameraWindow();
    if (!camera)
        return;
    ZAMDocumentController* documents = m_application.documentController();
    const bool shown = camera->isShowWindow() || camera->isShowFullScreenWindow();
    const bool needShow = documents && documents->cameraNeedShow();
    // The camera mode that belongs to the document: 0 annotation, 1 whiteboard.
    const std::int32_t type = document.docType();
    // Document types other than annotation and whiteboard match no camera mode, so for them the
    // camera windows always go out.
    const bool sameMode = (type == ZAMDocumentTypeAnnotation && camera->cameraMode() == 0) ||
        (type == ZAMDocumentTypeWhiteboard && camera->cameraMode() == 1);
    const auto full = camera->fullScreenWindow();
    const auto normal = camera->window();
    if ((shown || needShow) && sameMode) {
        // The pending request is used up here, so it does not bring the window back a second time.
        // When the mode does not match, the flag stays as it was.
        if (documents)
            documents->setCameraNeedShow(false);
        camera->bringToFront();
        // With a full-screen window present, the normal one is taken out so that only the
        // full-screen one remains for the question.
        if (full && normal)
            normal->orderOut();
        return;
    }
    if (full)
        full->orderOut();
    if (normal)
        normal->orderOut();
}

// --- Print road ---------------------------------------------------------------------------------------

platform::Rect QuillanPrintServices::targetFrame() const
{
    return ZAMScreenManager::sharedManager().frame();
}

int QuillanPrintServices::displayArrangement() const
{
    return ZAMScreenManager::sharedManager().displayArrangement();
}

int QuillanPrintServices::currentZAMMode() const
{
    return m_application.currentZAMMode();
}

// Must be paired with endPrintPanel, which brings the windows back and drops the shield. Calling
// it again first replaces the shield instead of adding another.
void QuillanPrintServices::beginPrintPanel()
{
    m_application.hideAllWindows();
    if (QuillanAppDelegate* delegate = m_application.zamdelegate())
        delegate->halvernShowMenuBarAndDock(true);
    m_shieldWindow.reset();
    if (const auto& shields = m_application.services().shields)
        m_shieldWindow = shields->showShieldWindowForPanel();
}

// Undoes beginPrintPanel: the shield goes first, then the application's windows return. The menu
// bar and Dock, shown by beginPrintPanel in every mode, are hidden again only in mode 1; in other
// modes they stay shown. The mode is read now, so a change made while the panel was open counts.
void QuillanPrintServices::endPrintPanel()
{
    m_shieldWindow.reset();
    m_application.showAllWindows();
    if (m_application.currentZAMMode() == 1)
        if (QuillanAppDelegate* delegate = m_application.zamdelegate())
            delegate->halvernShowMenuBarAndDock(false);
}

// A missing quick tool bar manager means there is nothing to close.
void QuillanPenControllerServices::closeQuickToolBarControl()
{
    if (ZAMQuickToolBarManaging* manager = m_application.quickToolBarManager())
        manager->closeQuickToolBarControl(nullptr);
}

void QuillanPenControllerServices::measureSingleEventAction(const std::string& action, int eventType)
{
    measureSingleEventActionOf(m_application, action, eventType);
}
