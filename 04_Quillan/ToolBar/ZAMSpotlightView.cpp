/*
 * Darkens the view except for an oval or rectangular spot, which pens and the system mouse can
 * move or resize. m_spotRect is the outer edge of a grey rim, and the inner rectangle is the
 * opening. A press stores its point and the spot's size, then setDirection decides between moving
 * and resizing from one quarter; drags follow that decision until release. Each accepted change
 * ends in spotDidChange, which repaints and cuts the opening into the window's mask, so drawing,
 * input and mask follow the same rectangle.
 */
#include "04_Quillan/ToolBar/ZAMSpotlightView.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include "platform/ui/Window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

// Scales the point by the half axes and compares with the unit circle; the edge counts as inside.
// In a 200 by 100 oval, a point 60 right of and 40 below the centre gives 0.36 + 0.64 = 1 and is
// inside. An empty rectangle is refused first, as it would divide by zero.
bool insideOval(Point point, const Rect& rect)
{
    if (rect.isEmpty())
        return false;
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    const double x = (point.x - rect.midX()) / a;
    const double y = (point.y - rect.midY()) / b;
    return x * x + y * y <= 1.0;
}

// The shape's outline in the rectangle; none for an unknown shape.
std::optional<QPainterPath> shapePath(int shape, const Rect& rect)
{
    QPainterPath path;
    if (shape == ZAMSpotlightView::kOval)
        path.addEllipse(rect.toQRectF());
    else if (shape == ZAMSpotlightView::kRectangle)
        path.addRect(rect.toQRectF());
    else
        return std::nullopt;
    return path;
}

} // namespace

ZAMSpotlightView::ZAMSpotlightView(const Rect& frame, std::shared_ptr<ZAMPresentationToolServices> services)
    : ZAMWidgetView(frame), m_services(std::move(services))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZAMSpotlightView::setShape(int shape)
{
    m_shape = shape;
    spotDidChange();
}

void ZAMSpotlightView::setDefault()
{
    Rect area = m_services->sizeRect();
    if (m_services->displayArrangement() == 2)
        area = m_services->targetScreenFrame();
    // The negative inset grows the square outwards, so the rim is added around kSpotSide and does
    // not eat into the opening.
    m_spotRect = Rect(area.minX() + area.width() * 0.5 - kSpotSide / 2,
        area.minY() + area.height() * 0.5 - kSpotSide / 2, kSpotSide, kSpotSide)
                     .insetBy(-kRimWidth, -kRimWidth);
    spotDidChange();
}

QRegion ZAMSpotlightView::coverRegion() const
{
    // Rounded up so that a fractional last column or row is still covered: a width of 100.2 gives
    // 101.
    const QRegion all(
        0, 0, static_cast<int>(std::ceil(bounds().width())), static_cast<int>(std::ceil(bounds().height())));
    // The aligned rectangle is the smallest whole-pixel one around the opening, so rounding does
    // not trim its bounds.
    const QRect spot = spotInnerRect().toQRectF().toAlignedRect();
    if (m_shape == kOval)
        return all.subtracted(QRegion(spot, QRegion::Ellipse));
    if (m_shape == kRectangle)
        return all.subtracted(QRegion(spot));
    // With an unknown shape no hole is cut.
    return all;
}

void ZAMSpotlightView::spotDidChange()
{
    update();
    // The spot is a hole in the window's shape, so the mouse and the eye reach what lies below it
    // without a compositing manager.
    const platform::Window* window = PenAwareNode::window();
    QWidget* top = window ? window->widget() : nullptr;
    // Without a window there is nothing to mask yet, and only the repaint is requested.
    if (!top)
        return;
    // The mask is in the top widget's coordinates, so the region is shifted by this view's offset
    // within it.
    const QPoint offset = mapTo(top, QPoint(0, 0));
    top->setMask(coverRegion().translated(offset));
}

void ZAMSpotlightView::drawRect(QPainter& painter, const QRectF& dirty)
{
    painter.save();
    // Source mode replaces the old pixels with transparency; painting transparent in SourceOver
    // would leave them unchanged.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const Rect inner = spotInnerRect();
    const std::optional<QPainterPath> innerPath = shapePath(m_shape, inner);
    const std::optional<QPainterPath> outerPath = shapePath(m_shape, m_spotRect);
    if (innerPath && outerPath) {
        // Everything outside the spot black, then the rim between the two outlines dark grey.
        QPainterPath cover = *innerPath;
        cover.addRect(QRectF(0, 0, width(), height()));
        // With odd-even filling, points in both the opening and the full rectangle are crossed
        // twice and stay clear. The rim below uses the same rule with the inner and outer
        // outlines.
        cover.setFillRule(Qt::OddEvenFill);
        painter.fillPath(cover, Qt::black);
        QPainterPath rim = *innerPath;
        rim.addPath(*outerPath);
        rim.setFillRule(Qt::OddEvenFill);
        painter.fillPath(rim, QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));
    }
    painter.restore();
}

