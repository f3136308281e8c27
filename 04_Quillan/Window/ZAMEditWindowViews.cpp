/*
 * Paints the bars, edges and backgrounds of the whiteboard window and lets the user move and
 * resize the window by them. The base view turns each paint event into a drawRect() call that the
 * other views fill in. A pen press on a title bar or an edge stores the starting point and the
 * window's place and starts tracking; drags work out the new frame from these, and the release
 * ends the tracking. Edges also take the system cursor's mouse events, which share the same start
 * and resize steps. Window frames and pen locations are in screen coordinates with y going up,
 * while painting uses Qt's y going down.
 */
#include "04_Quillan/Window/ZAMEditWindowViews.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The pen's press is taken only when it tracks nothing yet.
bool penIsFree(const ZAMVirtualHIDMouse& pen)
{
    return pen.trackingTarget() == nullptr;
}

// Two tests, because the pen may carry the reserved identifier or equal the registered system
// mouse, which can be null.
bool isSystemCursor(const ZAMVirtualHIDMouse& pen)
{
    const ZAMVirtualHIDMouseInterface* systemCursor = QuillanApplicationClass::virtualMouseOfSystemCursor();
    return pen.identifier() == kSystemCursorIdentifier || (systemCursor && pen.isEqualTo(*systemCursor));
}

void bringWindowFront(platform::Window* window)
{
    if (window)
        window->makeKeyAndOrderFront();
}

} // namespace

// The screen is the one holding the window's origin, its bottom left corner. With no screen there
// the largest double comes back, so the callers' "above the top" tests fail and nothing is
// limited.
double visibleTopOfWindowScreen(const platform::Window& window)
{
    const std::optional<platform::ScreenInfo> screen = screenAtPoint(window.frame().origin);
    if (!screen)
        return std::numeric_limits<double>::max();
    return screen->visibleFrame.maxY();
}

// --- ZAMWidgetView -------------------------------------------------------------------------------------------

ZAMWidgetView::ZAMWidgetView(const Rect& frame) : platform::PenAwareNode(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFrame(frame);
}

void ZAMWidgetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Passes only the area to repaint. Views that ignore it and paint their full bounds rely on Qt
    // to clip the painting to that area.
    drawRect(painter, QRectF(event->rect()));
}

// --- ZAMStatusView -------------------------------------------------------------------------------------------

ZAMStatusView::ZAMStatusView(const Rect& frame) : ZAMWidgetView(frame)
{
}

void ZAMStatusView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF all(0, 0, width(), height());
    painter.fillRect(all, platform::Color::toolBarBackgroundColor().toQColor());
    if (m_hasShadow) {
        // The top edge, in the widget's top-down coordinates.
        painter.setPen(QColor(Qt::darkGray));
        // 0.5 is the middle of the first pixel row, so the line lies inside the view instead of on
        // its border.
        painter.drawLine(QPointF(0, 0.5), QPointF(all.width(), 0.5));
    }
}

// --- ZAMBackgroundView ---------------------------------------------------------------------------------------

ZAMBackgroundView::ZAMBackgroundView(const Rect& frame) : ZAMWidgetView(frame)
{
}

void ZAMBackgroundView::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void ZAMBackgroundView::drawRect(QPainter& painter, const QRectF& rect)
{
    // Source mode replaces the pixels. With normal blending a transparent fill would change
    // nothing, and what was painted before would stay visible.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, m_transparent ? QColor(Qt::transparent) : QColor(Qt::gray));
}

// --- BackgrounPaintView --------------------------------------------------------------------------------------

BackgrounPaintView::BackgrounPaintView(const Rect& frame, PageSource currentPage)
    : ZAMWidgetView(frame), m_currentPage(std::move(currentPage))
{
}

void BackgrounPaintView::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void BackgrounPaintView::paintPageBackground(QPainter& painter, ZAMPage* page, const QRectF& target)
{
    // A null page skips this step, and the fill below then gives a plain white sheet.
    if (page)
        page->bgPainter().drawRect(painter, Rect::fromQRectF(target));
    // The whiteboard's paper is white wherever the page's background leaves it clear.
    painter.save();
    // DestinationOver paints beneath what is already there, so the page's background has to come
    // first. Opaque pixels stay as they are, half-clear ones mix with white. save() and restore()
    // give the painter back in its former mode.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(target, Qt::white);
    painter.restore();
}

