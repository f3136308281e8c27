// The bar's commands: save, page turns (in annotation the key goes to the program behind, then the
// offer to clear), the capture menu and the whole-screen and area captures into new whiteboard
// pages, undo, redo, clear all and exit. The other tool bars call the same commands with their own
// controls as senders.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"

#include <cmath>

using platform::Image;
using platform::Point;
using platform::Rect;
using namespace ZAMToolBarLayout;

namespace {

// The pen itself when a pen is the sender (the canvas's right-click clear all), else the sender's pen.
ZAMVirtualHIDMouseInterface* actingPen(ZAMToolBarServices& services, ZAMActionSender* sender)
{
    if (auto* pen = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender))
        return pen;
    return services.virtualHIDMouseWithSender(sender);
}

// The part of the capture under the rectangle; both have their origin bottom left.
Image cropCapture(const Image& capture, const Rect& rect)
{
    QImage picture(std::max(1, static_cast<int>(std::ceil(rect.width()))),
        std::max(1, static_cast<int>(std::ceil(rect.height()))), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        // The capture's lower-left corner goes to (-x, -y); the painter's y runs down.
        const platform::Size size = capture.size();
        capture.drawInRect(painter, Rect(-rect.minX(), rect.maxY() - size.height, size.width, size.height));
    }
    return Image(std::move(picture), rect.size);
}

} // namespace

void ZAMToolBarWindowController::takeLastOperationUser(ZAMVirtualHIDMouseInterface* pen)
{
    if (!pen)
        return;
    m_services->setLastOperationUser(pen);
    updatePenSettingsButton();
}

// ==== Save ========================================================================================

void ZAMToolBarWindowController::saveButton(ZAMActionSender* sender)
{
    m_services->allButtonsUp();
    closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAll();
    takeLastOperationUser(m_services->virtualHIDMouseWithSender(sender));
    m_services->closeQuickToolBarControl(nullptr);
    // Annotation and mouse mode always ask for a file; the whiteboard saves in place.
    const std::int32_t mode = m_services->currentZAMMode();
    m_services->saveCurrentDocument(mode == 0 || mode == 3);
}

// ==== Pages =======================================================================================

void ZAMToolBarWindowController::pageUpButton(ZAMActionSender* sender)
{
    turnPage(true, sender);
}

void ZAMToolBarWindowController::pageDownButton(ZAMActionSender* sender)
{
    turnPage(false, sender);
}

bool ZAMToolBarWindowController::pageUpOrDownButton(bool up, ZAMActionSender* sender)
{
    turnPage(up, sender);
    return true;
}

void ZAMToolBarWindowController::turnPage(bool up, ZAMActionSender* sender)
{
    closeZAMSubPanel();
    prepareChangeTools();
    unselectAllWithSender(sender);
    m_services->closeQuickToolBarControl(nullptr);
    if (m_services->currentZAMMode() != 0) {
        m_services->editPageUpOrDown(up);
        return;
    }
    // Annotation: the key turns the page of the program behind (a presentation, typically). A
    // linked menu application posts it once it has hidden; without one nothing would, so it goes
    // at once.
    const std::uint16_t key = up ? kPageUpKeyCode : kPageDownKeyCode;
    if (!m_services->isMenuCompanionLinked() || m_services->isHiddenZAMFrontMenu()) {
        m_services->sendKeyEvent(key, true);
        m_services->sendKeyEvent(key, false);
    } else {
        m_services->hideZAMFrontMenu(key);
    }
    // The edit window becomes our key window only while we have the keyboard: taking it from the
    // program behind would send its next page key to us.
    if (m_services->isApplicationActive())
        m_services->makeEditWindowKeyWindow(true);
    showAlertConfirmAutoClearScreenIfNeed();
}

// ==== Clearing ====================================================================================

void ZAMToolBarWindowController::showAlertConfirmAutoClearScreenIfNeed()
{
    if (m_services->currentPenMode() == 0 || m_services->autoClearScreen() != 1)
        return;
    if (m_services->checkAutoClearScreen() != 0) {
        clearAllObject();
        return;
    }
    alertConfirmAutoClearScreen(false);
}

void ZAMToolBarWindowController::alertConfirmAutoClearScreen(bool fromMouseMode)
{
    const Rect bar = m_window->frame();
    m_services->alertConfirmClearScreen(
        Point(bar.midX(), bar.midY()), [lifetime = std::weak_ptr(m_lifetime), fromMouseMode](int result, int checkBox) {
            if (const auto self = lifetime.lock())
                (*self)->didConfirmAutoClearScreen(result, checkBox, fromMouseMode);
        });
}

void ZAMToolBarWindowController::deleteButton(ZAMActionSender* sender)
{
    if (!m_services->isSubToolBarControl(sender))
        closeZAMSubPanel();
    ZAMVirtualHIDMouseInterface* pen = actingPen(*m_services, sender);
    m_services->closeQuickToolBarControl(pen);
    takeLastOperationUser(pen);
    deleteButtonControls(sender);
}

