// The tool bar's default services: the application facade, the documents, the shared edit window
// controller, the camera window, the screen manager, the settings, the alert catalogue, the usage
// records and the bar's pictures among the program's resources.

#include "04_Quillan/ToolBar/ZAMToolBarServices.h"

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/ZAMPenSettingsPanelController.h"
#include "04_Quillan/ToolBar/ZAMSubToolBarPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolBarLayout.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"

#include "platform/ui/WindowSystem.h"

#include <QImage>

namespace {

// Handed to showKind by alertConfirmClearScreen, so it has to stay the number under which ZAMAlert
// knows that alert.
constexpr int kConfirmClearScreenAlert = 7;

// Null when there is no current controller or when it is of another class. Most calls below turn
// that into doing nothing or into a neutral value, so the bar gets no sign that a command had no
// target. The pointer is not owned: fetch it anew in each call and do not keep it, since the
// current document can change.
ZAMEditWindowController* sharedEditWindowController()
{
    return dynamic_cast<ZAMEditWindowController*>(ZAMDocument::currentDocumentWindowController().get());
}

// Can be null. The window's basic queries use this type; closing it and recognising its buttons
// need a cast to ZAMCameraShellControlling.
ZAMCameraWindowControlling* camera()
{
    return ZAMCameraWindowControlling::sharedWindowController();
}

// The edit window controller of the camera window's annotation; none.
ZAMEditWindowController* cameraAnnotation()
{
    const ZAMCameraWindowControlling* shared = camera();
    return shared ? dynamic_cast<ZAMEditWindowController*>(shared->annotationWindowController()) : nullptr;
}

// Null without an application object or without a manager, so both callers need just one test.
ZAMQuickToolBarManaging* quickToolBars()
{
    QuillanApplication* application = QuillanApplication::sharedApplication();
    return application ? application->quickToolBarManager() : nullptr;
}

// Alerts hold their sender weakly: one sender for the life of the program.
const std::shared_ptr<int>& alertSender()
{
    // The value 0 means nothing; only the object's lifetime counts. A pointer made anew in each
    // call would have no other owner and would expire as soon as the call was over.
    static const auto sender = std::make_shared<int>(0);
    return sender;
}

// The document made current, with stale thumbnails.
void makeCurrent(const std::shared_ptr<ZAMDocument>& document)
{
    // A null document is accepted and ignored, so the open calls can pass their result on
    // unchecked. The document becomes current before its thumbnails are invalidated.
    ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    if (!controller || !document)
        return;
    controller->changeCurrentDocument(document.get());
    document->invalidateAllPageThumbnail();
}

} // namespace

// --- Application object ------------------------------------------------------------------------------------

std::int32_t ZAMToolBarServices::currentZAMMode() const
{
    // The mode is kept by the application class and not copied here, so each call reads the
    // present value, also after someone other than the bar has changed it.
    return QuillanApplicationClass::currentZAMMode();
}

void ZAMToolBarServices::setCurrentZAMMode(std::int32_t mode)
{
    QuillanApplicationClass::setCurrentZAMMode(mode);
}

void ZAMToolBarServices::allButtonsUp()
{
    QuillanApplicationClass::allButtonsUp();
}

void ZAMToolBarServices::closeZAMSubPanel()
{
    QuillanApplicationClass::closeZAMSubPanel();
}

void ZAMToolBarServices::captureDesktopBG()
{
    QuillanApplicationClass::captureDesktopBG();
}

bool ZAMToolBarServices::isPresentation() const
{
    return QuillanApplicationClass::isPresentation();
}

void ZAMToolBarServices::showMenuBarAndDock(bool show)
{
    QuillanApplicationClass::showMenuBarAndDock(show);
}

void ZAMToolBarServices::setPenMode(int penMode)
{
    QuillanApplicationClass::setPenMode(penMode);
}

int ZAMToolBarServices::currentPenMode() const
{
    return QuillanApplicationClass::penMode();
}