// Tests the opening without the rim, so the rim still belongs to the cover and can be grabbed.
bool ZAMSpotlightView::isInsideSpotlight(Point point) const
{
    if (m_shape == kOval)
        return insideOval(point, spotInnerRect());
    if (m_shape == kRectangle)
        return spotInnerRect().containsPoint(point);
    return false;
}

bool ZAMSpotlightView::keepsCentreInside(const Rect& rect) const
{
    // Only the centre has to stay inside; the spot itself may hang over the edge.
    return m_services->sizeRect().containsPoint(Point(rect.midX(), rect.midY()));
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMSpotlightView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    const Point point = convertPointFromScreen(location);
    // Despite its name the member ends up true when the pen is on the cover, outside the opening.
    // penLeftDown relies on this value, so the hit test has to run before the press.
    m_isInsideSpotlight = !isHiddenOrHasHiddenAncestor() && bounds().containsPoint(point);
    if (isInsideSpotlight(point))
        m_isInsideSpotlight = false;
    return m_isInsideSpotlight;
}

void ZAMSpotlightView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (pen.trackingTarget())
        return;
    const Point point = convertPointFromScreen(location);
    if (isInsideSpotlight(point)) {
        m_isInsideSpotlight = false;
    } else if (m_isInsideSpotlight) {
        m_services->closeZAMSubPanel();
        // One pen drags at a time. Another pen pressing meanwhile is still tracked below, but
        // penLeftDrag ignores it.
        if (!m_draggingUser.get()) {
            if (platform::Window* window = PenAwareNode::window())
                window->orderFront();
            m_draggingUser = ZAMWeakPen(&pen);
            // Must come before setDirection, which takes the pressed point from m_prevPoint and
            // then sets the anchor itself.
            m_prevPoint = m_anchor = m_clickPoint = point;
            m_originalSize = m_spotRect.size;
            setDirection();
        }
    }
    pen.startTracking(this);
}

void ZAMSpotlightView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (!m_draggingUser.holds(pen))
        return;
    const Point point = convertPointFromScreen(location);
    if (m_direction == kMove)
        moveSpotBy(point.x - m_prevPoint.x, point.y - m_prevPoint.y);
    else
        resizeGraphicWithDirectionPoint(m_direction, point);
    m_prevPoint = point;
}

void ZAMSpotlightView::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // Tracking and dragging end separately, since a tracked pen need not be the one that holds the
    // spot.
    if (pen.trackingTarget() == this)
        pen.endTracking();
    if (m_draggingUser.holds(pen))
        m_draggingUser.reset();
}

// --- System mouse ------------------------------------------------------------------------------------

bool ZAMSpotlightView::ignoresSystemMouse() const
{
    // Asked only on a press, so a mouse drag already begun goes on if the mode changes.
    return m_services->penMode() != 0 && m_services->isApplicationActive();
}

void ZAMSpotlightView::mouseDown(Point point)
{
    m_services->closeZAMSubPanel();
    if (ignoresSystemMouse())
        return;
    m_prevPoint = m_clickPoint = point;
    m_originalSize = m_spotRect.size;
    setDirection();
    m_mouseDragging = true;
}

void ZAMSpotlightView::mouseDragged(Point point)
{
    // Moves without an accepted press are dropped here; mouseMoveEvent forwards them without
    // checking a button.
    if (!m_mouseDragging)
        return;
    if (m_direction == kMove)
        moveSpotBy(point.x - m_prevPoint.x, point.y - m_prevPoint.y);
    else
        resizeGraphicWithDirectionPoint(m_direction, point);
    m_prevPoint = point;
}

void ZAMSpotlightView::mouseUp()
{
    m_mouseDragging = false;
}

void ZAMSpotlightView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(Point::fromQPointF(event->position()));
}

void ZAMSpotlightView::mouseMoveEvent(QMouseEvent* event)
{
    mouseDragged(Point::fromQPointF(event->position()));
}

void ZAMSpotlightView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp();
}

// --- Geometry ----------------------------------------------------------------------------------------

