// The operating modes and the click mode: the three mode choices, the switches themselves, the mode
// menu, the whiteboard window's zoom, the camera window's closing, and the clearing offered when
// annotation gives way to mouse mode.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include <typeinfo>

using platform::Rect;
using namespace ZAMToolBarLayout;

namespace {

// Counters of "OperateMode_Num".
constexpr int kWhiteboardCounter = 0;
constexpr int kAnnotationCounter = 1;
constexpr int kMouseCounter = 2;

// A pen or touch contact itself as the sender (a request from the canvas).
bool isVirtualMouse(ZAMActionSender* sender)
{
    return dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender) != nullptr;
}

} // namespace

void ZAMToolBarWindowController::commonModeOpening()
{
    m_services->allButtonsUp();
    closeZAMSubPanel();
    finishCanvasOperating();
    m_modeButton->highlight(false);
    prepareChangeTools();
}

void ZAMToolBarWindowController::commonModeClosing(ZAMActionSender* sender)
{
    if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender))
        m_services->setLastOperationUser(pen);
    updatePenSettingsButton();
}

void ZAMToolBarWindowController::orderBarFront()
{
    if (m_barFrontHeld)
        return;
    m_window->window().orderFront();
}

void ZAMToolBarWindowController::annotationModeButton(ZAMActionSender* sender)
{
    commonModeOpening();
    const std::int32_t mode = m_services->currentZAMMode();
    if ((mode == 1 || mode == 2) && m_services->isCameraWindowShown())
        prepareCameraWindow();
    unselectAll();
    // The camera window's own annotation button shows no notice; it is no control of the bar.
    if (mode != 0) {
        m_services->closeQuickToolBarControl(nullptr);
        switchAnnotationMode(sender);
        if (!m_services->isCameraAnnotationButton(sender))
            showAnnotationNotification();
    }
    commonModeClosing(sender);
}

void ZAMToolBarWindowController::whiteboardModeButton(ZAMActionSender* sender)
{
    commonModeOpening();
    // The switch below withdraws the bar and shows it at its whiteboard place: it leaves the screen before
    // the capture, which shows again what it hid and so would bring it back only for the switch to withdraw it
    // at once (a flash on the desktop).
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode != 1 && mode != 2)
        m_window->window().orderOut();
    m_services->captureDesktopBG();
    if ((mode == 0 || mode == 3) && m_services->isCameraWindowShown()) {
        m_suppressMultiUserDisableAlert = true;
        m_services->setSuppressAlert(true);
        prepareCameraWindow();
    }
    unselectAll();
    if (mode != 1 && mode != 2) {
        m_services->closeQuickToolBarControl(nullptr);
        if (m_services->isPresentation())
            m_services->saveWhiteboardMode(0);
        switchWhiteboardMode(sender);
        showWhiteboardNotification();
    }
    commonModeClosing(sender);
}

void ZAMToolBarWindowController::mouseModeButton(ZAMActionSender* sender)
{
    commonModeOpening();
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode == 3)
        return;
    bool notify = true;
    if (mode != 0) {
        // Mouse mode works over the annotation document: from the whiteboard (or before any mode) the annotation
        // switch comes first, and nothing is offered for clearing, since the annotation was not what was shown.
        // The annotation switch leaves the bar ordered out for the mouse switch to show: a window ordered out
        // and in twice in one turn is lost under openbox, which comes late to the first unmap and then
        // withdraws the window mapped again, leaving no bar on the screen while the program counts it shown.
        if (m_services->isCameraWindowShown())
            prepareCameraWindow();
        unselectAll();
        m_barFrontHeld = true;
        switchAnnotationMode(sender);
        m_barFrontHeld = false;
        setMouseMode(true);
    } else {
        const bool wasMouseMode = m_isMouseMode;
        setMouseMode(true);
        ZAMVirtualHIDMouseInterface* acting = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender);
        if (!acting)
            acting = m_services->virtualHIDMouseWithSender(sender);
        m_services->setLastOperationUser(acting);
        // Leaving annotation for mouse mode may clear the annotation: only when this press turned the click mode
        // on, never for the camera's pan-tilt button or a pen's own request, and not over the full-screen camera.
        if (!wasMouseMode && m_isMouseMode) {
            if (m_services->isCameraPantiltButton(sender)) {
                notify = false;
            } else if (m_services->isCameraFullScreenShown()) {
                notify = true;
            } else if (isVirtualMouse(sender)) {
                notify = false;
            } else if (m_services->autoClearScreen() == 1) {
                if (m_services->checkAutoClearScreen() != 0) {
                    clearScreen();
                } else {
                    alertConfirmAutoClearScreen(true);
                    notify = false;
                }
            }
        }
    }
    switchMouseMode(sender);
    m_services->closeQuickToolBarControl(nullptr);
    if (notify)
        showMouseNotification();
    m_services->setLastOperationUser(m_services->virtualMouseOfSystemCursor());
    updatePenSettingsButton();
}