void ZAMToolBarServices::measureOperateTime(std::int32_t mode)
{
    QuillanApplicationClass::measureOperateTime(mode);
}

void ZAMToolBarServices::measureControlUsageCount(int slot, int eventType)
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCount(slot, eventType);
}

void ZAMToolBarServices::measureControlUsageCountForSingle(int eventType)
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCountForSingle(eventType);
}

void ZAMToolBarServices::showMultiUserDisableAlert()
{
    QuillanApplicationClass::showMultiUserDisableAlert();
}

bool ZAMToolBarServices::activeCanUndo() const
{
    // The question goes to the active window controller, while undo() acts on the current
    // document's or the camera annotation's controller. If the active one is not an edit window
    // controller, the cast yields null and the answer is false.
    const auto* controller = dynamic_cast<ZAMEditWindowController*>(QuillanApplicationClass::activeWindowController());
    return controller && controller->canUndo();
}

bool ZAMToolBarServices::activeCanRedo() const
{
    // Same source and same fallback as activeCanUndo, so the two answers belong to one controller
    // as long as the active window stays the same.
    const auto* controller = dynamic_cast<ZAMEditWindowController*>(QuillanApplicationClass::activeWindowController());
    return controller && controller->canRedo();
}

// --- Pens --------------------------------------------------------------------------------------------------

ZAMVirtualHIDMouseInterface* ZAMToolBarServices::virtualHIDMouseWithSender(ZAMActionSender* sender) const
{
    return QuillanApplicationClass::virtualHIDMouseWithSender(sender);
}

ZAMVirtualHIDMouseInterface* ZAMToolBarServices::virtualMouseOfSystemCursor() const
{
    return QuillanApplicationClass::virtualMouseOfSystemCursor();
}

ZAMVirtualHIDMouseInterface* ZAMToolBarServices::virtualMouseFromIdentifier(std::int64_t identifier) const
{
    return QuillanApplicationClass::virtualMouseFromIdentifier(identifier);
}

ZAMVirtualHIDMouseInterface* ZAMToolBarServices::lastOperationUser() const
{
    return QuillanApplicationClass::lastOperationUser();
}

void ZAMToolBarServices::setLastOperationUser(ZAMVirtualHIDMouseInterface* pen)
{
    QuillanApplicationClass::setLastOperationUser(pen);
}

void ZAMToolBarServices::copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen)
{
    QuillanApplicationClass::copyToSystemVirtualMouseSettings(pen);
}

// The argument may be null and is passed on as it is: the bar's buttons call this with whatever
// pen they found, also with none.
void ZAMToolBarServices::closeQuickToolBarControl(ZAMActionSender* penOrControl)
{
    if (ZAMQuickToolBarManaging* manager = quickToolBars())
        manager->closeQuickToolBarControl(penOrControl);
}

void ZAMToolBarServices::updateQuickToolBarsUndoRedo()
{
    if (ZAMQuickToolBarManaging* manager = quickToolBars())
        manager->updateUndoRedoButton();
}

// --- Documents ---------------------------------------------------------------------------------------------

void ZAMToolBarServices::openAnnotationDocument()
{
    // If nothing could be opened, makeCurrent receives null and the current document stays as it
    // was.
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController())
        makeCurrent(controller->openAnnotationDocument());
}

// True only if the whiteboard was opened and also has a window controller. The document is made
// current before that test, so after a false result the current document may already have changed.
bool ZAMToolBarServices::openWhiteboardDocument()
{
    ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    if (!controller)
        return false;
    const std::shared_ptr<ZAMDocument> whiteboard = controller->openWhiteboardDocument();
    makeCurrent(whiteboard);
    return whiteboard && whiteboard->documentWindowController() != nullptr;
}

// 0 stands for a missing controller or whiteboard as well as for a document without pages; the
// caller cannot tell them apart.
std::uint64_t ZAMToolBarServices::whiteboardPageCount() const
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    const auto whiteboard = controller ? controller->whiteboardDocument() : nullptr;
    return whiteboard ? whiteboard->countPages() : 0;
}