void BackgrounPaintView::drawRect(QPainter& painter, const QRectF& rect)
{
    // Clears the area and leaves before the page is asked for, so neither background nor white
    // paper covers what lies behind.
    if (m_transparent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, Qt::transparent);
        return;
    }
    // The clip limits the painting to the dirty area, while the target stays the full view. A
    // partial repaint thus lines up with the rest. The page is fetched anew at each paint, so
    // after a page change a repaint is enough.
    painter.setClipRect(rect);
    paintPageBackground(painter, m_currentPage ? m_currentPage() : nullptr, QRectF(0, 0, width(), height()));
}

// --- ZAMTitlebarView -----------------------------------------------------------------------------------------

ZAMTitlebarView::ZAMTitlebarView(const Rect& frame) : ZAMWidgetView(frame)
{
}

void ZAMTitlebarView::drawRect(QPainter& painter, const QRectF&)
{
    const double w = width();
    const double h = height();
    painter.fillRect(QRectF(0, 0, w, h), platform::Color::toolBarBackgroundColor().toQColor());
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Position 0 gets a light line near the top and a dark one at the bottom; any other position
    // gets just a dark line near the top.
    if (m_position == 0) {
        painter.setPen(QColor(Qt::white));
        painter.drawLine(QPointF(0, 1), QPointF(w, 1));
        painter.setPen(QColor(Qt::darkGray));
        painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));
    } else {
        painter.setPen(QColor(Qt::darkGray));
        painter.drawLine(QPointF(0, 1), QPointF(w, 1));
    }
}

bool ZAMTitlebarView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    // Pen locations are screen points, so the bounds are converted before the test. A hidden view
    // is never hit.
    return !isHidden() && convertRectToScreen(bounds()).containsPoint(location);
}

void ZAMTitlebarView::beginMove(Point location)
{
    m_startPoint = location;
    if (const platform::Window* owner = window())
        m_startOrigin = owner->frame().origin;
}

// Moves the window by the pen's way since the last step. With the start at (100, 500) and the
// origin at (80, 200), a pen at (130, 520) gives the origin (110, 220).
void ZAMTitlebarView::moveTo(Point location)
{
    platform::Window* owner = window();
    if (!owner)
        return;
    const Point origin(
        m_startOrigin.x + (location.x - m_startPoint.x), m_startOrigin.y + (location.y - m_startPoint.y));
    m_startPoint = location;
    // Keeps the origin before the limit below is applied, so the pen does not slip along the bar.
    // With top 1000, height 600 and y 390, a move up by 30 stores 420 but places 400; going down
    // 15 gives 405, still placed at 400, and the window follows again below that.
    m_startOrigin = origin;
    Point placed = origin;
    // Uses the screen the window is on before this step; only the top is limited, so the window
    // may leave the screen on the other sides.
    const double top = visibleTopOfWindowScreen(*owner);
    const double height = owner->frame().height();
    if (placed.y + height > top)
        placed.y = top - height;
    owner->setFrameOrigin(placed);
}

void ZAMTitlebarView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (!penIsFree(pen))
        return;
    bringWindowFront(window());
    beginMove(location);
    // While this view is the tracking target, penIsFree() fails for it, so a further press cannot
    // restart the move.
    pen.startTracking(this);
}

void ZAMTitlebarView::penLeftDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t)
{
    moveTo(location);
}

void ZAMTitlebarView::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // A release from a pen that tracks something else must not end that other tracking.
    if (pen.trackingTarget() == this)
        pen.endTracking();
}

// --- ZAMResizeView -------------------------------------------------------------------------------------------

ZAMResizeView::ZAMResizeView(const Rect& frame, std::uint64_t type) : ZAMWidgetView(frame), m_type(type)
{
    // The cursor shows the direction of the drag. Other type values keep the default cursor, and
    // resizedFrame() leaves the window's frame unchanged for them.
    switch (type) {
    case Top:
    case Bottom: setCursor(Qt::SizeVerCursor); break;
    case Left:
    case Right: setCursor(Qt::SizeHorCursor); break;
    case BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    default: break;
    }
}

void ZAMResizeView::drawRect(QPainter& painter, const QRectF& rect)
{
    // With compositing the edge stays see-through. Without it the translucent background cannot
    // show what lies behind, so the edge is filled with the bar colour.
    if (!platform::WindowSystem::shared().isCompositing())
        painter.fillRect(rect, platform::Color::toolBarBackgroundColor().toQColor());
}

Size ZAMResizeView::fitinWindowSizeRange(Size size) const
{
    // The minimum is applied first and the maximum last, so the maximum wins if the two conflict.
    // With limits 200 and 800, a width of 150 becomes 200 and 900 becomes 800.
    return Size(std::min(m_maxSize.width, std::max(m_minSize.width, size.width)),
        std::min(m_maxSize.height, std::max(m_minSize.height, size.height)));
}

bool ZAMResizeView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return !isHidden() && convertRectToScreen(bounds()).containsPoint(location);
}

