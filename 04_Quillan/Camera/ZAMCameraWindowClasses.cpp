#include "04_Quillan/Camera/ZAMCameraWindowClasses.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/graphics/Color.h"

#include <QPainter>

using platform::Point;
using platform::Rect;

namespace {

constexpr std::uint64_t kStandardBits = ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask |
    ZAMWindow::kMiniaturizableWindowMask | ZAMWindow::kResizableWindowMask;

double singlePrecision(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

} // namespace

platform::Image roundedPanelPicture(platform::Size size, const QColor& fill, const QColor& frame, double radius)
{
    QImage image(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width - 1, size.height - 1), radius, radius);
    return platform::Image(image);
}

// ---- Resizable window ------------------------------------------------------------------------------

ZAMResizableWindow::ZAMResizableWindow(const Rect& contentRect, std::uint64_t styleMask, int level)
    : ZAMWindow(contentRect, styleMask, level, {kClassName}, true)
{
}

void ZAMResizableWindow::setFrame(const Rect& frame)
{
    ZAMWindow::setFrame(frame);
    if (m_frameDidChange)
        m_frameDidChange();
}

bool ZAMResizableWindow::isSystemCursor(const ZAMVirtualHIDMouse& pen) const
{
    const ZAMVirtualHIDMouseInterface* cursor = QuillanApplicationClass::virtualMouseOfSystemCursor();
    return cursor ? cursor->identifierValue() == pen.identifierValue() : pen.identifier() == kSystemCursorIdentifier;
}

// Takes the pen in the frame grown by 4 points, whether or not the window ignores pens.
bool ZAMResizableWindow::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return frame().insetBy(-kHitMargin, -kHitMargin).containsPoint(location);
}

void ZAMResizableWindow::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (isSystemCursor(pen) || pen.trackingTarget())
        return;
    if (!m_draggingUser.get()) {
        window().orderFront();
        m_draggingUser = ZAMWeakPen(&pen);
        m_originalPoint = location;
        m_originalFrame = frame();
        setDirection();
    }
    pen.startTracking(this);
}

void ZAMResizableWindow::setDirection()
{
    const Point p = m_originalPoint;
    const Rect f = m_originalFrame;
    m_direction = kNone;
    const Rect inner(f.minX() + m_l, f.minY() + m_b, f.width() - (m_l + m_r), f.height() - (m_b + m_t));
    if (inner.containsPoint(p)) {
        m_direction = kInside;
        return;
    }
    if (f.minX() <= p.x && p.x <= f.minX() + m_l)
        m_direction = kLeft;
    if (f.maxX() - m_r <= p.x && p.x <= f.maxX())
        m_direction = kRight;
    if (f.minY() <= p.y && p.y <= f.minY() + m_b)
        m_direction = m_direction == kRight ? kRightBottom : m_direction == kLeft ? kLeftBottom : kBottom;
    if (f.maxY() - m_t <= p.y && p.y <= f.maxY())
        m_direction = m_direction == kRight ? kRightTop : m_direction == kLeft ? kLeftTop : kTop;
}

void ZAMResizableWindow::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (isSystemCursor(pen) || !m_draggingUser.holds(pen))
        return;
    moveOrResizeWithPoint(location);
}

void ZAMResizableWindow::moveOrResizeWithPoint(Point q)
{
    if (m_direction == kInside)
        return;
    const Rect target = m_targetFrame ? m_targetFrame() : ZAMScreenManager::sharedManager().frame();
    const double maxWidth = singlePrecision(target.width());
    const double maxHeight = singlePrecision(target.height());
    double dx = singlePrecision(q.x - m_originalPoint.x);
    double dy = singlePrecision(q.y - m_originalPoint.y);
    Rect n = m_originalFrame;
    const auto is = [this](std::initializer_list<std::int32_t> codes) {
        return std::find(codes.begin(), codes.end(), m_direction) != codes.end();
    };
    if (is({kRightBottom, kRightTop, kRight}))
        n.size.width += dx;
    if (is({kLeftBottom, kLeftTop, kLeft})) {
        if (n.width() - dx < m_minWidth)
            dx = n.width() - m_minWidth;
        else if (n.width() - dx > maxWidth)
            dx = n.width() - maxWidth;
        n.size.width -= dx;
        n.origin.x += dx;
    }
    if (is({kRightBottom, kLeftBottom, kBottom})) {
        if (n.height() - dy < m_minHeight)
            dy = n.height() - m_minHeight;
        else if (n.height() - dy > maxHeight)
            dy = n.height() - maxHeight;
        n.size.height -= dy;
        n.origin.y += dy;
    }
    if (is({kRightTop, kLeftTop, kTop}))
        n.size.height += dy;
    n.size.width = std::min(std::max(n.width(), static_cast<double>(m_minWidth)), maxWidth);
    n.size.height = std::min(std::max(n.height(), static_cast<double>(m_minHeight)), maxHeight);
    if (!(n.size == frame().size)) {
        // The resize delegate may answer another size; the edges the pen does not hold stay.
        const platform::Size answered = windowWillResizeToSize(n.size);
        if (is({kLeftBottom, kLeftTop, kLeft}))
            n.origin.x = n.maxX() - answered.width;
        if (is({kRightBottom, kLeftBottom, kBottom}))
            n.origin.y = n.maxY() - answered.height;
        n.size = answered;
    }
    if (!(n == frame()))
        setFrame(n);
}

void ZAMResizableWindow::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (isSystemCursor(pen))
        return;
    if (pen.trackingTarget() == this)
        pen.endTracking();
    if (m_draggingUser.holds(pen))
        m_draggingUser.reset();
}

// ---- Full-screen window ----------------------------------------------------------------------------

ZAMCameraFullScreenWindow::ZAMCameraFullScreenWindow(const Rect& contentRect, std::uint64_t, int level)
    : ZAMWindow(contentRect, 0, level, {kClassName}, true)
{
}

ZAMCameraFullScreenWindow::ZAMCameraFullScreenWindow(
    const Rect& contentRect, std::uint64_t styleMask, OnScreen, int level)
    : ZAMWindow(contentRect, styleMask & ~kStandardBits, level, {kClassName}, true)
{
}

// ---- Content view ----------------------------------------------------------------------------------

ZAMCameraWindowContentView::ZAMCameraWindowContentView(QWidget* parent) : QWidget(parent), platform::PenAwareNode(this)
{
}

void ZAMCameraWindowContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), platform::Color::cameraBackgroundColor().toQColor());
    if (!m_scrollBackground)
        return;
    const Rect area = m_scrollBackground->frame().insetBy(-2, -2);
    const bool focus = m_hasFocus && m_hasFocus();
    const QColor colour = focus ? QColor::fromRgbF(50.0f / 255.0f, 175.0f / 255.0f, 1.0f)
                                : QColor::fromRgbF(127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f);
    painter.setPen(QPen(colour, 4));
    painter.setBrush(Qt::NoBrush);
    // The background's frame is in this view's unflipped coordinates.
    painter.drawRect(QRectF(area.minX(), height() - area.maxY(), area.width(), area.height()));
}
