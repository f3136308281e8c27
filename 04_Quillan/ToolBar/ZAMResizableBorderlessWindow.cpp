/*
 * Turns presses by pens or the system mouse into window moves and resizes. A press stores its
 * point and the frame of that moment and picks the drag kind from them; each later drag step works
 * from this stored pair and not from the previous step, so limits and rounding don't add up. Mouse
 * and pens end in the same move-or-resize step and share that pair and the dragging flag, but each
 * has its own check of who may steer. The release records the latest frame.
 */
#include "04_Quillan/ToolBar/ZAMResizableBorderlessWindow.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include <algorithm>

using platform::Point;
using platform::Rect;
using platform::singlePrecision;

namespace {

// Keeps the span's centre (mode 1) or the whole span (mode 0) inside [low, low + length].
double limitedOrigin(double origin, double span, double low, double length, std::int32_t mode)
{
    if (mode == ZAMResizableBorderlessWindow::kKeepCentreInside) {
        // Only the centre counts here: with low 0, length 100 and span 40, an origin of 80 puts
        // the centre at 100 and stays, while 90 is pulled back to 80.
        if (origin + span / 2 > low + length)
            origin = low + length - span / 2;
        if (origin + span / 2 < low)
            origin = low - span / 2;
    } else if (mode == ZAMResizableBorderlessWindow::kKeepWindowInside) {
        if (origin + span > low + length)
            origin = low + length - span;
        // The lower limit comes last, so it wins when the span is longer than the range: a span of
        // 120 in 0 to 100 gets -20 above and ends at 0.
        origin = std::max(origin, low);
    }
    // An unknown mode leaves the origin unlimited.
    return origin;
}

} // namespace

// Null services are replaced by a default object, so the methods use the pointer unchecked.
ZAMResizableBorderlessWindow::ZAMResizableBorderlessWindow(const Rect& contentRect, std::uint64_t styleMask, int level,
    std::shared_ptr<ZAMPresentationToolServices> services, bool clear)
    : ZAMBorderlessWindow(contentRect, styleMask, level, {kClassName}, clear),
      m_services(services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>())
{
}

void ZAMResizableBorderlessWindow::setFrameAndNotify(const Rect& frame)
{
    setFrame(frame);
    // The handler runs after the new frame is set. Plain moves bypass this method and don't call
    // it.
    if (m_frameDidChange)
        m_frameDidChange();
}

// --- System mouse ------------------------------------------------------------------------------------

bool ZAMResizableBorderlessWindow::ignoresSystemMouse() const
{
    return m_services->penMode() != 0 && m_services->isApplicationActive();
}

void ZAMResizableBorderlessWindow::mouseDown(Point location)
{
    m_services->closeZAMSubPanel();
    // Cleared before the check, so the drags and the release after an ignored press do nothing.
    m_mouseDragging = false;
    if (ignoresSystemMouse())
        return;
    m_isDragging = true;
    m_mouseDragging = true;
    m_originalPoint = location;
    m_originalFrame = frame();
    setDirection();
}

// The press decides: a drag it took goes on to its release even when the press activated the
// application meanwhile.
void ZAMResizableBorderlessWindow::mouseDragged(Point location)
{
    if (m_mouseDragging)
        moveOrResizeWithPoint(location);
}

void ZAMResizableBorderlessWindow::mouseUp()
{
    // The dragging flag is shared with the pens, so a release whose press was not taken must leave
    // it alone.
    if (!m_mouseDragging)
        return;
    m_mouseDragging = false;
    m_isDragging = false;
    m_latestFrame = frame();
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMResizableBorderlessWindow::hitTestLocation(ZAMVirtualHIDMouse& pen, Point location)
{
    // As every window of the kit: the press point and the origin are noted.
    ZAMWindow::hitTestLocation(pen, location);
    return frame().containsPoint(location);
}

void ZAMResizableBorderlessWindow::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    m_services->closeGraphicMenu();
    // A pen already tracking a target keeps it.
    if (pen.trackingTarget())
        return;
    // A further pen is tracked too, but must not replace the stored press, or the window would
    // jump under the first pen.
    if (!m_draggingUser.get()) {
        window().orderFront();
        m_draggingUser = ZAMWeakPen(&pen);
        m_originalPoint = location;
        m_originalFrame = frame();
        setDirection();
    }
    m_isDragging = true;
    pen.startTracking(this);
}

void ZAMResizableBorderlessWindow::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (!m_draggingUser.holds(pen))
        return;
    // Another pen's release ended the dragging state; this pen still drags, and its own moves must
    // not be undone as moves by other means.
    m_isDragging = true;
    moveOrResizeWithPoint(location);
}

void ZAMResizableBorderlessWindow::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (pen.trackingTarget() == this)
        pen.endTracking();
    if (m_draggingUser.holds(pen))
        m_draggingUser.reset();
    m_isDragging = false;
    m_latestFrame = frame();
}

// --- Moving and resizing -----------------------------------------------------------------------------

void ZAMResizableBorderlessWindow::setDirection()
{
    m_direction = ZAMWindowGrip::directionAtPoint(
        m_originalFrame, m_originalPoint, {m_l, m_r, m_t, m_b}, ZAMWindowGrip::Overlap::kFirstBandWins);
}

void ZAMResizableBorderlessWindow::moveOrResizeWithPoint(Point q)
{
    const Rect s = m_services->targetFrame();
    const Rect f = m_originalFrame;
    const double dx = singlePrecision(q.x - m_originalPoint.x);
    const double dy = singlePrecision(q.y - m_originalPoint.y);
    if (m_direction == kMove) {
        // The current size goes with the origin from the press: pressed at x 50 with the frame at
        // 10, a pen at 70 asks for 30 before limiting.
        const platform::Size size = frame().size;
        const Point origin(limitedOrigin(f.minX() + dx, size.width, s.minX(), s.width(), m_moveMode),
            limitedOrigin(f.minY() + dy, size.height, s.minY(), s.height(), m_moveMode));
        if (!(origin == frame().origin))
            setFrameOrigin(origin);
        return;
    }
    const Rect n = ZAMWindowGrip::resizedFrame(
        f, static_cast<ZAMWindowGrip::Direction>(m_direction), dx, dy, platform::Size(m_minWidth, m_minHeight), s.size);
    // In centre mode a resize that would take the centre out of the target frame is dropped whole,
    // and the window keeps its last accepted frame.
    const bool accepted = m_moveMode == kKeepWindowInside ||
        (m_moveMode == kKeepCentreInside && s.containsPoint(Point(n.midX(), n.midY())));
    if (accepted && !(n == frame()))
        setFrameAndNotify(n);
}
