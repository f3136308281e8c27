/*
 * Turns a press, drags and a release into the bounds of a shape. The press sets both points, a
 * drag moves the second one, and the bounds are rebuilt from the pair, so beginCreating has to
 * come first.
 */
#include "04_Quillan/Graphic/ZAMDraggedShape.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;

void ZAMDraggedShape::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& shape = static_cast<ZAMDraggedShape&>(copy);
    shape.m_fromPoint = m_fromPoint;
    shape.m_toPoint = m_toPoint;
}

void ZAMDraggedShape::beginCreating(Point point)
{
    m_fromPoint = point;
    m_toPoint = point;
    m_bounds = Rect(point.x, point.y, 1.0, 1.0);
}

void ZAMDraggedShape::dragCreating(Point point)
{
    if (point == m_toPoint)
        return;
    if (m_fixedAspect && followsFixedAspect())
        point = updatePointToFixedAspectToPoint(m_fromPoint, point);
    updateBounds(point);
    m_toPoint = point;
}

void ZAMDraggedShape::endCreating(Point point)
{
    // The qualified call runs this class's drag step even when a subclass overrides dragCreating.
    ZAMDraggedShape::dragCreating(point);
}

void ZAMDraggedShape::updateBounds(Point point)
{
    m_bounds = dragBounds(m_fromPoint, point, true);
}

Point ZAMDraggedShape::updatePointToFixedAspectToPoint(Point start, Point point)
{
    const double dx = std::fabs(point.x - start.x);
    const double dy = std::fabs(point.y - start.y);
    // From (0, 0), a drag to (10, 4) gives (10, 10), and one to (3, -8) gives (8, -8): the larger
    // extent is kept and the other coordinate is moved.
    if (dx > dy)
        return Point(point.x, start.y < point.y ? start.y + dx : start.y - dx);
    return Point(start.x < point.x ? start.x + dy : start.x - dy, point.y);
}

Rect ZAMDraggedShape::dragBounds(Point start, Point drag, bool atLeastOne)
{
    const Rect bounds(
        std::min(start.x, drag.x), std::min(start.y, drag.y), std::fabs(drag.x - start.x), std::fabs(drag.y - start.y));
    return atLeastOne ? sizesRaisedToOne(bounds) : bounds;
}

Rect ZAMDraggedShape::sizesRaisedToOne(const Rect& rect)
{
    return Rect(rect.origin, platform::Size(std::max(rect.width(), 1.0), std::max(rect.height(), 1.0)));
}
