/*
 * Draws, hit-tests and erases a triangle inscribed in the object's bounds, its apex at the middle
 * of the minY or maxY edge. During creation the direction follows the drag's starting point each
 * time the path is built, until endCreating settles and fixes it. The clip, handle and grouping
 * bounds grow from calcCircumscribedBounds, while hits are tested between an outer and an inner
 * triangle from pointsOnInsideRadius. Both work out from the base angle how far the corners reach.
 */
#include "04_Quillan/Graphic/ZAMTrianglePath.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include <QPainter>

#include <cmath>
#include <numbers>

using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The base angle of the triangle in the rectangle.
double baseAngle(const Rect& bounds)
{
    // A triangle 200 wide and 100 high gives atan(100 / 100), 45 degrees. Zero width gives 90
    // degrees, or NaN if the height is zero too; the callers' std::fmin then falls back on their
    // cap.
    return std::atan(bounds.height() / (bounds.width() / 2.0));
}

} // namespace

void ZAMTrianglePath::copyInto(ZAMGraphic& copy) const
{
    ZAMDraggedShape::copyInto(copy);
    // The cast is unchecked: the copy must already be a ZAMTrianglePath.
    auto& triangle = static_cast<ZAMTrianglePath&>(copy);
    triangle.m_isUpper = m_isUpper;
    triangle.m_isFixDirection = m_isFixDirection;
}

void ZAMTrianglePath::deriveDirection(const Rect& rect)
{
    // A drag from y 100 down to 180 starts at the rectangle's minY and puts the apex there; a drag
    // from 180 up to 100 starts below it and puts the apex at maxY.
    if (!m_isFixDirection)
        m_isUpper = m_fromPoint.y <= rect.minY();
}

platform::BezierPath ZAMTrianglePath::bezierPathForDrawingRect(const Rect& rect)
{
    // Building the path can change m_isUpper until the direction is fixed, which is why this
    // method is not const.
    deriveDirection(rect);
    platform::BezierPath path;
    if (m_isUpper) {
        path.moveTo(Point(rect.midX(), rect.minY()));
        path.lineTo(Point(rect.maxX(), rect.maxY()));
        path.lineTo(Point(rect.minX(), rect.maxY()));
    } else {
        path.moveTo(Point(rect.midX(), rect.maxY()));
        path.lineTo(Point(rect.maxX(), rect.minY()));
        path.lineTo(Point(rect.minX(), rect.minY()));
    }
    path.closePath();
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Miter);
    // High enough to keep even sharp corners pointed; draw cuts the spikes with its clip.
    path.setMiterLimit(1000.0);
    path.setLineWidth(strokeWidth());
    return path;
}

Rect ZAMTrianglePath::calcCircumscribedBounds(double margin) const
{
    const Rect& b = m_bounds;
    // Lines thinner than 10 count as 10, so there are at least 5 units around the shape.
    const double s = std::max(10.0, strokeWidth());
    const double hs = s / 2.0;
    const double m = margin + hs;
    const double theta = baseAngle(b);
    // For bounds of 200 by 100 at the origin, stroke 10 and margin 0, hs is 5, ex is 5 *
    // tan(67.5°) = 12.07 and ey is 5 / cos(45°) = 7.07. With the apex at minY the result runs from
    // (-17.07, -12.07) to (217.07, 105). The cap of 10 * s holds back very flat or narrow
    // triangles.
    const double ex = std::fmin(10.0 * s, hs * std::tan(90.0 * kDegree - theta / 2.0));
    const double ey = std::fmin(10.0 * s, hs / std::cos(theta));
    const double y = m_isUpper ? b.minY() - m - ey : b.minY() - m;
    return Rect(b.minX() - ex - m, y, b.width() + 2.0 * (ex + m), b.height() + 2.0 * m + ey);
}

Rect ZAMTrianglePath::handleBounds() const
{
    return calcCircumscribedBounds(ZAMGraphicHandleMargin / scaleDivisor());
}

