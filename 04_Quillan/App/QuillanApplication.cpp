/*
 * Provides the shared application object and turns requests into calls on the tool bar, keyboard,
 * settings and camera windows and on the services passed in. Windows and services may be absent,
 * in which case the step that needs them is skipped. The first instance registers itself and
 * installs the document and print services, and its destructor withdraws them. Alert answers
 * return through callbacks that store them in the preferences, where they decide whether the alert
 * appears again.
 */
#include "04_Quillan/App/QuillanApplication.h"

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

QuillanApplication*& sharedInstance()
{
    static QuillanApplication* application = nullptr;
    return application;
}

} // namespace

const std::vector<int>& QuillanApplication::quitTimeUsageEventTypes()
{
    // Built once, on the first call: 4, 5, 6, 8 and 9, then 14 to 33 inclusive, which makes 25
    // types.
    static const std::vector<int> types = [] {
        std::vector<int> list {4, 5, 6, 8, 9};
        for (int type = 14; type <= 33; ++type)
            list.push_back(type);
        return list;
    }();
    return types;
}

// A null factory is replaced by a default one and null preferences by the shared manager.
// Preferences passed in are held by reference and must outlive this object.
QuillanApplication::QuillanApplication(
    std::shared_ptr<QuillanControllerFactory> factory, QuillanShellServices services, ZAMPreferenceManager* preferences)
    : m_factory(factory ? std::move(factory) : std::make_shared<QuillanControllerFactory>()),
      m_services(std::move(services)),
      m_preferences(preferences ? *preferences : ZAMPreferenceManager::sharedManager()),
      m_quit([] { QCoreApplication::exit(0); }),
      m_lifetime(std::make_shared<QuillanApplication*>(this))
{
    // A further instance keeps its own factory, services and preferences, but does not become the
    // shared one and leaves the installed document and print services alone.
    if (sharedInstance())
        return;
    sharedInstance() = this;
    m_roadServices = std::make_unique<QuillanDocumentRoadServices>(*this);
    m_printServices = std::make_unique<QuillanPrintServices>(*this);
    ZAMDocumentRoadServices::setShared(m_roadServices.get());
    ZAMPrintServices::setShared(m_printServices.get());
}

QuillanApplication::~QuillanApplication()
{
    *m_lifetime = nullptr;
    stopObserving();
    if (sharedInstance() != this)
        return;
    // The shared pointers are cleared in the destructor's body, before the members that own the
    // two service objects are destroyed, so they are not left dangling.
    sharedInstance() = nullptr;
    ZAMDocumentRoadServices::setShared(nullptr);
    ZAMPrintServices::setShared(nullptr);
}

QuillanApplication* QuillanApplication::sharedApplication()
{
    return sharedInstance();
}

ZAMDocumentController* QuillanApplication::sharedDocumentController()
{
    QuillanApplication* application = sharedInstance();
    return application ? application->documentController() : nullptr;
}

// --- Operating mode, tool bar and panels -------------------------------------------------------------

void QuillanApplication::showToolBarWindow()
{
    // The flag is set even when there is no controller to show.
    m_toolBarWindowShown = true;
    if (m_toolBarWindowController)
        m_toolBarWindowController->showWindow(this);
}

void QuillanApplication::closeToolBarWindow()
{
    m_toolBarWindowShown = false;
    if (m_toolBarWindowController) {
        m_toolBarWindowController->closeSubPanel();
        m_toolBarWindowController->close();
    }
    if (ZAMEditWindowShellControlling* controller = currentDocumentWindowController())
        controller->refreshPageList();
}

// Closes menu tracking in the menu application, the tool bar's sub-panel, the graphic menu and the
// camera's sub-panel. Each is tested separately, so a missing one does not stop the rest.
void QuillanApplication::closeZAMSubPanel()
{
    if (m_delegate)
        m_delegate->halvernSafeCancelMenuTracking();
    if (m_toolBarWindowController)
        m_toolBarWindowController->closeSubPanel();
    closeGraphicMenu();
    if (ZAMCameraShellControlling* camera = cameraWindowController(); camera && isCameraWindowShownAnyway())
        camera->closeSubPanel();
}

void QuillanApplication::closeGraphicMenu()
{
    if (m_services.presentationTools)
        m_services.presentationTools->closeGraphicMenu();
}

