#include "04_Quillan/Graphic/ZAMCirclePath.h"

#include "04_Quillan/Graphic/ZAMShapeCreation.h"

#include <QPainter>

#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

// Whether the point lies in the oval inscribed in the rectangle (none for an empty rectangle).
bool ovalContains(const Rect& rect, Point point)
{
    if (rect.isEmpty())
        return false;
    const double rx = rect.width() / 2.0, ry = rect.height() / 2.0;
    const double x = (point.x - rect.midX()) / rx, y = (point.y - rect.midY()) / ry;
    return x * x + y * y <= 1.0;
}

} // namespace

void ZAMCirclePath::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& circle = static_cast<ZAMCirclePath&>(copy);
    circle.m_fromPoint = m_fromPoint;
    circle.m_toPoint = m_toPoint;
}

void ZAMCirclePath::updateBounds(Point point)
{
    m_bounds = ZAMShapeCreation::dragBounds(m_fromPoint, point, true);
}

Point ZAMCirclePath::updatePointToFixedAspectToPoint(Point start, Point point)
{
    return ZAMShapeCreation::fixedAspectPoint(start, point);
}

bool ZAMCirclePath::hitTestCicleFromRadius(Point point, Point, double radius) const
{
    if (!ovalContains(m_bounds.insetBy(-radius, -radius), point))
        return false;
    if (m_fillColor || m_bounds.width() <= 10.0 || m_bounds.height() <= 10.0)
        return true;
    return !ovalContains(m_bounds.insetBy(radius, radius), point);
}

int ZAMCirclePath::hitTestRadius(Point point, double radius) const
{
    if (hitPartRadius(point, radius) != 12)
        return 0;
    const Point local = counterTransform().transformPoint(point);
    return hitTestCicleFromRadius(local, local, std::max(10.0, strokeWidth()) / 2.0) ? 12 : 0;
}

std::optional<ZAMGraphicList> ZAMCirclePath::erasePrePtRadius(Point point, Point, double radius)
{
    if (hitPartRadius(point, radius) != 12)
        return std::nullopt;
    const Point local = counterTransform().transformPoint(point);
    if (hitTestCicleFromRadius(local, local, radius))
        return ZAMGraphicList{};
    return std::nullopt;
}

void ZAMCirclePath::beginCreating(Point point)
{
    m_fromPoint = point;
    m_toPoint = point;
    m_bounds = Rect(point.x, point.y, 1.0, 1.0);
}

void ZAMCirclePath::dragCreating(Point point)
{
    if (point == m_toPoint)
        return;
    if (m_fixedAspect)
        point = updatePointToFixedAspectToPoint(m_fromPoint, point);
    updateBounds(point);
    m_toPoint = point;
}

void ZAMCirclePath::endCreating(Point point)
{
    dragCreating(point);
}

std::optional<platform::BezierPath> ZAMCirclePath::bezierPathForDrawing()
{
    platform::BezierPath path = platform::BezierPath::bezierPathWithOvalInRect(m_bounds);
    path.setLineWidth(strokeWidth());
    return path;
}

void ZAMCirclePath::draw(QPainter& painter)
{
    Rect area = m_bounds;
    area.size.width = std::max(area.size.width, 1.0);
    area.size.height = std::max(area.size.height, 1.0);
    const double width = strokeWidth();
    const double clip = width / 2.0 + 1.0;
    const platform::BezierPath outline = *bezierPathForDrawing();

    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    painter.setClipRect(area.insetBy(-clip, -clip).toQRectF(), Qt::IntersectClip);
    if (m_fillColor)
        painter.fillPath(outline.toQPainterPath(), m_fillColor->toQColor());
    if (m_strokeColor) {
        painter.strokePath(outline.toQPainterPath(), outline.penWithStyle(QPen(m_strokeColor->toQColor())));
        if (width > area.width() || width > area.height()) {
            // A stroke wider than the shape leaves the middle to be filled in the stroke colour.
            // A side that the inset makes negative is taken by its length about the centre, and
            // no side is longer than the stroked ellipse's, so the fill stays within the stroke.
            const double margin = std::ceil(width / 2.0 + 0.1);
            const double innerWidth = std::min(std::fabs(area.width() - 2.0 * margin), area.width() + width);
            const double innerHeight = std::min(std::fabs(area.height() - 2.0 * margin), area.height() + width);
            const Rect inner(area.midX() - innerWidth / 2.0, area.midY() - innerHeight / 2.0, innerWidth, innerHeight);
            if (!inner.isEmpty())
                painter.fillPath(platform::BezierPath::bezierPathWithOvalInRect(inner).toQPainterPath(),
                                 m_strokeColor->toQColor());
        }
    }
    painter.restore();
}