platform::BezierPath ZAMTrianglePath::bezierPathWithPoints(const std::optional<PointList>& points)
{
    platform::BezierPath path;
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Miter);
    path.setMiterLimit(20.0);
    path.setLineWidth(1.0);
    // No points give an empty path, which is how a missing inner triangle arrives here.
    if (!points || points->empty())
        return path;
    path.moveTo(points->front());
    for (std::size_t index = 1; index < points->size(); ++index)
        path.lineTo((*points)[index]);
    path.closePath();
    return path;
}

std::optional<ZAMTrianglePath::PointList> ZAMTrianglePath::pointsOnInsideRadius(bool inside, double radius) const
{
    const Rect& b = m_bounds;
    const double theta = baseAngle(b);
    const double cap = 10.0 * strokeWidth() + radius;
    // Moves each side by the radius. For bounds of 200 by 100 at the origin and radius 10, ex is
    // 24.14 and ey 14.14: the outer base runs from -24.14 to 224.14 at y 110, the inner one from
    // 24.14 to 175.86 at y 90.
    double ex = std::fmin(cap, radius * std::tan(90.0 * kDegree - theta / 2.0));
    double ey = std::fmin(cap, radius / std::cos(theta));
    double r = radius;
    const double x = b.minX(), y = b.minY(), maxX = b.maxX(), maxY = b.maxY(), midX = b.midX();
    if (inside) {
        // There is no inner triangle once its apex would pass the centroid. With y from 0 to 100
        // the centroid of an upper triangle is at 66.67, so at 45 degrees a radius of 50, moving
        // the apex by 70.71, gives none.
        if (m_isUpper ? y + ey > (y + 2.0 * maxY) / 3.0 : (2.0 * y + maxY) / 3.0 > maxY - ey)
            return std::nullopt;
        ex = -ex;
        ey = -ey;
        r = -r;
    }
    if (m_isUpper)
        return PointList {
            Point(midX, y - ey), Point(maxX + ex, maxY + r), Point(x - ex, maxY + r), Point(midX, y - ey)};
    return PointList {Point(midX, maxY + ey), Point(maxX + ex, y - r), Point(x - ex, y - r), Point(midX, maxY + ey)};
}

bool ZAMTrianglePath::hitTestTriangleFromRadius(Point point, Point, double radius) const
{
    if (!bezierPathWithPoints(pointsOnInsideRadius(false, radius)).containsPoint(point))
        return false;
    if (m_fillColor)
        return true;
    const auto inner = pointsOnInsideRadius(true, radius);
    // Without a fill, only the band around the outline counts. When the band leaves no inner
    // triangle, it covers the whole inside.
    return !inner || !bezierPathWithPoints(inner).containsPoint(point);
}

int ZAMTrianglePath::hitPartRadius(Point point, double radius) const
{
    return hitPartRadiusForRect(point, radius, handleBounds());
}

int ZAMTrianglePath::hitTestRadius(Point point, double radius) const
{
    // The band is half the stroke and at least 5 on each side, the same measure as in
    // calcCircumscribedBounds.
    return hitTestTurnedBack(point, radius, std::max(10.0, strokeWidth()) / 2.0,
        [this](Point local, double band) { return hitTestTriangleFromRadius(local, local, band); });
}

std::optional<ZAMGraphicList> ZAMTrianglePath::erasePrePtRadius(Point point, Point, double radius)
{
    // Here the band is the radius passed in, whatever the stroke width.
    return removedWholeWhen(hitTestTurnedBack(point, radius, radius, [this](Point local, double band) {
        return hitTestTriangleFromRadius(local, local, band);
    }) == 12);
}

void ZAMTrianglePath::setProperty(const Value::Dictionary& property)
{
    // An entry that yields no value leaves the flag as it was.
    if (auto upper = ZAMGraphicArchiving::boolEntry(property, ZAMTriangleProperty::isUpper))
        m_isUpper = *upper;
    if (auto fixed = ZAMGraphicArchiving::boolEntry(property, ZAMTriangleProperty::isFixDirection))
        m_isFixDirection = *fixed;
    ZAMGraphic::setProperty(property);
}