// Panels are closed even without a tool bar. The switch itself goes through the tool bar's mode
// buttons; m_currentZAMMode is not written here.
void QuillanApplication::switchZAMMode(std::int32_t mode, ZAMActionSender* sender)
{
    closeZAMSubPanel();
    if (!m_toolBarWindowController)
        return;
    // 0 selects annotation and 3 mouse mode; any other value, such as 1, selects the whiteboard.
    if (mode == 0)
        m_toolBarWindowController->annotationModeButton(sender);
    else if (mode == 3)
        m_toolBarWindowController->mouseModeButton(sender);
    else
        m_toolBarWindowController->whiteboardModeButton(sender);
}

void QuillanApplication::setMouseMode(bool mouseMode)
{
    if (m_toolBarWindowController)
        m_toolBarWindowController->setMouseMode(mouseMode);
}

void QuillanApplication::showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen)
{
    if (m_quickToolBarManager)
        m_quickToolBarManager->showQuickToolBarWindowWithLocation(location, pen);
}

bool QuillanApplication::isSelectAreaCaptureProcessing() const
{
    return m_toolBarWindowController && m_toolBarWindowController->selectAreaCaptureProcessing();
}

bool QuillanApplication::isShildWindowOpen() const
{
    return m_services.shields && m_services.shields->shieldPairShownCount() > 0;
}

// --- Dialogs and keyboard ----------------------------------------------------------------------------

void QuillanApplication::showSettingsWindow(ZAMActionSender* sender)
{
    if (m_settingsWindowController)
        m_settingsWindowController->showWindow(sender);
    showKeyboardWindowForSettingsWindow(sender);
}

void QuillanApplication::showSettingsWindowAndShowRecordingTab(ZAMActionSender* sender)
{
    if (m_settingsWindowController) {
        m_settingsWindowController->showWindow(sender);
        m_settingsWindowController->selectRecordingTab();
    }
    showKeyboardWindowForSettingsWindow(sender);
}

// Shows the keyboard without a target and clears a lock that the methods below may have set.
void QuillanApplication::showKeyboardWindow(ZAMActionSender*)
{
    if (!m_keyboardWindowController)
        return;
    m_keyboardWindowController->show(nullptr);
    m_keyboardWindowController->showLock(false);
}

void QuillanApplication::showKeyboardWindowForEditText(QWidget* target)
{
    if (!m_keyboardWindowController)
        return;
    // Tested before the show call, so that the lock is set for a keyboard that was already up and
    // not for one that this call brings up.
    if (m_keyboardWindowController->isVisible())
        m_keyboardWindowController->showLock(true);
    m_keyboardWindowController->showForEditText(target);
    m_keyboardWindowController->orderMostFront(true);
}

// Locks and raises a keyboard that is already visible; it does not open one.
void QuillanApplication::showKeyboardWindowForSettingsWindow(ZAMActionSender*)
{
    if (!m_keyboardWindowController || !m_keyboardWindowController->isVisible())
        return;
    m_keyboardWindowController->showLock(true);
    m_keyboardWindowController->orderMostFront(true);
}

// A panel rectangle takes precedence, and target is then unused. The lock follows the rule of
// showKeyboardWindowForEditText.
void QuillanApplication::showKeyboardWindowForSave(QWidget* target, const std::optional<platform::Rect>& panel)
{
    if (!m_keyboardWindowController)
        return;
    if (m_keyboardWindowController->isVisible())
        m_keyboardWindowController->showLock(true);
    if (panel)
        m_keyboardWindowController->showForPanel(*panel);
    else
        m_keyboardWindowController->show(target);
    m_keyboardWindowController->orderMostFront(true);
}

// After the close call, a keyboard that is still locked also gives up its front position and its
// lock.
void QuillanApplication::closeKeyboardWindow(ZAMActionSender*)
{
    if (!m_keyboardWindowController)
        return;
    m_keyboardWindowController->close();
    if (m_keyboardWindowController->isShowLock()) {
        m_keyboardWindowController->orderMostFront(false);
        m_keyboardWindowController->showLock(false);
    }
}

void QuillanApplication::openFileWithURL(const std::filesystem::path& url)
{
    ZAMDocumentController* controller = ZAMDocumentController::sharedDocumentController();
    if (!controller)
        return;
    // Set before the open call, so that the controller has it while opening. It is true only in
    // mode 0.
    controller->setNeedsShowMultiUserDisableAlert(m_currentZAMMode == 0);
    controller->openDocumentWithContentsOfURL(url, true, nullptr);
}

void QuillanApplication::captureDesktopBG()
{
    // Only modes -1, 0 and 3 capture; in mode 1, for example, the images set earlier stay in use.
    if (m_currentZAMMode != -1 && m_currentZAMMode != 0 && m_currentZAMMode != 3)
        return;
    if (m_services.desktopCapture)
        ZAMBGSelectWindowController::setDesktopCaptureImages(m_services.desktopCapture->screenCaptures(0));
}