// Without a document controller the answer is false, so no alert is asked for; the setter below
// then drops its value, and a later read still gives false.
bool ZAMToolBarServices::needsShowMultiUserDisableAlert() const
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    return controller && controller->needsShowMultiUserDisableAlert();
}

void ZAMToolBarServices::setNeedsShowMultiUserDisableAlert(bool needs)
{
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController())
        controller->setNeedsShowMultiUserDisableAlert(needs);
}

void ZAMToolBarServices::setSuppressAlert(bool suppress)
{
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController())
        controller->setSuppressAlert(suppress);
}

// --- Camera window -----------------------------------------------------------------------------------------

bool ZAMToolBarServices::isCameraWindowShown() const
{
    // Either form counts, the ordinary window or the full screen one; isCameraFullScreenShown
    // answers for the second alone.
    const ZAMCameraWindowControlling* shared = camera();
    return shared && (shared->isShowWindow() || shared->isShowFullScreenWindow());
}

bool ZAMToolBarServices::isCameraFullScreenShown() const
{
    const ZAMCameraWindowControlling* shared = camera();
    return shared && shared->isShowFullScreenWindow();
}

// Before a mode change the camera window closes, its annotation document marked closed for it.
void ZAMToolBarServices::prepareCameraWindow()
{
    // A dynamic_cast of null gives null, so this one test covers both no camera controller and one
    // of another class. The status is set while the window is still there, and only then is it
    // closed.
    if (auto* shown = dynamic_cast<ZAMCameraShellControlling*>(camera())) {
        shown->setCameraDocumentStatus(3);
        shown->closeCameraWindow();
    }
}

// A null sender is never the camera's button. The checks run from left to right, so
// isAnnotationButton is reached only with a sender and a camera window controller.
bool ZAMToolBarServices::isCameraAnnotationButton(ZAMActionSender* sender) const
{
    const auto* shown = dynamic_cast<const ZAMCameraShellControlling*>(camera());
    return sender && shown && shown->isAnnotationButton(sender);
}

bool ZAMToolBarServices::isCameraPantiltButton(ZAMActionSender* sender) const
{
    const auto* shown = dynamic_cast<const ZAMCameraShellControlling*>(camera());
    return sender && shown && shown->isPantiltButton(sender);
}

// breakUserOperation is available on the general controlling interface, so this goes to the
// annotation controller directly and needs no cast to ZAMEditWindowController, unlike the calls
// that use cameraAnnotation().
void ZAMToolBarServices::cameraBreakUserOperation()
{
    if (const ZAMCameraWindowControlling* shared = camera())
        if (ZAMEditWindowControlling* annotation = shared->annotationWindowController())
            annotation->breakUserOperation(true);
}

// --- The current edit window controller --------------------------------------------------------------------

void ZAMToolBarServices::editSwitchAnnotationMode(ZAMActionSender* sender)
{
    // Without an edit window controller nothing is switched and nothing is reported, so a caller
    // that depends on the switch has to make sure of a current document first.
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->switchAnnotationMode(sender);
}

void ZAMToolBarServices::editSwitchWhiteboardMode(ZAMActionSender* sender)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->switchWhiteboardMode(sender);
}

void ZAMToolBarServices::editSwitchWhiteboardWindowMode(ZAMActionSender* sender)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->switchWhiteboardWindowMode(sender);
}

// This asks for the shared document window controller, whereas the calls around it ask for the
// current one. The two can be different objects, so do not replace it with
// sharedEditWindowController().
void ZAMToolBarServices::closeLoupeWindow()
{
    if (auto* controller = dynamic_cast<ZAMEditWindowController*>(ZAMDocument::sharedDocumentWindowController().get()))
        controller->closeLoupeWindow();
}

void ZAMToolBarServices::breakUserOperation()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->breakUserOperation(true);
}

void ZAMToolBarServices::finishCanvasOperating()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->finishCanvasOperating();
}

