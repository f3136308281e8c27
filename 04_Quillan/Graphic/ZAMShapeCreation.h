#pragma once

// Creation by dragging shared by the ellipse, rectangle and triangle: the box between the start
// point and the drag point, and the constraint of the keep-aspect mark.

#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace ZAMShapeCreation {

// The box of start and drag; with `atLeastOne`, a width or height below 1 is raised to 1.
inline platform::Rect dragBounds(platform::Point start, platform::Point drag, bool atLeastOne)
{
    platform::Rect bounds(std::min(start.x, drag.x), std::min(start.y, drag.y), std::fabs(drag.x - start.x),
                          std::fabs(drag.y - start.y));
    if (atLeastOne) {
        bounds.size.width = std::max(bounds.size.width, 1.0);
        bounds.size.height = std::max(bounds.size.height, 1.0);
    }
    return bounds;
}

// The drag point moved so that the box becomes a square: the larger extent wins and the square
// grows into the quadrant of the drag (straight down goes left, straight sideways goes up).
inline platform::Point fixedAspectPoint(platform::Point start, platform::Point drag)
{
    const double dx = std::fabs(drag.x - start.x);
    const double dy = std::fabs(drag.y - start.y);
    if (dx > dy)
        return platform::Point(drag.x, start.y < drag.y ? start.y + dx : start.y - dx);
    return platform::Point(start.x < drag.x ? start.x + dy : start.x - dy, drag.y);
}

} // namespace ZAMShapeCreation
