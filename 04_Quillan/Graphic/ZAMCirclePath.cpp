#include "04_Quillan/Graphic/ZAMCirclePath.h"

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
    return hitTestTurnedBack(point, radius, std::max(10.0, strokeWidth()) / 2.0,
        [this](Point local, double band) { return hitTestCicleFromRadius(local, local, band); });
}

std::optional<ZAMGraphicList> ZAMCirclePath::erasePrePtRadius(Point point, Point, double radius)
{
    return removedWholeWhen(hitTestTurnedBack(point, radius, radius, [this](Point local, double band) {
        return hitTestCicleFromRadius(local, local, band);
    }) == 12);
}

std::optional<platform::BezierPath> ZAMCirclePath::bezierPathForDrawing()
{
    platform::BezierPath path = platform::BezierPath::bezierPathWithOvalInRect(m_bounds);
    path.setLineWidth(strokeWidth());
    return path;
}

void ZAMCirclePath::draw(QPainter& painter)
{
    const Rect area = sizesRaisedToOne(m_bounds);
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
                painter.fillPath(
                    platform::BezierPath::bezierPathWithOvalInRect(inner).toQPainterPath(), m_strokeColor->toQColor());
        }
    }
    painter.restore();
}