void ZAMToolBarServices::unselectAll()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->unselectAll();
}

// Needs three things: an edit window controller, a pen that really is a ZAMVirtualHIDMouse, and a
// canvas view. If one is missing the selections stay untouched; there is no fallback to
// unselectAll for all pens.
void ZAMToolBarServices::unselectAllForPen(ZAMVirtualHIDMouseInterface* pen)
{
    ZAMEditWindowController* controller = sharedEditWindowController();
    auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(pen);
    if (controller && mouse && controller->graphicCanvasView())
        controller->graphicCanvasView()->unselectAllForPen(*mouse);
}

// Deletes at once without asking. The question is a separate step, alertConfirmClearScreen, whose
// answer comes through a callback, so a caller that wants consent must delete from there.
void ZAMToolBarServices::deleteAll()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->deleteAll();
}

bool ZAMToolBarServices::isBackgroundTransparent() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    return controller && controller->isBackgroundTransparent();
}

void ZAMToolBarServices::setIgnoreMouseEvents(bool ignore)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->setIgnoreMouseEvents(ignore);
}

// Keeps a window inside by the edit window controller's measure; moveInsideScreenIfNeeds does it
// by the screen manager's and works without a document.
void ZAMToolBarServices::moveInsideWindowIfNeeds(platform::Window& window)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->moveInsideWindowIfNeeds(window);
}

void ZAMToolBarServices::moveInsideEditWindow(platform::Window& window)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->moveInsideEditWindow(window);
}

void ZAMToolBarServices::resetWindowLayer()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->resetWindowLayer();
}

// An empty optional means there is no edit window, which a zero Rect could not express; callers
// must test it before using the frame.
std::optional<platform::Rect> ZAMToolBarServices::editWindowFrame() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    if (!controller)
        return std::nullopt;
    return controller->editWindow().frame();
}

// 0.0 without an edit window lets callers subtract or add the height without a special case.
double ZAMToolBarServices::editTitleFrameHeight() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    return controller ? controller->editWindow().titleFrame().height() : 0.0;
}

// The canvas window's parent is brought forward, not the canvas window itself. A canvas without a
// parent window leaves the order and the key window unchanged.
void ZAMToolBarServices::makeCanvasParentKeyAndFront()
{
    if (const ZAMEditWindowController* controller = sharedEditWindowController())
        if (platform::Window* parent = controller->canvasWindow().window().parentWindow())
            parent->makeKeyAndOrderFront();
}

// --- Screens -----------------------------------------------------------------------------------------------

platform::Rect ZAMToolBarServices::targetFrame() const
{
    // Sub-panels and notifications are kept within this frame. The placement code asks for it at
    // each placement, so a change of the screen manager's frame takes effect the next time
    // something is shown.
    return ZAMScreenManager::sharedManager().frame();
}

void ZAMToolBarServices::moveInsideScreenIfNeeds(platform::Window& window)
{
    ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(window);
}

// --- Settings ----------------------------------------------------------------------------------------------

std::int32_t ZAMToolBarServices::toolPanelSize() const
{
    return ZAMPreferenceManager::sharedManager().toolPanelSize();
}

std::int32_t ZAMToolBarServices::toolbarDirection() const
{
    return ZAMPreferenceManager::sharedManager().toolbarDirection();
}

std::int32_t ZAMToolBarServices::whiteboardMode() const
{
    return ZAMPreferenceManager::sharedManager().whiteboardMode();
}

void ZAMToolBarServices::saveWhiteboardMode(std::int32_t mode)
{
    ZAMPreferenceManager::sharedManager().saveWhiteboardMode(mode);
}

std::int32_t ZAMToolBarServices::autoClearScreen() const
{
    return ZAMPreferenceManager::sharedManager().autoClearScreen();
}

std::int32_t ZAMToolBarServices::checkAutoClearScreen() const
{
    return ZAMPreferenceManager::sharedManager().checkAutoClearScreen();
}

