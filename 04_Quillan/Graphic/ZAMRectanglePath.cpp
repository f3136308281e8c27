/*
 * Draws, hits and erases a box stored unturned in m_bounds, with the rotation kept apart. Drawing
 * turns the painter, while the hit test hands the rotation to a temporary stroke. Selection and
 * eraser both go on to the outline test only when hitPartRadius answers 12.
 */
#include "04_Quillan/Graphic/ZAMRectanglePath.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include <QPainter>

using platform::Point;
using platform::Rect;

void ZAMRectanglePath::updateBounds(Point point)
{
    m_bounds = dragBounds(m_fromPoint, point, false);
}

bool ZAMRectanglePath::hitTestRectangleFromRadius(Point point, Point, double radius) const
{
    // The outline is tested as a free-hand stroke of width 1 through the corners, with this
    // object's bounds and rotation.
    ZAMBezierPath outline;
    outline.setBounds(m_bounds);
    outline.setRotate(m_rotate);
    outline.setStrokeWidth(1.0);
    // The fifth point repeats the first; without it the left side could not be hit.
    outline.setPoints({Point(m_bounds.minX(), m_bounds.minY()), Point(m_bounds.maxX(), m_bounds.minY()),
        Point(m_bounds.maxX(), m_bounds.maxY()), Point(m_bounds.minX(), m_bounds.maxY()),
        Point(m_bounds.minX(), m_bounds.minY())});
    if (outline.hitTestRadius(point, radius) == 12)
        return true;
    if (m_fillColor && m_bounds.width() > 10.0 && m_bounds.height() > 10.0) {
        // The outline took the page point as it is, but the plain rectangle knows no rotation, so
        // the point is turned back first.
        const Point local = counterTransform().transformPoint(point);
        return platform::BezierPath::bezierPathWithRect(sizesRaisedToOne(m_bounds)).containsPoint(local);
    }
    return false;
}

int ZAMRectanglePath::hitTestRadius(Point point, double radius) const
{
    if (hitPartRadius(point, radius) != 12)
        return 0;
    // The caller's radius counts only in the test above. Here a stroke width of 4 gives a radius
    // of 5, one of 30 gives 15.
    return hitTestRectangleFromRadius(point, point, std::max(10.0, strokeWidth()) / 2.0) ? 12 : 0;
}

std::optional<ZAMGraphicList> ZAMRectanglePath::erasePrePtRadius(Point point, Point, double radius)
{
    return removedWholeWhen(hitPartRadius(point, radius) == 12 && hitTestRectangleFromRadius(point, point, radius));
}

std::optional<platform::BezierPath> ZAMRectanglePath::bezierPathForDrawing()
{
    platform::BezierPath path = platform::BezierPath::bezierPathWithRect(sizesRaisedToOne(m_bounds));
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Miter);
    path.setLineWidth(strokeWidth());
    return path;
}

void ZAMRectanglePath::draw(QPainter& painter)
{
    // Dereferenced unchecked, so an override of bezierPathForDrawing must return a path too.
    const platform::BezierPath outline = *bezierPathForDrawing();
    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    // Filled first, so that the inner half of the stroke stays visible.
    if (m_fillColor)
        painter.fillPath(outline.toQPainterPath(), m_fillColor->toQColor());
    if (m_strokeColor)
        painter.strokePath(outline.toQPainterPath(), outline.penWithStyle(QPen(m_strokeColor->toQColor())));
    painter.restore();
}