void ZAMToolBarWindowController::switchAnnotationMode(ZAMActionSender* sender)
{
    const std::int32_t previous = m_services->currentZAMMode();
    m_services->measureControlUsageCount(kAnnotationCounter, kOperateModeNumEvent);
    m_services->measureOperateTime(previous);
    m_services->setCurrentZAMMode(0);
    if (previous == 1 || previous == 2)
        m_services->closeLoupeWindow();
    m_window->window().orderOut();
    m_services->openAnnotationDocument();
    m_services->editSwitchAnnotationMode(sender);
    setAnnotationModeAppearance();
    annotationModeButtonsPosition();
    m_services->moveInsideScreenIfNeeds(m_window->window());
    orderBarFront();
    setMouseMode(false);
    m_services->showMenuBarAndDock(true);
}

void ZAMToolBarWindowController::switchWhiteboardMode(ZAMActionSender* sender)
{
    const std::int32_t whiteboardMode = m_services->whiteboardMode();
    const std::int32_t previous = m_services->currentZAMMode();
    if (previous != -1) {
        m_services->measureOperateTime(previous);
        m_services->measureControlUsageCount(kWhiteboardCounter, kOperateModeNumEvent);
    }
    const std::int32_t mode = whiteboardMode == 1 ? 2 : 1;
    if (previous == 1 && mode == 2)
        m_fullScreenOrigin = m_window->frame().origin;
    m_services->setCurrentZAMMode(mode);
    if (mode != previous)
        m_services->closeLoupeWindow();
    m_window->window().orderOut();
    // Only a press of a bar button (exactly a ZAMButton) marks the notice pending.
    if (whiteboardMode == 1 && previous == 0 && sender && typeid(*sender) == typeid(ZAMButton) && !m_exit)
        m_services->setNeedsShowMultiUserDisableAlert(true);
    if (m_services->openWhiteboardDocument()) {
        if (whiteboardMode != 0) {
            if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender))
                m_services->copyToSystemVirtualMouseSettings(pen);
            updateWhiteboardModeToolbarType();
            setWhiteboardModeAppearance();
            m_services->showMenuBarAndDock(true);
            m_services->editSwitchWhiteboardWindowMode(sender);
            // The switch gave the whiteboard window its size: the width class follows it, as after
            // every resize of that window.
            updateWhiteboardModeToolbarType();
            setWhiteboardModeAppearance();
            whiteboardModeButtonsPosition();
            m_services->moveInsideWindowIfNeeds(m_window->window());
            orderBarFront();
            m_services->resetWindowLayer();
        } else {
            m_services->editSwitchWhiteboardMode(sender);
            updateWhiteboardModeToolbarType();
            setWhiteboardModeAppearance();
            whiteboardModeButtonsPosition();
            loadWindowInitialPosition(previous, whiteboardModeWindowFrame());
            if (previous == 2)
                restoreFullScreenOrigin(whiteboardModeWindowFrame());
            m_services->moveInsideScreenIfNeeds(m_window->window());
            orderBarFront();
            m_services->showMenuBarAndDock(false);
        }
    }
    setMouseMode(false);
    if (auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(m_services->virtualHIDMouseWithSender(sender)))
        pen->setCursorIsHiddenUntilMouseMoved(false);
}