// Two steps in this order: saveCheckAutoClearScreen takes no value and works on what the manager
// holds, so saving first would store the old state.
void ZAMToolBarServices::saveCheckAutoClearScreen(std::int32_t state)
{
    ZAMPreferenceManager& preferences = ZAMPreferenceManager::sharedManager();
    preferences.setCheckAutoClearScreen(state);
    preferences.saveCheckAutoClearScreen();
}

// --- Alerts, texts, pictures -------------------------------------------------------------------------------

void ZAMToolBarServices::alertConfirmClearScreen(platform::Point center, std::function<void(int, int)> answer)
{
    // The lambda owns the answer function by moving it in, because the alert may call back after
    // this function has returned and its parameters are gone. An empty answer is allowed and
    // skipped. The answer gets the alert's result first and the check box state second.
    ZAMAlert::alert()->showKind(kConfirmClearScreenAlert,
        ZAMAlert::callback(alertSender(), std::function<void(ZAMAlert&)>([answer = std::move(answer)](ZAMAlert& alert) {
            if (answer)
                answer(alert.result(), alert.checkBoxState());
        })),
        center);
}

// An empty key gives an empty text without a lookup, so a control without a text needs no check by
// its caller.
std::string ZAMToolBarServices::localizedString(const std::string& key) const
{
    return key.empty() ? std::string() : ZAMAlert::localized(key);
}

std::optional<platform::Image> ZAMToolBarServices::imageNamed(const std::string& name) const
{
    // Qt needs Q_INIT_RESOURCE when resources are linked in from a static library, or their paths
    // may not be found. The static local runs it once, before the first picture is loaded.
    static const bool registered = [] {
        Q_INIT_RESOURCE(ZAMToolBarResources);
        return true;
    }();
    (void)registered;
    // The name includes its extension: "Notification_Capture.png" is read from
    // ":/toolbar/Notification_Capture.png". A picture that is missing or cannot be decoded gives
    // an empty optional, not a blank image.
    QImage image(QStringLiteral(":/toolbar/") + QString::fromStdString(name));
    if (image.isNull())
        return std::nullopt;
    return platform::Image(std::move(image));
}

// --- Panels ------------------------------------------------------------------------------------------------

std::unique_ptr<ZAMToolBarSubPanel> ZAMToolBarServices::makeToolBoxPanel(ZAMToolBarWindowController& bar)
{
    // Ownership passes to the caller. It comes back as the base type, which is why
    // cancelToolBoxMagnifier casts it to ZAMToolBoxPanelController before using what only that
    // panel has.
    return std::make_unique<ZAMToolBoxPanelController>(bar);
}

std::unique_ptr<ZAMToolBarSubPanel> ZAMToolBarServices::makePenSettingsPanel(ZAMToolBarWindowController& bar)
{
    return std::make_unique<ZAMPenSettingsPanelController>(bar);
}

std::unique_ptr<ZAMToolBarSubPanel> ZAMToolBarServices::makeEraserPanel(ZAMToolBarWindowController& bar)
{
    return std::make_unique<ZAMEraserSettingsPanelController>(bar);
}

// Can be null, as closeSubPanel expects. The panel is not the bar's own like the three made above;
// it is a shared object that must not be deleted through this pointer.
ZAMToolBarSubPanel* ZAMToolBarServices::subToolBarPanel()
{
    return ZAMSubToolBarPanelController::existingSharedController();
}

bool ZAMToolBarServices::isSubToolBarControl(ZAMActionSender* sender) const
{
    const ZAMSubToolBarPanelController* panel = ZAMSubToolBarPanelController::existingSharedController();
    return panel && panel->isOwnControl(sender);
}

// --- Commands ----------------------------------------------------------------------------------------------

void ZAMToolBarServices::insertCameraImage(const platform::Image& image)
{
    // The image goes into the current document's edit window; without one it is dropped.
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->insertCameraImage(image);
}

void ZAMToolBarServices::terminate(ZAMActionSender* sender)
{
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        application->terminate(sender);
}

// --- What the bar's commands act on ------------------------------------------------------------------------

