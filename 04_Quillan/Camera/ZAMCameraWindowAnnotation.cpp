// The annotation layer over the camera image: a second edit-window controller in its camera form,
// whose borderless canvas window is a child of the camera window (or of its full-screen window) and
// lies exactly over the letterboxed image, with a camera-annotation document of one page of the
// image's aspect. In annotation operation pens draw on it; in pan-tilt operation it lets them
// through to the camera view.

#include "04_Quillan/Camera/ZAMCameraWindow.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Camera/ZAMCameraWindowDocumentLink.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr int kMaxSetupAnnotationRetries = 50;
constexpr double kSetupAnnotationRetryDelay = 0.01;

} // namespace

// ---- Sizes -----------------------------------------------------------------------------------------

Size ZAMCameraWindow::annotationPageSize(Size video, Size target)
{
    // A missing or zero dimension would divide by zero below, so the target is then returned
    // unchanged.
    if (video.width <= 0 || video.height <= 0 || target.width <= 0 || target.height <= 0)
        return target;
    // The tighter side decides. With video 1920x1080 and target 1920x1200, 1200/1080 is greater
    // than 1920/1920, so the width is kept and the page becomes 1920x1080. With video 1024x768 and
    // target 1920x1080 the height is kept and the page becomes 1440x1080.
    if (target.height / video.height > target.width / video.width)
        return Size(target.width, std::floor(video.height / video.width * target.width));
    return Size(std::floor(target.height * video.width / video.height), target.height);
}

// Scales by the smaller of the two ratios so the image fits whole, then centres it. Video of
// 1280x720 in a background of 800x600 gives scale 0.625 and the rect (0, 75, 800, 450). Without
// video dimensions the whole background is the image area.
Rect ZAMCameraWindow::letterboxedImageRect(Size video, Size background)
{
    if (video.width <= 0 || video.height <= 0)
        return Rect(Point(), background);
    const double scale = std::min(background.width / video.width, background.height / video.height);
    const double width = std::round(video.width * scale);
    const double height = std::round(video.height * scale);
    // Rounding can leave the size level with the background or just above it; the origin is then
    // 0, never negative.
    const double x = background.width > width ? std::floor((background.width - width) / 2) : 0.0;
    const double y = background.height > height ? std::floor((background.height - height) / 2) : 0.0;
    return Rect(x, y, width, height);
}

// Gives the active format of the current input device, or fixed fallback dimensions when the
// controller, input, device or a positive format is lacking. Callers thus have an aspect to work
// with even without a camera.
Size ZAMCameraWindow::videoDimensions() const
{
    if (const auto& input = m_controller ? m_controller->videoDeviceInput() : nullptr)
        if (input->device()) {
            const platform::CaptureDeviceFormat format = input->device()->activeFormat();
            if (format.width > 0 && format.height > 0)
                return Size(format.width, format.height);
        }
    return Size(kNoCameraImageWidth, kNoCameraImageHeight);
}

// The image area keeps the camera's aspect inside the background, centred; the message shown
// without a camera takes the same place.
void ZAMCameraWindow::updateScrollViewRect()
{
    const Rect area = letterboxedImageRect(videoDimensions(), m_scrollViewBackgroundView->frame().size);
    m_scrollView->setFrame(area);
    // The area is measured from the bottom edge and the message's geometry from the top, so y is
    // turned over. In a background 601 high, an area from 75 to 525 puts the message 76 below the
    // top.
    m_message->setGeometry(static_cast<int>(area.minX()),
        static_cast<int>(m_scrollViewBackgroundView->frame().height() - area.maxY()), static_cast<int>(area.width()),
        static_cast<int>(area.height()));
    m_scrollView->update();
}

// ---- Opening, set-up, placing, closing ---------------------------------------------------------------