void ZAMToolBarWindowController::deleteButtonControls(ZAMActionSender* sender)
{
    prepareChangeTools();
    ZAMVirtualHIDMouseInterface* pen = actingPen(*m_services, sender);
    if (pen)
        m_services->setLastOperationUser(pen);
    if (m_services->checkClearScreen() != 0) {
        clearScreen();
        clearCameraWindow();
        showClearAllNotification();
        return;
    }
    // At the pen's position (which has its origin top left); without a pen over the bar.
    const Rect bar = m_window->frame();
    Point center(bar.midX(), bar.midY());
    if (const auto* mouse = dynamic_cast<const ZAMVirtualHIDMouse*>(pen))
        center = CGScreenPointToNSScreenPoint(mouse->penLocation());
    m_services->alertConfirmClearScreen(center, [lifetime = std::weak_ptr(m_lifetime)](int result, int checkBox) {
        if (const auto self = lifetime.lock())
            (*self)->didConfirmClearScreen(result, checkBox);
    });
}

void ZAMToolBarWindowController::didConfirmClearScreen(int result, int checkBoxState)
{
    if (result != kAlertOK)
        return;
    clearScreen();
    clearCameraWindow();
    m_services->saveCheckClearScreen(checkBoxState);
}

void ZAMToolBarWindowController::clearCameraWindow()
{
    if (m_services->isCameraWindowShown())
        m_services->cameraDeleteAll();
}

// ==== Undo and redo ===============================================================================

void ZAMToolBarWindowController::undoButton(ZAMActionSender* sender)
{
    if (!m_services->isSubToolBarControl(sender))
        closeZAMSubPanel();
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    undoButtonControls(sender);
    takeLastOperationUser(pen);
}

void ZAMToolBarWindowController::redoButton(ZAMActionSender* sender)
{
    if (!m_services->isSubToolBarControl(sender))
        closeZAMSubPanel();
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    redoButtonControls(sender);
    takeLastOperationUser(pen);
}

void ZAMToolBarWindowController::undoButtonControls(ZAMActionSender* sender)
{
    prepareChangeTools();
    m_services->undo(m_services->hasCameraWindowFocus());
    updateUndoRedoButton();
    if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender))
        m_services->setLastOperationUser(pen);
}

void ZAMToolBarWindowController::redoButtonControls(ZAMActionSender* sender)
{
    prepareChangeTools();
    m_services->redo(m_services->hasCameraWindowFocus());
    updateUndoRedoButton();
    if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender))
        m_services->setLastOperationUser(pen);
}

// ==== Exit ========================================================================================

void ZAMToolBarWindowController::exitButton(ZAMActionSender* sender)
{
    m_services->allButtonsUp();
    closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAll();
    m_services->terminate(sender);
}

// ==== Capture =====================================================================================

void ZAMToolBarWindowController::captureButton(ZAMActionSender* sender)
{
    // A press in another panel (the tool box) keeps that panel open.
    const bool fromBar = dynamic_cast<ZAMButton*>(sender) == button(kCaptureButton);
    if (fromBar)
        closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAllWithSender(sender);
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    m_services->closeCaptureMenu();
    if (!pen)
        return;
    takeLastOperationUser(pen);
    Rect anchor;
    if (const auto* control = dynamic_cast<const platform::PenAwareNode*>(sender))
        anchor = control->convertRectToScreen(control->bounds());
    // An area capture needs a canvas of at least 300 x 300.
    const std::optional<Rect> canvas = m_services->canvasWindowFrame();
    const bool selectable =
        canvas && canvas->width() >= kSelectAreaMinimumSide && canvas->height() >= kSelectAreaMinimumSide;
    m_services->showCaptureMenu(*this, anchor, pen, !fromBar, fromBar && !isVertical(), selectable);
}

void ZAMToolBarWindowController::fullscreenCapture(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    m_services->closeQuickToolBarControl(nullptr);
    takeLastOperationUser(m_services->virtualHIDMouseWithSender(sender));
    executeFullScreenCapture();
}

void ZAMToolBarWindowController::executeFullScreenCapture()
{
    // A capture that made no picture adds no page; the notice shows either way.
    if (const std::optional<Image> image = screenCaptureWithRect(Rect()))
        insertNewPageWithImage(*image);
    showCaptureNotification();
}

std::optional<Image> ZAMToolBarWindowController::screenCaptureWithRect(const Rect& rect)
{
    if (!m_services->hasCurrentEditWindow())
        return std::nullopt;
    // The edit window's face: annotation (0), full-screen whiteboard (3), whiteboard window (4); a
    // transparent window is no face to capture.
    const bool transparent = m_services->isBackgroundTransparent();
    int kind = 0;
    if (m_services->isEditWindowFullscreen())
        kind = transparent ? 0 : 3;
    else if (transparent)
        return std::nullopt;
    else
        kind = 4;
    const std::optional<Image> capture = m_services->screenCapture(kind);
    std::optional<Image> result;
    if (rect == Rect()) {
        m_services->measureControlUsageCountForSingle(kFuncFullScrnCaptureEvent);
        result = capture;
    } else {
        if (capture)
            result = cropCapture(*capture, rect);
        m_services->measureControlUsageCountForSingle(kFuncPartialCaptureEvent);
    }
    if (!result)
        return std::nullopt;
    Image resized = result->resizeImagePixelsInRetina();
    if (!resized.isValid())
        return std::nullopt;
    return resized;
}