void ZAMToolBarServices::saveCurrentDocument(bool saveAs)
{
    // Saving goes through the document controller's current document and needs no window
    // controller. Without a document the call ends quietly, so the caller learns nothing about
    // whether something was saved.
    ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    ZAMDocument* document = controller ? controller->currentDocument() : nullptr;
    if (!document)
        return;
    if (saveAs)
        document->saveDocumentAs();
    else
        document->saveDocument();
}

// Tests only that a window controller exists, not its class. The edit calls also need it to be a
// ZAMEditWindowController, so true does not promise that they will do something.
bool ZAMToolBarServices::hasCurrentEditWindow() const
{
    return ZAMDocument::currentDocumentWindowController() != nullptr;
}

void ZAMToolBarServices::editPageUpOrDown(bool up)
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->pageUpOrDown(up);
}

bool ZAMToolBarServices::isMenuCompanionLinked() const
{
    // Each step can be null, from the application to its delegate; a gap anywhere counts as not
    // linked.
    const QuillanApplication* application = QuillanApplication::sharedApplication();
    const QuillanAppDelegate* delegate = application ? application->zamdelegate() : nullptr;
    return delegate && delegate->isLinkedWithHalvern();
}

bool ZAMToolBarServices::isHiddenZAMFrontMenu() const
{
    return QuillanApplicationClass::isHiddenZAMFrontMenu();
}

void ZAMToolBarServices::hideZAMFrontMenu(std::uint16_t keyCode)
{
    QuillanApplicationClass::hideZAMFrontMenu(keyCode);
}

// The leading :: selects the free function. Without it the lookup would stop at this two-parameter
// member and the call with three arguments would not compile.
void ZAMToolBarServices::sendKeyEvent(std::uint16_t keyCode, bool down)
{
    ::sendKeyEvent(keyCode, down, 0);
}

void ZAMToolBarServices::makeEditWindowKeyWindow(bool documentWindow)
{
    QuillanApplicationClass::makeEditWindowKeyWindow(documentWindow);
}

bool ZAMToolBarServices::isApplicationActive() const
{
    return platform::WindowSystem::shared().isActive();
}

bool ZAMToolBarServices::hasCameraWindowFocus() const
{
    return QuillanApplicationClass::hasCameraWindowFocus();
}

// The flag alone picks the target. If the camera annotation is asked for and there is none,
// nothing is undone; the call does not fall back to the current document, whose content would
// otherwise change unexpectedly.
void ZAMToolBarServices::undo(bool inCameraAnnotation)
{
    if (ZAMEditWindowController* target = inCameraAnnotation ? cameraAnnotation() : sharedEditWindowController())
        target->undo();
}

void ZAMToolBarServices::redo(bool inCameraAnnotation)
{
    if (ZAMEditWindowController* target = inCameraAnnotation ? cameraAnnotation() : sharedEditWindowController())
        target->redo();
}

void ZAMToolBarServices::cameraDeleteAll()
{
    if (ZAMEditWindowController* annotation = cameraAnnotation())
        annotation->deleteAll();
}

// A setting of its own, separate from checkAutoClearScreen; changing one does not touch the other
// here.
std::int32_t ZAMToolBarServices::checkClearScreen() const
{
    return ZAMPreferenceManager::sharedManager().checkClearScreen();
}

void ZAMToolBarServices::saveCheckClearScreen(std::int32_t state)
{
    ZAMPreferenceManager& preferences = ZAMPreferenceManager::sharedManager();
    // As with the automatic setting, the new state has to be in the manager before the save, which
    // takes no argument.
    preferences.setCheckClearScreen(state);
    preferences.saveCheckClearScreen();
}

// --- Captures ----------------------------------------------------------------------------------------------

bool ZAMToolBarServices::isEditWindowFullscreen() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    return controller && controller->isFullscreen();
}