void QuillanApplication::showMultiUserDisableAlert()
{
    if (m_preferences.checkAnnounceMultiUser() != 0 || m_preferences.whiteboardMode() != 1 || !m_services.alerts)
        return;
    m_services.alerts->alertMultiUserDisable([lifetime = std::weak_ptr(m_lifetime)](int state) {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->didAlertMultiUserDisable(state);
    });
}

// The value is set first because the save call takes none. A stored 1, for example, makes
// showMultiUserDisableAlert return at its first test.
void QuillanApplication::didAlertMultiUserDisable(int checkBoxState)
{
    m_preferences.setCheckAnnounceMultiUser(checkBoxState);
    m_preferences.saveCheckAnnounceMultiUser();
}

// Unlike the delegate's checkEnvironmentAndOpen, this does not compare the arrangements, so the
// caller decides when the message is due.
void QuillanApplication::showDisplayEnvironmentMessage()
{
    if (m_preferences.checkShowDisplayEnvironmentMessage() != 0 || !m_services.alerts)
        return;
    m_services.alerts->alertInvalidDisplayArrangement([lifetime = std::weak_ptr(m_lifetime)](int state) {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->didAlertInvalidDisplayArrangement(state);
    });
}

// Also called by the delegate for its own alert. A nonzero state suppresses both alerts
// afterwards.
void QuillanApplication::didAlertInvalidDisplayArrangement(int checkBoxState)
{
    m_preferences.setCheckShowDisplayEnvironmentMessage(checkBoxState);
    m_preferences.saveCheckShowDisplayEnvironmentMessage();
}

// Brings the open windows up to date, then tells observers and the screen manager. A tool bar that
// was closed is shown again by this.
void QuillanApplication::settingsDidChange()
{
    closeKeyboardWindow(this);
    // The hold covers showing the tool bar and resizing its sub-panel. It must be released below,
    // or it would outlast this call.
    if (m_toolBarWindowController)
        m_toolBarWindowController->dontChangePenMode(true);
    showToolBarWindow();
    if (m_toolBarWindowController) {
        m_toolBarWindowController->updateSubPanelSize();
        m_toolBarWindowController->dontChangePenMode(false);
    }
    if (m_vc)
        m_vc->setDefaultPenColorForAllPen();
    if (m_services.presentationTools) {
        m_services.presentationTools->loadSpotlightShape();
        m_services.presentationTools->updateTextEditPanelColor();
    }
    if (ZAMEditWindowShellControlling* controller = currentDocumentWindowController()) {
        controller->updatePageListOperationViewPosition();
        controller->updateTitlebarSize();
    }
    if (ZAMCameraShellControlling* camera = cameraWindowController())
        camera->updateAudioDevice();
    // Posted after the direct updates, so the windows above have already been told.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMSettingsDidChangeNotification, this);
    ZAMScreenManager::sharedManager().updateScreenIfNeed(false);
}

// --- Usage measurement --------------------------------------------------------------------------------

void QuillanApplication::measureOperateTime(int mode)
{
    if (m_services.usage)
        m_services.usage->measureOperateTime(mode);
}

void QuillanApplication::measureSettingsInfo()
{
    if (m_services.usage)
        m_services.usage->measureSettingsInfo();
}

void QuillanApplication::deleteOperateTimeWithMode()
{
    if (m_services.usage)
        m_services.usage->deleteOperateTimeWithMode();
    // Cleared even without a usage service, so no old start time remains.
    m_operateModeStartTime.reset();
}

void QuillanApplication::requestGALogSendingAtAppLaunch()
{
    if (m_services.usage)
        m_services.usage->requestGALogSendingAtAppLaunch();
}

// --- Camera and document window ------------------------------------------------------------------------

ZAMEditWindowShellControlling* QuillanApplication::currentDocumentWindowController() const
{
    // The cast gives null for a missing controller and for one without the shell interface. The
    // pointer carries no ownership, so it should not be kept.
    return dynamic_cast<ZAMEditWindowShellControlling*>(ZAMDocument::currentDocumentWindowController().get());
}

ZAMCameraShellControlling* QuillanApplication::cameraWindowController()
{
    return dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
}

// Either form of the camera window counts; without a controller the answer is false.
bool QuillanApplication::isCameraWindowShownAnyway() const
{
    const ZAMCameraShellControlling* camera = cameraWindowController();
    return camera && (camera->isShowWindow() || camera->isShowFullScreenWindow());
}
