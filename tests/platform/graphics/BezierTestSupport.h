#pragma once

#include "platform/graphics/Geometry.h"

namespace platform::test {

// The point at t of the cubic Bézier curve p0, p1, p2, p3 (Bernstein form), the reference the
// curve tests measure against.
inline Point bezierPointAt(Point p0, Point p1, Point p2, Point p3, double t)
{
    const double m = 1 - t;
    return {m * m * m * p0.x + 3 * m * m * t * p1.x + 3 * m * t * t * p2.x + t * t * t * p3.x,
        m * m * m * p0.y + 3 * m * m * t * p1.y + 3 * m * t * t * p2.y + t * t * t * p3.y};
}

} // namespace platform::test