void ZAMToolBarServices::moveEditWindowInsideScreenIfNeeds()
{
    // Both parts are needed: the controller supplies the window and the screen manager does the
    // moving.
    if (const ZAMEditWindowController* controller = sharedEditWindowController())
        ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(controller->editWindow().window());
}

// The controller is handed on even when it is null. The result is optional, so callers must be
// ready for no picture.
std::optional<platform::Image> ZAMToolBarServices::screenCapture(int kind)
{
    return ScreenCapture(sharedEditWindowController(), kind);
}

std::optional<platform::Rect> ZAMToolBarServices::canvasWindowFrame() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    if (!controller)
        return std::nullopt;
    return controller->canvasWindow().frame();
}

// 1.0 is the neutral factor: a length of 300 multiplied or divided by it stays 300 when there is
// no edit window.
double ZAMToolBarServices::drawScale() const
{
    const ZAMEditWindowController* controller = sharedEditWindowController();
    return controller ? controller->drawScale() : 1.0;
}

// Pairs with showNoCaptureWindows. Both look up the current controller for themselves, so the same
// document should be current at both calls; otherwise the windows hidden here are not the ones
// shown again.
void ZAMToolBarServices::hideNoCaptureWindows()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->hideNoCaptureWindows();
}

void ZAMToolBarServices::showNoCaptureWindows()
{
    if (ZAMEditWindowController* controller = sharedEditWindowController())
        controller->showNoCaptureWindows();
}

// 0 is also the index of the first page, so it does not prove that a whiteboard exists.
std::uint64_t ZAMToolBarServices::whiteboardCurrentPageIndex() const
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    const auto whiteboard = controller ? controller->whiteboardDocument() : nullptr;
    return whiteboard ? whiteboard->currentPageIndex() : 0;
}

// The index is passed on without a range check. Without a whiteboard the image is dropped.
void ZAMToolBarServices::insertWhiteboardPage(std::uint64_t index, const platform::Image& image)
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    if (const auto whiteboard = controller ? controller->whiteboardDocument() : nullptr)
        whiteboard->insertPageAtIndexImage(index, image);
}

void ZAMToolBarServices::showCaptureMenu(ZAMCaptureCommanding& commands, platform::Rect anchor,
    ZAMVirtualHIDMouseInterface* pen, bool childMenu, bool horizontal, bool enableSelectArea)
{
    // The menu is shared and may still hold the values of its last use, so all four settings are
    // made before it is shown. Only the address of commands is handed over: that object must live
    // for as long as the menu can call it. A pen that is not a ZAMVirtualHIDMouse arrives as null.
    ZAMCaptureMenuWindowController& menu = ZAMCaptureMenuWindowController::sharedController();
    menu.setCommands(&commands);
    menu.setIsChildMenu(childMenu);
    menu.setIsHorizontal(horizontal);
    menu.setIsEnableSelectAreaCapture(enableSelectArea);
    menu.showWindowWithRectPen(anchor, dynamic_cast<ZAMVirtualHIDMouse*>(pen));
}

void ZAMToolBarServices::closeCaptureMenu()
{
    if (ZAMCaptureMenuWindowController* menu = ZAMCaptureMenuWindowController::existingSharedController())
        menu->close();
}

// The commands and the selectable area are set before the shared window appears, so it does not
// open with those of an earlier capture. As with the menu, commands must outlive the window's use
// of it.
void ZAMToolBarServices::showSelectAreaWindow(ZAMCaptureCommanding& commands, platform::Rect selectable)
{
    ZAMSelectAreaWindowController& area = ZAMSelectAreaWindowController::sharedWindowController();
    area.setCommands(&commands);
    area.setSelectableRect(selectable);
    area.showWindow();
}

// The counterpart of closeLoupeWindow for the camera's annotation; the document's loupe stays
// open.
void ZAMToolBarServices::closeCameraLoupeWindow()
{
    if (ZAMEditWindowController* annotation = cameraAnnotation())
        annotation->closeLoupeWindow();
}

void ZAMToolBarServices::closeZAMInfoPanel()
{
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        application->closeZAMInfoPanel();
}
