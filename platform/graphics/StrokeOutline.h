#pragma once

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Geometry.h"

#include <QPainterPath>

#include <span>
#include <vector>

namespace platform {

// The area that stroking lines with round joins and round caps covers: every point within half the line width
// of a line or of a lone point. The outline of each run of points goes out along one side, round the end, back
// along the other side and round the start; an inner join meets where the two sides cross, an outer join and a
// cap go round the point on a polygon whose chords stay within `tolerance` of the circle. Filled with the nonzero
// rule it covers that area, and its sides overlap only at an inner join whose lines are too short to cross (it
// then goes through the point), so that antialiased edges get their true coverage: Qt's stroker overlaps the
// sides at every inner join, which makes edge pixels there up to half a pixel too dark. Points repeated in a row
// count once.
QPainterPath roundStrokeOutline(std::span<const std::vector<Point>> runs, double width, double tolerance);

// The same for the lines of a path, at its line width. A sub-path that starts where the one before ended
// continues that run: round caps and a round join cover the same area. Curves are taken by their end points.
QPainterPath roundStrokeOutline(const BezierPath& path, double tolerance);

} // namespace platform
