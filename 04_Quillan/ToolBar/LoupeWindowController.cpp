/*
 * Builds the loupe window, brings pictures in and sends pen events out. A timer tick or a canvas's
 * end-of-drawing notification leads to refreshPicture, which asks the capture for the target's
 * area, stores the result in m_picture and requests a repaint only if it differs; drawRect then
 * scales that stored picture. Pen events are mapped from the view to the framed area and handed to
 * the same target canvas. The constructor's order matters: the view needs its target, and the
 * capture must be prepared before the window shows.
 */
#include "04_Quillan/ToolBar/LoupeWindowController.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include <QPainter>

#include <algorithm>

using platform::Point;
using platform::Rect;

// ---- LoupeWindow ------------------------------------------------------------------------------------

LoupeWindow::LoupeWindow(const Rect& contentRect, int level)
    : ZAMWindow(contentRect, kTitledWindowMask | kClosableWindowMask, level, {kClassName}, true)
{
}

// ---- LoupeView --------------------------------------------------------------------------------------

LoupeView::LoupeView(const Rect& frame, std::shared_ptr<WindowBelowCapture> capture,
    std::shared_ptr<ZAMPresentationToolServices> services)
    : ZAMWidgetView(frame), m_capture(std::move(capture)), m_services(std::move(services))
{
    setMouseTracking(true);
}

void LoupeView::setNeedsDisplay()
{
    ++m_needsDisplayCount;
    update();
}

// Scales the point from the view to the area, then moves it to the area's place on the screen. The
// area counts y from the top while pen points count it from the bottom, so the area's lower edge
// lies at screenHeight - minY - height. With a screen 1080 high, an area at (100, 200) of 400 x
// 300 and a view of 800 x 600, the view's centre (400, 300) gives x = 200 + 100 = 300 and y = 150
// + 580 = 730.
Point LoupeView::mapPoint(Point point) const
{
    if (!m_target)
        return point;
    const double screenHeight = m_services->targetFrame().height();
    const Rect area = m_target->getCaptureArea();
    const Rect bounds = this->bounds();
    if (bounds.isEmpty())
        return point;
    const Point q = convertPointFromScreen(point);
    return Point(q.x * area.width() / bounds.width() + area.minX(),
        q.y * area.height() / bounds.height() + (screenHeight - area.minY() - area.height()));
}

void LoupeView::refreshPicture()
{
    if (m_picturing)
        return;
    // Stays empty without a target, a window or an area; such a pass also clears an older picture,
    // so no stale one remains.
    std::optional<QImage> picture;
    const platform::Window* window = PenAwareNode::window();
    const Rect area = m_target ? m_target->getCaptureArea() : Rect();
    if (m_capture && window && !area.isEmpty()) {
        m_picturing = true;
        if (const std::optional<platform::Image> captured = m_capture->captureBelow(*window, area))
            picture = captured->bitmap();
        m_picturing = false;
    }
    // QImage's equality compares content, so an unchanged area costs a capture but no repaint.
    if (picture == m_picture)
        return;
    m_picture = std::move(picture);
    setNeedsDisplay();
}

void LoupeView::resizeEvent(QResizeEvent* event)
{
    ZAMWidgetView::resizeEvent(event);
    // The picture is the same and only its scale changes, so this repaint is not added to
    // m_needsDisplayCount.
    update();
}

void LoupeView::drawRect(QPainter& painter, const QRectF&)
{
    // The whole picture each time: scaled into a dirty part it would be squeezed.
    drawPicture(painter, QRectF(0, 0, width(), height()));
}

void LoupeView::drawPicture(QPainter& painter, const QRectF& rect)
{
    if (!m_picture)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, *m_picture, QRectF(m_picture->rect()));
    painter.restore();
}

bool LoupeView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return !isHiddenOrHasHiddenAncestor() && convertRectToScreen(bounds()).containsPoint(location);
}

