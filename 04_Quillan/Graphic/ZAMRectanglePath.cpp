#include "04_Quillan/Graphic/ZAMRectanglePath.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMShapeCreation.h"

#include <QPainter>

using platform::Point;
using platform::Rect;

void ZAMRectanglePath::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& rectangle = static_cast<ZAMRectanglePath&>(copy);
    rectangle.m_fromPoint = m_fromPoint;
    rectangle.m_toPoint = m_toPoint;
}

void ZAMRectanglePath::updateBounds(Point point)
{
    m_bounds = ZAMShapeCreation::dragBounds(m_fromPoint, point, false);
}

Point ZAMRectanglePath::updatePointToFixedAspectToPoint(Point start, Point point)
{
    return ZAMShapeCreation::fixedAspectPoint(start, point);
}

bool ZAMRectanglePath::hitTestRectangleFromRadius(Point point, Point, double radius) const
{
    // The outline is tested as a free-hand stroke of width 1 through the corners, with this
    // object's bounds and rotation.
    ZAMBezierPath outline;
    outline.setBounds(m_bounds);
    outline.setRotate(m_rotate);
    outline.setStrokeWidth(1.0);
    outline.setPoints({Point(m_bounds.minX(), m_bounds.minY()), Point(m_bounds.maxX(), m_bounds.minY()),
                       Point(m_bounds.maxX(), m_bounds.maxY()), Point(m_bounds.minX(), m_bounds.maxY()),
                       Point(m_bounds.minX(), m_bounds.minY())});
    if (outline.hitTestRadius(point, radius) == 12)
        return true;
    if (m_fillColor && m_bounds.width() > 10.0 && m_bounds.height() > 10.0) {
        const Point local = counterTransform().transformPoint(point);
        Rect area = m_bounds;
        area.size.width = std::max(area.size.width, 1.0);
        area.size.height = std::max(area.size.height, 1.0);
        return platform::BezierPath::bezierPathWithRect(area).containsPoint(local);
    }
    return false;
}

int ZAMRectanglePath::hitTestRadius(Point point, double radius) const
{
    if (hitPartRadius(point, radius) != 12)
        return 0;
    return hitTestRectangleFromRadius(point, point, std::max(10.0, strokeWidth()) / 2.0) ? 12 : 0;
}

std::optional<ZAMGraphicList> ZAMRectanglePath::erasePrePtRadius(Point point, Point, double radius)
{
    if (hitPartRadius(point, radius) == 12 && hitTestRectangleFromRadius(point, point, radius))
        return ZAMGraphicList{};
    return std::nullopt;
}

void ZAMRectanglePath::beginCreating(Point point)
{
    m_fromPoint = point;
    m_toPoint = point;
    m_bounds = Rect(point.x, point.y, 1.0, 1.0);
}

void ZAMRectanglePath::dragTo(Point point)
{
    if (point == m_toPoint)
        return;
    if (m_fixedAspect)
        point = updatePointToFixedAspectToPoint(m_fromPoint, point);
    updateBounds(point);
    m_toPoint = point;
}

void ZAMRectanglePath::dragCreating(Point point)
{
    dragTo(point);
}

void ZAMRectanglePath::endCreating(Point point)
{
    dragTo(point);
}

std::optional<platform::BezierPath> ZAMRectanglePath::bezierPathForDrawing()
{
    Rect area = m_bounds;
    area.size.width = std::max(area.size.width, 1.0);
    area.size.height = std::max(area.size.height, 1.0);
    platform::BezierPath path = platform::BezierPath::bezierPathWithRect(area);
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Miter);
    path.setLineWidth(strokeWidth());
    return path;
}

void ZAMRectanglePath::draw(QPainter& painter)
{
    const platform::BezierPath outline = *bezierPathForDrawing();
    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    if (m_fillColor)
        painter.fillPath(outline.toQPainterPath(), m_fillColor->toQColor());
    if (m_strokeColor)
        painter.strokePath(outline.toQPainterPath(), outline.penWithStyle(QPen(m_strokeColor->toQColor())));
    painter.restore();
}