void ZAMCameraWindow::openAnnotationWindowController()
{
    // A closed window has no layer: a camera change while it closes opens none.
    if (m_annotationWindowController || (!isVisible() && !m_fullscreenWindow))
        return;
    m_annotationWindowController = std::make_shared<ZAMEditWindowController>(true);
    // The link serves the document as both its camera window and its alerts. It is made once and
    // kept when a layer closes, so later documents share it.
    if (!m_documentLink)
        m_documentLink = std::make_unique<DocumentLink>(*this);
    m_annotationDocument = std::make_shared<ZAMCameraDocument>();
    m_annotationDocument->setCameraWindow(m_documentLink.get());
    m_annotationDocument->setAlerts(m_documentLink.get());
    m_annotationDocument->setPreferenceManager(m_environment.preferences);
    // The status may have been set while no document existed; the stored value reaches the new one
    // here.
    m_annotationDocument->setCameraDocumentStatus(m_cameraDocumentStatus);
    if (ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController())
        documents->addDocument(m_annotationDocument);
    m_annotationDocument->addWindowController(m_annotationWindowController);

    // Page 0 must exist before it is selected, and setupAnnotationCanvasWindow later sizes that
    // same page.
    if (m_annotationDocument->countPages() == 0)
        m_annotationDocument->insertPageAtIndex(0);
    m_annotationDocument->setPageAtIndex(0);
    m_annotationWindowController->setBackgroundTransparent(true);
    m_annotationDocument->setDocType(ZAMDocumentTypeCameraAnnotation);
    m_annotationWindowController->setFullscreen(true);

    ZAMEditWindow& edit = m_annotationWindowController->editWindow();
    ZAMCanvasWindow& canvas = m_annotationWindowController->canvasWindow();
    // The layer's frames are dictated by the image area, so neither window may be resizable on its
    // own.
    edit.setStyleMask(edit.styleMask() & ~ZAMWindow::kResizableWindowMask);
    canvas.setStyleMask(canvas.styleMask() & ~ZAMWindow::kResizableWindowMask);
    edit.window().orderOut();
    // The canvas leaves the edit window because it is to become a child of the camera or
    // full-screen window. The edit window itself stays off the screen.
    edit.window().removeChildWindow(canvas.window());

    m_setupAnnotationRetryCount = 0;
    // The posted task can outlive this object, so it holds only a weak token and checks it before
    // touching any member.
    std::weak_ptr<bool> alive = m_alive;
    m_environment.mainThread->postAfter(kSetupAnnotationRetryDelay, [this, alive] {
        if (!alive.expired())
            setupAnnotationCanvasWindowIfExists();
    });
}

// Posts itself again while no controller exists, at most fifty times after
// openAnnotationWindowController resets the count. Once the limit is reached it falls through to
// the set-up, which returns on its own when there is still no controller.
void ZAMCameraWindow::setupAnnotationCanvasWindowIfExists()
{
    if (!m_annotationWindowController && m_setupAnnotationRetryCount < kMaxSetupAnnotationRetries) {
        ++m_setupAnnotationRetryCount;
        std::weak_ptr<bool> alive = m_alive;
        m_environment.mainThread->postAfter(kSetupAnnotationRetryDelay, [this, alive] {
            if (!alive.expired())
                setupAnnotationCanvasWindowIfExists();
        });
        return;
    }
    setupAnnotationCanvasWindow();
}

// Sizes the page, fits the canvas to the image area and hangs it on the window now showing the
// camera. It can be run again for an existing layer, since it first undoes the previous
// attachment.
void ZAMCameraWindow::setupAnnotationCanvasWindow()
{
    if (!m_annotationWindowController || !m_annotationDocument)
        return;
    platform::Window& canvas = m_annotationWindowController->canvasWindow().window();
    // The canvas may still belong to the other host, as when full screen begins or ends, so it is
    // detached from whichever parent it has.
    if (platform::Window* parent = canvas.parentWindow())
        parent->removeChildWindow(canvas);
    canvas.orderOut();

    // The page is measured against the whole screen, not the present image area, and only the
    // drawing scale follows the window. A 1920x1080 page in a 960x540 area is drawn at 0.5.
    const Size page = annotationPageSize(videoDimensions(), ZAMScreenManager::sharedManager().frame().size);
    const Size area = m_scrollView->frame().size;
    if (page.width > 0 && page.height > 0)
        m_annotationWindowController->setCameraAnnotationWithDrawScale(
            std::min(area.width / page.width, area.height / page.height));
    // This has to come before updateAnnotationCanvasWindow, which reads the page size back from
    // the document.
    m_annotationDocument->setPageSizePageType(0, page);
    updateAnnotationCanvasWindow();

    platform::Window& host = m_fullscreenWindow ? m_fullscreenWindow->window() : m_window->window();
    // Under a hidden host the canvas stays detached and ordered out; showAnnotationWindow can
    // attach it later. The host becomes key last, after the canvas has been brought forward.
    if (host.isVisible()) {
        host.addChildWindow(canvas);
        canvas.orderFront();
        host.makeKeyAndOrderFront();
    }
}

// The canvas window takes the image area's place on the screen, in full screen as in the window.
void ZAMCameraWindow::updateAnnotationCanvasWindow()
{
    if (!m_annotationWindowController)
        return;
    const Rect onScreen = m_scrollView->convertRectToScreen(m_scrollView->bounds());
    m_annotationWindowController->canvasWindow().setFrame(onScreen);
    // The hidden edit window gets the same frame, so the two windows of the controller agree on
    // where the image lies.
    m_annotationWindowController->editWindow().setFrame(onScreen);
    if (m_annotationDocument)
        m_annotationWindowController->setupCanvasWindowFrame(m_annotationDocument->pageSize());
}

// Takes the layer down without asking about unsaved drawings; canCloseAnnotationDocument is the
// call that asks. The canvas is hidden and detached while the controller still exists, then the
// document is closed, and the controller is released last. With no layer it does nothing.
void ZAMCameraWindow::closeAnnotationWindowController()
{
    if (m_annotationWindowController) {
        m_annotationWindowController->closeLoupeWindow();
        QuillanApplicationClass::setHasCameraWindowFocus(false);
        platform::Window& canvas = m_annotationWindowController->canvasWindow().window();
        canvas.orderOut();
        m_window->window().removeChildWindow(canvas);
        if (m_fullscreenWindow)
            m_fullscreenWindow->window().removeChildWindow(canvas);
        m_annotationWindowController->editWindow().window().orderOut();
    }
    if (m_annotationDocument) {
        m_annotationDocument->close();
        m_annotationDocument.reset();
    }
    // Clearing the pointer is also what lets openAnnotationWindowController build a new layer,
    // because it returns early while one is set.
    m_annotationWindowController.reset();
}