void LoupeView::relay(Relay kind, ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    if (!m_target || pen.penClass().empty())
        return;
    const Point mapped = mapPoint(location);
    const std::uint64_t relayed = modifier | ZAMPenModifierFromLoupe;
    switch (kind) {
    case Relay::Down: m_target->penLeftDown(pen, mapped, relayed); break;
    case Relay::Drag: m_target->penLeftDrag(pen, mapped, relayed); break;
    case Relay::Up: m_target->penLeftUp(pen, mapped, relayed); break;
    }
}

void LoupeView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    // The pen stays with the loupe until it is lifted.
    pen.startTracking(this);
    relay(Relay::Down, pen, location, modifier);
}

void LoupeView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    relay(Relay::Drag, pen, location, modifier);
}

void LoupeView::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    relay(Relay::Up, pen, location, modifier);
    // The canvas may have added a level of its own that its release did not end (the pen tracks the
    // loupe, not the canvas): the release ends them all, so the pen is never left held.
    do
        pen.endTracking();
    while (pen.trackingTarget() == this);
}

bool LoupeView::changeToArrow(ZAMVirtualHIDMouse&)
{
    return m_target && m_target->isCameraAnnotation() && m_target->ignoreVirtualMouseEvent();
}

void LoupeView::showSystemPenCursor(bool show)
{
    if (m_services->penMode() != 0 || !m_target || !m_target->isCameraAnnotation())
        return;
    if (auto* cursor = dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseOfSystemCursor()))
        show ? cursor->cursorUnhide() : cursor->cursorHide();
}

void LoupeView::enterEvent(QEnterEvent* event)
{
    ZAMWidgetView::enterEvent(event);
    showSystemPenCursor(true);
}

void LoupeView::leaveEvent(QEvent* event)
{
    ZAMWidgetView::leaveEvent(event);
    showSystemPenCursor(false);
}

// ---- LoupeWindowController --------------------------------------------------------------------------

LoupeWindowController::LoupeWindowController(GraphicCanvasView& view, ZAMEditWindowController* delegate, bool refresh,
    std::shared_ptr<WindowBelowCapture> capture, std::shared_ptr<ZAMPresentationToolServices> services)
    : m_target(&view), m_services(services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>())
{
    if (!capture)
        capture = std::make_shared<DesktopWindowBelowCapture>(m_services->targetFrame().height());
    // The window file "LoupeWindow": a titled window holding the loupe view.
    m_window = std::make_unique<LoupeWindow>(Rect(0, 0, 100, 100), kWindowLevel);
    m_loupeView = std::make_unique<LoupeView>(Rect(Point(), m_window->contentView().frame().size), capture, m_services);
    m_window->contentView().addSubview(*m_loupeView);
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setRole(platform::WindowRole::Panel);
    window.setTitle(ZAMAlert::localized("STR_TOOLTIP_MAGNIFIER"));
    window.setJoinsAllSpaces(true);
    m_window->setCloseDelegate(this);

    m_window->setConstrainingToScreenSuspended(true);
    m_window->setFrame(loupeWindowBounds());
    // The view was made for the 100 x 100 start window, so it is given the new content size here,
    // before the first picture is taken.
    m_loupeView->setFrame(Rect(Point(), m_window->contentView().frame().size));
    m_loupeView->setMagnifierTarget(m_target);
    // What lies below is pictured before the loupe covers it.
    capture->prepare(m_target->getCaptureArea());
    window.makeKeyAndOrderFront();
    m_loupeView->refreshPicture();
    if (refresh)
        m_refreshTimer =
            platform::TimerScheduler::main().scheduledTimer(kRefreshInterval, true, [this] { screenRefresh(); });
    m_delegate = delegate;
    m_drawObservation = platform::NotificationCenter::defaultCenter().addObserver(
        GraphicCanvasViewDidEndDrawingNotification, [this](const platform::Notification&) { canvasDidDraw(); });
    m_window->setZAMTitlebar();
}