void ZAMToolBarWindowController::insertNewPageWithImage(const Image& image)
{
    // Annotation and mouse mode append after the last page, the whiteboard goes after the shown one.
    const std::int32_t mode = m_services->currentZAMMode();
    const std::uint64_t index =
        mode == 0 || mode == 3 ? m_services->whiteboardPageCount() : m_services->whiteboardCurrentPageIndex() + 1;
    m_services->insertWhiteboardPage(index, image);
    updateCaptureButton();
}

void ZAMToolBarWindowController::selectAreaCapture(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    m_services->closeQuickToolBarControl(nullptr);
    m_services->closeZAMInfoPanel();
    m_services->closeLoupeWindow();
    m_services->closeCameraLoupeWindow();
    m_services->moveEditWindowInsideScreenIfNeeds();
    takeLastOperationUser(m_services->virtualHIDMouseWithSender(sender));
    const std::optional<Rect> canvas = m_services->canvasWindowFrame();
    if (!canvas)
        return;
    m_window->window().orderOut();
    m_services->hideNoCaptureWindows();
    m_services->showSelectAreaWindow(*this, *canvas);
    m_selectAreaCaptureProcessing = true;
}

void ZAMToolBarWindowController::executeSelectAreaCapture(const Rect& rect)
{
    closeZAMSubPanel();
    // The rectangle is in the area window's own coordinates, which cover the target frame: into
    // the canvas window's, then into page units.
    const Rect target = m_services->targetFrame();
    const Rect canvas = m_services->canvasWindowFrame().value_or(target);
    const double scale = m_services->drawScale() > 0 ? m_services->drawScale() : 1.0;
    const Rect page((rect.minX() + target.minX() - canvas.minX()) / scale,
        (rect.minY() + target.minY() - canvas.minY()) / scale, rect.width() / scale, rect.height() / scale);
    const std::optional<Image> image = screenCaptureWithRect(page);
    if (image)
        insertNewPageWithImage(*image);
    endSelectAreaCapture();
    showCaptureNotification();
}

void ZAMToolBarWindowController::cancelSelectAreaCapture()
{
    endSelectAreaCapture();
}

void ZAMToolBarWindowController::endSelectAreaCapture()
{
    const Point origin = m_window->frame().origin;
    orderBarFront();
    if (m_window->frame().origin != origin)
        m_window->setFrameOrigin(origin);
    m_services->showNoCaptureWindows();
    m_selectAreaCaptureProcessing = false;
}

// ==== Actions by selector =========================================================================

bool ZAMToolBarWindowController::performToolBarAction(std::string_view selector, ZAMActionSender* sender)
{
    static const ZAMActionTable<ZAMToolBarWindowController> actions {
        {"fullscreenCapture:", &ZAMToolBarWindowController::fullscreenCapture},
        {"selectAreaCapture:", &ZAMToolBarWindowController::selectAreaCapture},
        {"pageUpButton:", &ZAMToolBarWindowController::pageUpButton},
        {"pageDownButton:", &ZAMToolBarWindowController::pageDownButton},
        {"whiteboardFullscreen:", &ZAMToolBarWindowController::whiteboardFullscreen},
        {"whiteboardModeButton:", &ZAMToolBarWindowController::whiteboardModeButton}};
    return performActionFromTable(actions, *this, selector, sender);
}

bool ZAMToolBarWindowController::performToolBoxAction(std::string_view selector, ZAMActionSender* sender)
{
    static const ZAMActionTable<ZAMToolBoxPanelController> actions {
        {"fileOpenButton:", &ZAMToolBoxPanelController::fileOpenButton},
        {"exportButton:", &ZAMToolBoxPanelController::exportButton},
        {"printButton:", &ZAMToolBoxPanelController::printButton},
        {"screenKeyboardButton:", &ZAMToolBoxPanelController::screenKeyboardButton},
        {"spotlightButton:", &ZAMToolBoxPanelController::spotlightButton},
        {"shadeButton:", &ZAMToolBoxPanelController::shadeButton},
        {"magnifierButton:", &ZAMToolBoxPanelController::magnifierButton},
        {"cameraButton:", &ZAMToolBoxPanelController::cameraButton}};
    auto* toolBox = dynamic_cast<ZAMToolBoxPanelController*>(m_toolBoxPanelController.get());
    return toolBox && performActionFromTable(actions, *toolBox, selector, sender);
}
