/*
 * Supplies the windows and the view that the camera window is built from: a window that pens can
 * drag by its edges, a full-screen window that Escape can end, and a content view that paints the
 * background with a focus frame. A drag starts in penLeftDown, which stores the pen, the point and
 * the frame; each later move is worked out from these until penLeftUp lets the pen go. The owner
 * plugs in through optional function members, which are tested before use.
 */
#include "04_Quillan/Camera/ZAMCameraWindowClasses.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Color.h"

#include <QPainter>

using platform::Point;
using platform::Rect;
using platform::singlePrecision;

namespace {

// These style bits are stripped from a full-screen window's mask, so it has no title bar, buttons
// or resizable edges.
constexpr std::uint64_t kStandardBits = ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask |
    ZAMWindow::kMiniaturizableWindowMask | ZAMWindow::kResizableWindowMask;

} // namespace

platform::Image roundedPanelPicture(platform::Size size, const QColor& fill, const QColor& frame, double radius)
{
    QImage image(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(fill);
    // The half-point inset centres the 1-wide outline on whole pixels. For a width of 100 the path
    // runs from 0.5 to 99.5, so the stroke fills the first and last columns and is not cut off.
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
    // The hook runs after the base class has taken the frame, so it can read the new position.
    if (m_frameDidChange)
        m_frameDidChange();
}

// When a virtual mouse stands for the system cursor, the pen is compared with it; otherwise the
// fixed identifier decides. The pen handlers below use this to leave the system cursor out.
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
    // The first pen owns the drag and fixes its starting point and frame. A second pen is still
    // tracked, but penLeftDrag ignores it because it is not the holder.
    if (!m_draggingUser.get()) {
        window().orderFront();
        m_draggingUser = ZAMWeakPen(&pen);
        m_originalPoint = location;
        m_originalFrame = frame();
        // The grip is found from the stored point and frame, so both must be set before this call.
        setDirection();
    }
    pen.startTracking(this);
}

void ZAMResizableWindow::setDirection()
{
    m_direction = ZAMWindowGrip::directionAtPoint(
        m_originalFrame, m_originalPoint, {m_l, m_r, m_t, m_b}, ZAMWindowGrip::Overlap::kLaterBandWins);
}

void ZAMResizableWindow::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (isSystemCursor(pen) || !m_draggingUser.holds(pen))
        return;
    moveOrResizeWithPoint(location);
}

// Works from the frame at pen-down, not from the last one, so rounding and size limits do not add
// up over a long drag.
void ZAMResizableWindow::moveOrResizeWithPoint(Point q)
{
    if (m_direction == kInside)
        return;
    const Rect target = m_targetFrame ? m_targetFrame() : ZAMScreenManager::sharedManager().frame();
    const double maxWidth = singlePrecision(target.width());
    const double maxHeight = singlePrecision(target.height());
    const double dx = singlePrecision(q.x - m_originalPoint.x);
    const double dy = singlePrecision(q.y - m_originalPoint.y);
    const auto direction = static_cast<ZAMWindowGrip::Direction>(m_direction);
    Rect n = ZAMWindowGrip::resizedFrame(m_originalFrame, direction, dx, dy, platform::Size(m_minWidth, m_minHeight),
        platform::Size(maxWidth, maxHeight));
    if (!(n.size == frame().size)) {
        // The resize delegate may answer another size; the edges the pen does not hold stay.
        const platform::Size answered = windowWillResizeToSize(n.size);
        // When the left edge is held, the right edge must stay. If n spans 100 to 500 and the
        // answered width is 380, the origin moves to 120 and the right edge remains at 500.
        if (ZAMWindowGrip::holdsLeft(direction))
            n.origin.x = n.maxX() - answered.width;
        if (ZAMWindowGrip::holdsBottom(direction))
            n.origin.y = n.maxY() - answered.height;
        n.size = answered;
    }
    // An unchanged frame is not set again, which also spares the frame hook a needless call.
    if (!(n == frame()))
        setFrame(n);
}

void ZAMResizableWindow::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (isSystemCursor(pen))
        return;
    if (pen.trackingTarget() == this)
        pen.endTracking();
    // Only the holder's release ends the drag; another pen lifting merely stops its own tracking.
    if (m_draggingUser.holds(pen))
        m_draggingUser.reset();
}

// ---- Full-screen window ----------------------------------------------------------------------------

ZAMCameraFullScreenWindow::ZAMCameraFullScreenWindow(const Rect& contentRect, std::uint64_t, int level)
    : ZAMWindow(contentRect, 0, level, {kClassName}, true)
{
    window().setFullScreen(true);
}

// Unlike the constructor above, which passes an empty mask, this one keeps the bits of the given
// mask outside the standard ones.
ZAMCameraFullScreenWindow::ZAMCameraFullScreenWindow(
    const Rect& contentRect, std::uint64_t styleMask, OnScreen, int level)
    : ZAMWindow(contentRect, styleMask & ~kStandardBits, level, {kClassName}, true)
{
    window().setFullScreen(true);
}

bool ZAMCameraFullScreenWindow::keyDown(const platform::Event& event)
{
    // Escape in the system's key-code vocabulary.
    constexpr std::uint16_t kEscapeKeyCode = 53;
    // Without an escape action the key goes to the base class like any other.
    if (event.type == platform::EventType::KeyDown && event.keyCode == kEscapeKeyCode && m_escapeAction) {
        // The action ends this window: it runs once the key's handling is over.
        platform::TimerScheduler::main().performOnNextTurn(m_escapeAction);
        return false;
    }
    return ZAMWindow::keyDown(event);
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
    // Growing the frame by 2 and stroking it 4 wide puts the whole border outside the scroll
    // background, from its edge to 4 points out.
    const Rect area = m_scrollBackground->frame().insetBy(-2, -2);
    // An unset focus hook counts as no focus and gives the grey border.
    const bool focus = m_hasFocus && m_hasFocus();
    const QColor colour = focus ? QColor::fromRgbF(50.0f / 255.0f, 175.0f / 255.0f, 1.0f)
                                : QColor::fromRgbF(127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f);
    painter.setPen(QPen(colour, 4));
    painter.setBrush(Qt::NoBrush);
    // The background's frame is in this view's unflipped coordinates.
    painter.drawRect(QRectF(area.minX(), height() - area.maxY(), area.width(), area.height()));
}