void LoupeWindowController::installAsEditWindowLoupe()
{
    ZAMEditWindowServices::setLoupeMaker([](GraphicCanvasView& canvas) -> std::unique_ptr<ZAMLoupeWindowControlling> {
        auto* delegate = dynamic_cast<ZAMEditWindowController*>(canvas.mainWindowController());
        auto loupe = std::make_unique<LoupeWindowController>(canvas, delegate, true);
        // The loupe is already on screen at level 33 here, and meetCameraWindow may raise it. The
        // cast gives null when there is no camera controller of that kind, and the call then does
        // nothing.
        loupe->meetCameraWindow(
            dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController()));
        return loupe;
    });
}

void LoupeWindowController::meetCameraWindow(ZAMCameraShellControlling* camera)
{
    if (!camera)
        return;
    if (camera->cameraMode() == 2)
        window()->setLevel(kBackgroundSelectionLevel);
    if (camera->isShowWindow() || camera->isShowFullScreenWindow())
        camera->endMagnifier();
}

LoupeWindowController::~LoupeWindowController()
{
    stopRefreshing();
    // Members are destroyed in reverse order of declaration, which would take m_window before
    // m_loupeView; the reset removes the view while the window whose content holds it still
    // exists.
    m_loupeView.reset();
}

// Takes the smaller of the two scales, so neither side of the content exceeds 85 % of the screen
// area. For a screen area of 1920 x 1080 and a framed area of 400 x 300 the scales are 4.08 and
// 3.06, so the content becomes 1224 x 918 at an offset of (348, 81). The title strip is added
// after that, so the whole frame can be higher than that share.
Rect LoupeWindowController::loupeWindowBounds() const
{
    const Rect screen = m_target->getCaptureAreaScreen();
    const Rect area = m_target->getCaptureArea();
    // An empty area keeps both at 0, which avoids a division by zero and leaves just the title
    // strip at the centre of the screen area.
    double width = 0;
    double height = 0;
    if (!area.isEmpty()) {
        const double scale =
            std::min(kMagnification * screen.width() / area.width(), kMagnification * screen.height() / area.height());
        width = scale * area.width();
        height = scale * area.height();
    }
    const Rect content(
        screen.minX() + (screen.width() - width) / 2, screen.minY() + (screen.height() - height) / 2, width, height);
    // The window's frame: the title strip above the content.
    return Rect(content.origin, platform::Size(content.width(), content.height() + ZAMWindow::kTitleStripHeight));
}

void LoupeWindowController::screenRefresh()
{
    // A false flag skips the work but leaves the timer running, so setting it again resumes with
    // the next tick.
    if (m_screenRefresh)
        m_loupeView->refreshPicture();
}

// Picturing paints the canvases below, which can post this same notification; without the
// isPicturing test each picture could ask for the next one without end. The sender is not looked
// at, so a canvas other than the target also leads to a refresh.
void LoupeWindowController::canvasDidDraw()
{
    // The canvas tells from inside its paint: picturing it there would paint it within its own paint.
    if (m_loupeView->isPicturing() || (m_drawnRefresh && m_drawnRefresh->isValid()))
        return;
    m_drawnRefresh = platform::TimerScheduler::main().scheduledTimer(
        platform::TimerScheduler::Duration::zero(), false, [this] { m_loupeView->refreshPicture(); });
}

// Runs from close, windowShouldClose and the destructor, so it can run more than once for one
// loupe; by the second time the token is 0 and the timers are gone.
void LoupeWindowController::stopRefreshing()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_drawObservation);
    m_drawObservation = 0;
    m_refreshTimer.reset();
    m_drawnRefresh.reset();
}

void LoupeWindowController::close()
{
    stopRefreshing();
    m_window->window().close();
}

bool LoupeWindowController::windowShouldClose(ZAMWindow&)
{
    stopRefreshing();
    return true;
}