void ZAMResizeView::beginResize(Point location)
{
    m_startPoint = location;
    if (const platform::Window* owner = window())
        m_startFrame = owner->frame();
}

// Works from the frame at the press, not the current one, so limits met on the way leave no error
// behind: when the pen returns to its start, the window has its old frame again.
Rect ZAMResizeView::resizedFrame(Point location) const
{
    const double x0 = m_startFrame.minX();
    const double y0 = m_startFrame.minY();
    const double w0 = m_startFrame.width();
    const double h0 = m_startFrame.height();
    const double dx = location.x - m_startPoint.x;
    const double dy = location.y - m_startPoint.y;
    // Only the dragged sides move: the size limits bound the dragged dimensions, so a window outside
    // its limits in the other dimension keeps it as it is.
    const auto width = [&](double w) { return fitinWindowSizeRange(Size(w, h0)).width; };
    const auto height = [&](double h) { return fitinWindowSizeRange(Size(w0, h)).height; };
    switch (m_type) {
    case Top: {
        double h = h0 + dy;
        // The screen's top is applied before the size limits, so the minimum height wins. With y0
        // 100 and top 1000 the height is cut to 900, but a minimum of 950 still gives 950.
        if (const platform::Window* owner = window()) {
            const double top = visibleTopOfWindowScreen(*owner);
            if (y0 + h > top)
                h = top - y0;
        }
        return Rect(x0, y0, w0, height(h));
    }
    case Bottom: {
        // The height is limited first and the origin derived from it, which holds the top edge
        // still. With y0 100, h0 400 and dy -50, the height is 450 and y is 50; the top stays at
        // 500. Left does the same to hold the right edge.
        const double h = height(h0 - dy);
        return Rect(x0, y0 + h0 - h, w0, h);
    }
    case Left: {
        const double w = width(w0 - dx);
        return Rect(x0 + w0 - w, y0, w, h0);
    }
    case Right: return Rect(x0, y0, width(w0 + dx), h0);
    case BottomRight: {
        // Both dimensions are dragged here, so both are limited; the top left corner stays in
        // place.
        const Size size = fitinWindowSizeRange(Size(w0 + dx, h0 - dy));
        return Rect(x0, y0 + h0 - size.height, size.width, size.height);
    }
    default: return m_startFrame;
    }
}

void ZAMResizeView::resizeTo(Point location)
{
    platform::Window* owner = window();
    if (!owner)
        return;
    // A window of the kit lays its views out again for the new size.
    if (ZAMWindow* kitWindow = ZAMWindow::fromWindow(owner))
        kitWindow->setFrame(resizedFrame(location));
    else
        owner->setFrame(resizedFrame(location));
}

void ZAMResizeView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // The system cursor's presses arrive as the widget's own mouse events.
    if (!penIsFree(pen) || isSystemCursor(pen))
        return;
    bringWindowFront(window());
    beginResize(location);
    pen.startTracking(this);
    // Posted once tracking has begun. The matching notification in penLeftUp() goes out only if
    // this view still is the pen's target, so a press that was refused here brings no stray
    // release.
    platform::NotificationCenter::defaultCenter().postNotificationName(kWillPenLeftDownNotification, this);
}

void ZAMResizeView::penLeftDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t)
{
    resizeTo(location);
}

void ZAMResizeView::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (pen.trackingTarget() != this)
        return;
    pen.endTracking();
    platform::NotificationCenter::defaultCenter().postNotificationName(kDidPenLeftUpNotification, this);
}

void ZAMResizeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    bringWindowFront(window());
    beginResize(screenLocationOfMouseEvent(*this, *event));
    // The press is kept twice: as a screen point for beginResize() and as Qt's global position,
    // against which later moves are measured.
    m_systemPressGlobal = event->globalPosition();
    m_systemMouseResizing = true;
}

void ZAMResizeView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a left press, such as a drag with another button, must not resize from an old
    // start frame.
    if (!m_systemMouseResizing)
        return;
    // The pointer's way since the press, in the root window's coordinates: the view's position in them
    // moves with the window it resizes, and the X server may have it at the last frame or the one before.
    const QPointF moved = event->globalPosition() - m_systemPressGlobal;
    // Qt's y goes down and the screen's goes up, hence the minus. A pointer 40 lower gives a
    // location 40 below the start, so dy is -40 and a bottom edge adds 40 to the height.
    resizeTo(Point(m_startPoint.x + moved.x(), m_startPoint.y - moved.y()));
}

void ZAMResizeView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button during the drag does not end the resize.
    if (event->button() == Qt::LeftButton)
        m_systemMouseResizing = false;
}