// Attaches the canvas to the window on show, preferring full screen. If it already hangs there
// nothing is reordered, so repeated calls are harmless.
void ZAMCameraWindow::showAnnotationWindow()
{
    if (!isShowWindow() && !isShowFullScreenWindow())
        return;
    platform::Window& host = isShowFullScreenWindow() ? m_fullscreenWindow->window() : m_window->window();
    if (m_annotationWindowController) {
        platform::Window& canvas = m_annotationWindowController->canvasWindow().window();
        if (canvas.parentWindow() != &host) {
            host.addChildWindow(canvas);
            canvas.orderFront();
        }
    }
}

// The pointer is not owning: it is null without a layer and must not be kept past
// closeAnnotationWindowController.
ZAMEditWindowControlling* ZAMCameraWindow::annotationWindowController() const
{
    return m_annotationWindowController.get();
}

Rect ZAMCameraWindow::annotationWindowRect() const
{
    return m_annotationWindowController ? m_annotationWindowController->canvasWindow().frame() : Rect();
}

// ---- Operation state ---------------------------------------------------------------------------------

void ZAMCameraWindow::updateAnnotationMode()
{
    if (m_annotationWindowController) {
        // Controller, canvas window and canvas view must all switch together; if one still took
        // pens in pan-tilt operation, strokes would not get through to the camera view.
        m_annotationWindowController->setIgnoreMouseEvents(!m_isAnnotation);
        m_annotationWindowController->canvasWindow().setIgnoreVirtualMouseEvent(!m_isAnnotation);
        if (GraphicCanvasView* canvas = m_annotationWindowController->graphicCanvasView())
            canvas->setIgnoreVirtualMouseEvent(!m_isAnnotation);
    }
    // The camera view gets the same value as the ignore flags, so either the canvas or the camera
    // view handles pens, not both.
    m_cameraView->setPantiltMode(!m_isAnnotation);
    updateOperationModeButtons();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMCameraViewAnnotationDidChangeNotification, this);
}

// Expects m_isAnnotation to be set already. The toolbar is switched to match only when the current
// mode is 0 or 3; in other modes its choice is left alone, but the layer is updated all the same.
void ZAMCameraWindow::updateAnnotationMouseMode(ZAMActionSender* sender)
{
    QuillanApplicationClass::allButtonsUp();
    const std::int32_t mode = QuillanApplicationClass::currentZAMMode();
    if (mode == 0 || mode == 3)
        if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController()) {
            if (m_isAnnotation)
                toolbar->annotationModeButton(sender);
            else
                toolbar->mouseModeButton(sender);
        }
    updateAnnotationMode();
}

bool ZAMCameraWindow::isPantiltButton(const ZAMActionSender* sender) const
{
    // The sender is recognised by identity, not by a tag or title, and a null sender matches no
    // button.
    return sender && sender == static_cast<const ZAMActionSender*>(&button(kPantiltButton));
}

bool ZAMCameraWindow::isAnnotationButton(const ZAMActionSender* sender) const
{
    return sender && sender == static_cast<const ZAMActionSender*>(&button(kAnnotationButton));
}

void ZAMCameraWindow::closeTextEditWindow()
{
    if (m_annotationWindowController)
        m_annotationWindowController->breakUserOperation(true);
}

void ZAMCameraWindow::titlebarViewWillLeftDown(const platform::Notification& notification)
{
    // The notification can concern another window, so its object is compared with this camera
    // window before the running operation is broken off.
    if (notification.object == &m_window->window() && m_annotationWindowController)
        m_annotationWindowController->breakUserOperation(false);
}

// ---- The document ------------------------------------------------------------------------------------

void ZAMCameraWindow::setCameraDocumentStatus(std::int32_t status)
{
    // The value is stored even without a document, so that openAnnotationWindowController can pass
    // it to the next one.
    m_cameraDocumentStatus = status;
    if (m_annotationDocument)
        m_annotationDocument->setCameraDocumentStatus(status);
}

bool ZAMCameraWindow::isAnnotationDocumentEdited() const
{
    return m_annotationDocument && m_annotationDocument->isDocumentEdited();
}

// With no document the answer is called with true before this method returns. Otherwise the
// document decides and answers through its own callback, so callers must not count on the answer
// having arrived on return.
void ZAMCameraWindow::canCloseAnnotationDocument(std::function<void(bool)> answer)
{
    if (!m_annotationDocument) {
        answer(true);
        return;
    }
    m_annotationDocument->canCloseDocument(
        [answer = std::move(answer)](ZAMDocument&, bool shouldClose) { answer(shouldClose); });
}