void ZAMSpotlightView::setDirection()
{
    // Tests the pressed point against the outer outline: outside it the drag moves the spot, on it
    // the drag resizes. Codes are 1 lower right, 2 upper right, 3 lower left and 4 upper left.
    const Point c = m_prevPoint;
    const Rect r = m_spotRect;
    m_direction = -1;
    m_anchor = Point();
    m_anchorRatio = Point();
    const bool onShape = m_shape == kOval ? insideOval(c, r) : m_shape == kRectangle && r.containsPoint(c);
    if (!onShape) {
        m_direction = kMove;
        return;
    }
    // The view is flipped: the upper half has the smaller y.
    const bool leftHalf = r.width() * 0.5 > c.x - r.minX();
    const bool upperHalf = r.height() * 0.5 > c.y - r.minY();
    // The anchor is the corner opposite the grabbed quarter and stays fixed while resizing.
    m_anchor = Point(leftHalf ? r.maxX() : r.minX(), upperHalf ? r.maxY() : r.minY());
    m_direction = leftHalf ? (upperHalf ? 4 : 3) : (upperHalf ? 2 : 1);
    m_anchorRatio = Point(1, 1);
    if (m_shape != kOval)
        return;
    // An oval's outline does not reach its corner, so the ratio scales the distance from the
    // anchor to the full side. For a 200-point circle at (0, 0) grabbed at 45 degrees lower right,
    // the outline point is 170.7 and the ratio 200 / 170.7 = 1.17. In the left half both distance
    // and ratio are negative, so the width stays positive.
    const Point oval = getOvalPosPoint(c, r);
    if (oval.x - m_anchor.x != 0)
        m_anchorRatio.x = r.width() / (oval.x - m_anchor.x);
    if (oval.y - m_anchor.y != 0)
        m_anchorRatio.y = r.height() / (oval.y - m_anchor.y);
}

// Finds where the ray from the centre through p meets the oval, by putting the line's slope k into
// the ellipse equation. With half axes 100 and 50 and k = 1, t is the root of 2000, about 44.7. A
// vertical ray has no finite slope and is handled before; the centre itself or an empty rectangle
// gives the zero point.
Point ZAMSpotlightView::getOvalPosPoint(Point p, const Rect& r)
{
    const double cx = r.midX();
    const double cy = r.midY();
    if (r.width() == 0 || r.height() == 0 || (p.x == cx && p.y == cy))
        return Point();
    const double a = r.width() / 2;
    const double b = r.height() / 2;
    if (p.x == cx)
        return Point(cx, p.y > cy ? cy + b : cy - b);
    if (p.y == cy)
        return Point(p.x > cx ? cx + a : cx - a, cy);
    const double k = (p.y - cy) / (p.x - cx);
    double t = std::sqrt(a * a * b * b / (k * k * a * a + b * b));
    if (p.x <= cx)
        t = -t;
    return Point(cx + t, cy + k * t);
}

void ZAMSpotlightView::resizeGraphicWithDirectionPoint(std::int32_t direction, Point p)
{
    if (direction < 1 || direction > 4)
        return;
    const Point a = m_anchor;
    const Point c = m_clickPoint;
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    double w = 0;
    double h = 0;
    if (m_shape == kRectangle) {
        // Measured from the pressed point and original size, not step by step, so errors do not
        // add up. A left quarter negates dx: from 220 wide, 30 to the left gives 250.
        w = m_originalSize.width + (direction == 1 || direction == 2 ? dx : -dx);
        h = m_originalSize.height + (direction == 1 || direction == 3 ? dy : -dy);
    } else {
        w = (p.x - a.x) * m_anchorRatio.x;
        h = (p.y - a.y) * m_anchorRatio.y;
    }
    // Pulling past the anchor gives a negative size, which ends at the minimum instead of flipping
    // the spot.
    w = std::max(w, kMinimumOuterSide);
    h = std::max(h, kMinimumOuterSide);
    // Uses the limited size, so the anchored corner stays put even at the minimum.
    const double x = direction == 1 || direction == 2 ? a.x : a.x - w;
    const double y = direction == 1 || direction == 3 ? a.y : a.y - h;
    const Rect resized(x, y, w, h);
    if (!keepsCentreInside(resized))
        return;
    m_spotRect = resized;
    spotDidChange();
}

void ZAMSpotlightView::moveSpotBy(double dx, double dy)
{
    const Rect moved = m_spotRect.offsetBy(dx, dy);
    // A step that would take the centre out is dropped whole, not shortened. The callers still
    // advance m_prevPoint, so the next step counts from the pointer's latest place.
    if (!keepsCentreInside(moved))
        return;
    m_spotRect = moved;
    spotDidChange();
}