void ZAMToolBarWindowController::switchMouseMode(ZAMActionSender*)
{
    const std::int32_t previous = m_services->currentZAMMode();
    m_services->measureControlUsageCount(kMouseCounter, kOperateModeNumEvent);
    m_services->measureOperateTime(previous);
    m_services->setCurrentZAMMode(3);
    if (previous == 1 || previous == 2)
        m_services->closeLoupeWindow();
    m_window->window().orderOut();
    setMouseModeAppearance();
    mouseModeButtonsPosition();
    m_services->moveInsideScreenIfNeeds(m_window->window());
    orderBarFront();
    m_services->showMenuBarAndDock(true);
}

void ZAMToolBarWindowController::setMouseMode(bool mouseMode)
{
    if (m_dontChangePenMode)
        return;
    if (mouseMode) {
        m_services->setPenMode(0);
    } else {
        const std::int32_t mode = m_services->currentZAMMode();
        int penMode = 2;
        if (mode == 3) {
            const auto* cursor = dynamic_cast<ZAMVirtualHIDMouse*>(m_services->virtualMouseOfSystemCursor());
            penMode = cursor && cursor->execMagnifier() ? 1 : 2;
        } else if (mode == 2) {
            penMode = 1;
        }
        m_services->setPenMode(penMode);
    }
    if (mouseMode == m_isMouseMode)
        return;
    m_isMouseMode = mouseMode;
    if (m_services->isBackgroundTransparent())
        m_services->setIgnoreMouseEvents(mouseMode);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMClickModeDidChangeNotification, this, {{kZAMClickModeMouseModeKey, platform::Value(mouseMode)}});
}

void ZAMToolBarWindowController::modeButton(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAllWithSender(sender);
    m_services->closeSharedMenus();
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    if (!pen)
        return;
    m_services->setLastOperationUser(pen);
    updatePenSettingsButton();
    m_services->showModeMenu(screenFrameOfControl(kModeButton), pen, !isVertical());
}

void ZAMToolBarWindowController::whiteboardFullscreen(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    if (m_services->isCameraWindowShown())
        prepareCameraWindow();
    unselectAll();
    m_services->saveWhiteboardMode(0);
    switchWhiteboardMode(sender);
}

void ZAMToolBarWindowController::cameraWindowWillClose()
{
    if (m_suppressMultiUserDisableAlert) {
        m_suppressMultiUserDisableAlert = false;
        m_services->setSuppressAlert(false);
        if (m_services->needsShowMultiUserDisableAlert()) {
            m_services->showMultiUserDisableAlert();
            m_services->setNeedsShowMultiUserDisableAlert(false);
        }
    }
    updateUndoRedoButton();
}

void ZAMToolBarWindowController::prepareChangeTools()
{
    m_services->breakUserOperation();
    if (m_services->isCameraWindowShown())
        m_services->cameraBreakUserOperation();
}

void ZAMToolBarWindowController::finishCanvasOperating()
{
    m_services->finishCanvasOperating();
}

void ZAMToolBarWindowController::prepareCameraWindow()
{
    m_services->prepareCameraWindow();
}

void ZAMToolBarWindowController::unselectAll()
{
    m_services->unselectAll();
}

void ZAMToolBarWindowController::unselectAllWithSender(ZAMActionSender* sender)
{
    if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender))
        m_services->unselectAllForPen(pen);
}

void ZAMToolBarWindowController::clearScreen()
{
    if (!m_services->isCameraFullScreenShown())
        m_services->deleteAll();
}

void ZAMToolBarWindowController::clearAllObject()
{
    m_services->deleteAll();
}

void ZAMToolBarWindowController::didConfirmAutoClearScreen(int result, int checkBoxState, bool fromMouseMode)
{
    if (result == kAlertOK) {
        clearAllObject();
        m_services->saveCheckAutoClearScreen(checkBoxState);
    }
    if (fromMouseMode)
        showMouseNotification();
}

void ZAMToolBarWindowController::insertCameraImage(const platform::Image& image, ZAMActionSender* sender)
{
    if (!m_services->hasCurrentEditWindow())
        return;
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode == 0 || mode == 3)
        switchWhiteboardMode(sender);
    m_services->insertCameraImage(image);
}