Value::Dictionary ZAMTrianglePath::property() const
{
    Value::Dictionary property = ZAMGraphic::property();
    property[ZAMTriangleProperty::isUpper] = Value(m_isUpper);
    property[ZAMTriangleProperty::isFixDirection] = Value(m_isFixDirection);
    return property;
}

void ZAMTrianglePath::endCreating(Point point)
{
    ZAMDraggedShape::endCreating(point);
    // Settle the direction of the final drag, whether or not it was drawn after the last step.
    deriveDirection(m_bounds);
    // From here on redrawing keeps the direction; otherwise a resize that moves minY could turn
    // the triangle over.
    m_isFixDirection = true;
}

void ZAMTrianglePath::transformHandlePoint(HandlePoints& points) const
{
    transformHandlePointBoundsTransform(points, handleBounds(), transform());
}

std::optional<platform::BezierPath> ZAMTrianglePath::bezierPathForDrawing()
{
    return bezierPathForDrawingRect(m_bounds);
}

void ZAMTrianglePath::draw(QPainter& painter)
{
    // Must come before the clip: it settles m_isUpper, which decides on which side
    // calcCircumscribedBounds leaves room for the apex.
    const platform::BezierPath outline = bezierPathForDrawingRect(m_bounds);
    painter.save();
    // The clip, the circumscribed bounds turned with the object, cuts the mitre spikes of sharp
    // corners.
    painter.setWorldTransform(transform().toQTransform(), true);
    painter.setClipRect(calcCircumscribedBounds(0.0).toQRectF(), Qt::IntersectClip);
    if (m_fillColor)
        painter.fillPath(outline.toQPainterPath(), m_fillColor->toQColor());
    if (m_strokeColor)
        painter.strokePath(outline.toQPainterPath(), outline.penWithStyle(QPen(m_strokeColor->toQColor())));
    painter.restore();
}

void ZAMTrianglePath::moveTo(Point offset)
{
    // The drag points go along by the same offset, so deriveDirection still compares them with
    // matching bounds.
    m_fromPoint.x += offset.x;
    m_fromPoint.y += offset.y;
    m_toPoint.x += offset.x;
    m_toPoint.y += offset.y;
    ZAMGraphic::moveTo(offset);
}

void ZAMTrianglePath::resize(const Rect& rect)
{
    Rect preResizing;
    if (!preResizingBounds(preResizing))
        return;
    Rect target = rect;
    // At least 1 each way keeps the base angle defined: a target of 0 by 40 becomes 1 by 40.
    target.size.width = std::max(target.size.width, 1.0);
    target.size.height = std::max(target.size.height, 1.0);
    ZAMGraphic::resize(target);
}

Rect ZAMTrianglePath::lastDragCreatingBounds() const
{
    const double grow = strokeWidth();
    return handleBounds().insetBy(ZAMGraphicHandleMargin, ZAMGraphicHandleMargin).insetBy(-grow, -grow);
}

Rect ZAMTrianglePath::operationBounds() const
{
    const Rect area = handleBounds().insetBy(ZAMGraphicHandleMargin, ZAMGraphicHandleMargin);
    const double grow = ZAMGraphicResizeHandleMargin / scaleDivisor();
    // The margin is added after turning, so it is equally wide on each side of the turned bounds.
    return rotateBoundsTransform(area, transform()).insetBy(-grow, -grow);
}

Rect ZAMTrianglePath::rotateBoundsForCalcGrouping() const
{
    return rotateBoundsTransform(calcCircumscribedBounds(0.0), transform());
}

Rect ZAMTrianglePath::operationBoundsForCalcGrouping() const
{
    return rotateBoundsForCalcGrouping();
}

bool ZAMTrianglePath::isGroupingResizePossible(const Rect& rect)
{
    return ZAMGraphic::isResizePossible(rect);
}
