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
    m_window->window().orderFront();
}

void ZAMToolBarWindowController::annotationModeButton(ZAMActionSender* sender)
{
    // 1.
    commonModeOpening();
    const std::int32_t mode = m_services->currentZAMMode();
    // 2.
    if ((mode == 1 || mode == 2) && m_services->isCameraWindowShown())
        prepareCameraWindow();
    // 3.
    unselectAll();
    // 4. The camera window's own annotation button shows no notice; it is no control of the bar.
    if (mode != 0) {
        m_services->closeQuickToolBarControl(nullptr);
        switchAnnotationMode(sender);
        if (!m_services->isCameraAnnotationButton(sender))
            showAnnotationNotification();
    }
    // 5.
    commonModeClosing(sender);
}

void ZAMToolBarWindowController::whiteboardModeButton(ZAMActionSender* sender)
{
    // 1.
    commonModeOpening();
    // 2. The switch below withdraws the bar and shows it at its whiteboard place: it leaves the screen before
    // the capture, which shows again what it hid and so would bring it back only for the switch to withdraw it
    // at once (a flash on the desktop).
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode != 1 && mode != 2)
        m_window->window().orderOut();
    m_services->captureDesktopBG();
    // 3.
    if ((mode == 0 || mode == 3) && m_services->isCameraWindowShown()) {
        m_suppressMultiUserDisableAlert = true;
        m_services->setSuppressAlert(true);
        prepareCameraWindow();
    }
    // 4.
    unselectAll();
    // 5.
    if (mode != 1 && mode != 2) {
        m_services->closeQuickToolBarControl(nullptr);
        if (m_services->isPresentation())
            m_services->saveWhiteboardMode(0);
        switchWhiteboardMode(sender);
        showWhiteboardNotification();
    }
    // 6.
    commonModeClosing(sender);
}

void ZAMToolBarWindowController::mouseModeButton(ZAMActionSender* sender)
{
    // 1.
    commonModeOpening();
    const std::int32_t mode = m_services->currentZAMMode();
    if (mode == 3)
        return;
    bool notify = true;
    if (mode != 0) {
        // 2.
        if (m_services->isCameraWindowShown())
            prepareCameraWindow();
        unselectAll();
        switchAnnotationMode(sender);
        setMouseMode(true);
    } else {
        // 3.
        const bool wasMouseMode = m_isMouseMode;
        setMouseMode(true);
        ZAMVirtualHIDMouseInterface* acting = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender);
        if (!acting)
            acting = m_services->virtualHIDMouseWithSender(sender);
        m_services->setLastOperationUser(acting);
        // 4. Only when this press turned the click mode on.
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
    // 5. and 6.
    switchMouseMode(sender);
    m_services->closeQuickToolBarControl(nullptr);
    if (notify)
        showMouseNotification();
    // 7.
    m_services->setLastOperationUser(m_services->virtualMouseOfSystemCursor());
    updatePenSettingsButton();
}

void ZAMToolBarWindowController::switchAnnotationMode(ZAMActionSender* sender)
{
    // 1.
    const std::int32_t previous = m_services->currentZAMMode();
    m_services->measureControlUsageCount(kAnnotationCounter, kOperateModeNumEvent);
    m_services->measureOperateTime(previous);
    m_services->setCurrentZAMMode(0);
    // 2.
    if (previous == 1 || previous == 2)
        m_services->closeLoupeWindow();
    // 3.
    m_window->window().orderOut();
    // 4.
    m_services->openAnnotationDocument();
    m_services->editSwitchAnnotationMode(sender);
    // 5.
    setAnnotationModeAppearance();
    annotationModeButtonsPosition();
    m_services->moveInsideScreenIfNeeds(m_window->window());
    orderBarFront();
    // 6.
    setMouseMode(false);
    // 7.
    m_services->showMenuBarAndDock(true);
}

void ZAMToolBarWindowController::switchWhiteboardMode(ZAMActionSender* sender)
{
    // 1.
    const std::int32_t whiteboardMode = m_services->whiteboardMode();
    const std::int32_t previous = m_services->currentZAMMode();
    if (previous != -1) {
        m_services->measureOperateTime(previous);
        m_services->measureControlUsageCount(kWhiteboardCounter, kOperateModeNumEvent);
    }
    // 2.
    const std::int32_t mode = whiteboardMode == 1 ? 2 : 1;
    if (previous == 1 && mode == 2)
        m_fullScreenOrigin = m_window->frame().origin;
    m_services->setCurrentZAMMode(mode);
    if (mode != previous)
        m_services->closeLoupeWindow();
    // 3.
    m_window->window().orderOut();
    // 4. Only a press of a bar button (exactly a ZAMButton) marks the notice pending.
    if (whiteboardMode == 1 && previous == 0 && sender && typeid(*sender) == typeid(ZAMButton) && !m_exit)
        m_services->setNeedsShowMultiUserDisableAlert(true);
    // 5.
    if (m_services->openWhiteboardDocument()) {
        if (whiteboardMode != 0) {
            // 6.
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
            // 7.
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
    // 8.
    setMouseMode(false);
    if (auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(m_services->virtualHIDMouseWithSender(sender)))
        pen->setCursorIsHiddenUntilMouseMoved(false);
}

void ZAMToolBarWindowController::switchMouseMode(ZAMActionSender*)
{
    // 1.
    const std::int32_t previous = m_services->currentZAMMode();
    m_services->measureControlUsageCount(kMouseCounter, kOperateModeNumEvent);
    m_services->measureOperateTime(previous);
    m_services->setCurrentZAMMode(3);
    // 2.
    if (previous == 1 || previous == 2)
        m_services->closeLoupeWindow();
    // 3.
    m_window->window().orderOut();
    setMouseModeAppearance();
    mouseModeButtonsPosition();
    m_services->moveInsideScreenIfNeeds(m_window->window());
    orderBarFront();
    m_services->showMenuBarAndDock(true);
}

void ZAMToolBarWindowController::setMouseMode(bool mouseMode)
{
    // 1.
    if (m_dontChangePenMode)
        return;
    // 2.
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
    // 3.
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
    // 1.
    closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAllWithSender(sender);
    m_services->closeSharedMenus();
    // 2.
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    if (!pen)
        return;
    // 3.
    m_services->setLastOperationUser(pen);
    updatePenSettingsButton();
    // 4.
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
