/*
 * Tests whether lines, cubic curves and whole paths meet a rectangle or lie within it. Segments
 * are turned into parametric form: straight ones are solved against the rectangle's edges, while
 * cubics are halved recursively and judged by the box of their control points. The two path
 * functions at the end walk the elements in order, carry the current point from one to the next
 * and hand each segment to the matching test. Nothing is kept between calls.
 */
#include "04_Quillan/Graphic/ZAMCurveGeometry.h"

#include <algorithm>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

// Coordinates that are not finite keep control boxes from shrinking; stop halving after this
// many levels (finite page coordinates reach a box of 1 long before).
constexpr int kMaxDepth = 64;

Point add(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}
Point sub(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}
Point mul(Point a, double s)
{
    return {a.x * s, a.y * s};
}

// The half for t from 0 to 0.5: putting t = u / 2 into the polynomial scales its coefficients by
// 1, 1/2, 1/4 and 1/8.
ParamCurve leftHalf(const ParamCurve& c)
{
    return {c.p0, mul(c.c1, 0.5), mul(c.c2, 0.25), mul(c.c3, 0.125)};
}

// Boxes from paramCurveBounds are never narrower than 1, so a smaller tolerance would stop no
// halving before kMaxDepth. NaN fails the comparison and becomes 1 too.
double usableTolerance(double tolerance)
{
    return tolerance >= 1.0 ? tolerance : 1.0;
}

enum class Test { Intersects, Inside };

// A failing box rules out its whole piece, since a cubic stays within the hull of its control
// points. For Inside, the box of the entire curve therefore has to lie in the rectangle before any
// half is looked at.
bool curveAgainstRect(const ParamCurve& curve, double tolerance, const Rect& rect, Test test, int depth)
{
    Rect box;
    paramCurveBounds(box, curve);
    const bool passes = test == Test::Intersects ? box.intersectsRect(rect) : rect.containsRect(box);
    if (!passes)
        return false;
    // One side within the tolerance is enough to stop, so a long but flat piece is accepted by its
    // box. The answer is approximate to about the tolerance.
    if (tolerance >= box.width() || tolerance >= box.height() || depth >= kMaxDepth)
        return true;
    if (curveAgainstRect(leftHalf(curve), tolerance, rect, test, depth + 1))
        return true;
    ParamCurve right;
    splitParamCurveRight(curve, right);
    return curveAgainstRect(right, tolerance, rect, test, depth + 1);
}

} // namespace

void param_line(ParamLine& line, Point start, Point end)
{
    line.x0 = start.x;
    line.y0 = start.y;
    line.dx = end.x - start.x;
    line.dy = end.y - start.y;
}

// Power form p0 + c1 t + c2 t² + c3 t³ of the Bézier cubic. For x values 0, 0, 10, 10 in the order
// start, controls, end: c1 = 0, c2 = 30, c3 = -20, which gives 5 at t = 0.5 and 10 at t = 1.
void param_curve(ParamCurve& curve, Point start, Point end, Point controlPoint1, Point controlPoint2)
{
    const Point& p0 = start;
    const Point& p1 = controlPoint1;
    const Point& p2 = controlPoint2;
    const Point& p3 = end;
    curve.p0 = p0;
    curve.c1 = mul(sub(p1, p0), 3.0);
    curve.c2 = mul(add(sub(p0, mul(p1, 2.0)), p2), 3.0);
    curve.c3 = sub(add(mul(sub(p1, p2), 3.0), p3), p0);
}

// Recovers the four control points from the coefficients, the inner two with rounded thirds, and
// boxes them. The box can be larger than the curve itself.
void paramCurveBounds(Rect& bounds, const ParamCurve& curve)
{
    const Point q[4] = {
        curve.p0,
        add(curve.p0, mul(curve.c1, 0.3333)),
        add(add(curve.p0, mul(curve.c1, 0.6666)), mul(curve.c2, 0.3333)),
        add(add(add(curve.p0, curve.c1), curve.c2), curve.c3),
    };
    const Rect box = platform::boundingRectOfPoints(q);
    // The origin stays put, so a side raised to 1 grows only towards larger coordinates.
    bounds = Rect(box.origin, platform::Size(std::max(1.0, box.width()), std::max(1.0, box.height())));
}

// Puts t = 0.5 + u / 2 into the polynomial. With p0 = 0, c1 = 0, c2 = 30, c3 = -20 the right half
// gets 5, 7.5, 0, -2.5, which runs from 5 to 10.
void splitParamCurveRight(const ParamCurve& curve, ParamCurve& right)
{
    const ParamCurve c = curve; // `right` may be `curve`
    right.p0 = add(add(add(c.p0, mul(c.c1, 0.5)), mul(c.c2, 0.25)), mul(c.c3, 0.125));
    right.c1 = add(add(mul(c.c1, 0.5), mul(c.c2, 0.5)), mul(c.c3, 0.375));
    right.c2 = add(mul(c.c2, 0.25), mul(c.c3, 0.375));
    right.c3 = mul(c.c3, 0.125);
}

// The start point test catches a segment lying wholly inside, which crosses no edge. Otherwise the
// segment has to cross one of the four edge lines at t in 0..1 and within that edge's extent.
bool straightLineIntersectsRect(const ParamLine& line, const Rect& rect)
{
    const double rx = rect.origin.x, ry = rect.origin.y, rw = rect.size.width, rh = rect.size.height;
    if (rect.containsPoint({line.x0, line.y0}))
        return true;
    if (line.dx != 0.0) {
        for (const double edge : {rx, rx + rw}) {
            // For a rectangle 0, 0, 10, 10 and a line from (-5, 5) to (15, 5), the left edge gives
            // t = 5 / 20 = 0.25 and y = 5, a hit.
            const double t = (edge - line.x0) / line.dx;
            const double y = line.y0 + t * line.dy;
            if (t >= 0.0 && t <= 1.0 && ry <= y && y < ry + rh)
                return true;
        }
    }
    // A horizontal line meets no horizontal edge at a single t, and the division below needs dy
    // other than zero.
    if (line.dy == 0.0)
        return false;
    for (const double edge : {ry, ry + rh}) {
        const double t = (edge - line.y0) / line.dy;
        const double x = line.x0 + t * line.dx;
        if (t >= 0.0 && t <= 1.0 && rx <= x && x < rx + rw)
            return true;
    }
    return false;
}

bool curvedLineIntersectsRect(const ParamCurve& curve, double tolerance, const Rect& rect)
{
    return curveAgainstRect(curve, usableTolerance(tolerance), rect, Test::Intersects, 0);
}

bool curvedLineInsideRect(const ParamCurve& curve, double tolerance, const Rect& rect)
{
    return curveAgainstRect(curve, usableTolerance(tolerance), rect, Test::Inside, 0);
}

// Stops at the first segment that meets the rectangle. A path needs a leading MoveTo and at least
// one more element to count.
bool intersectsRectWithBezier(const Rect& rect, const BezierPath& path)
{
    const auto& elements = path.elements();
    if (elements.size() < 2 || elements.front().kind != BezierPath::ElementKind::MoveTo)
        return false;
    // The line width only sets how finely curves are halved; straight segments are tested as lines
    // without width.
    const double tolerance = path.lineWidth() + 1.0;
    Point current = elements.front().points[0];
    Point subpathStart = current;
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const auto& e = elements[i];
        switch (e.kind) {
        case BezierPath::ElementKind::MoveTo: current = subpathStart = e.points[0]; break;
        case BezierPath::ElementKind::LineTo: {
            ParamLine line;
            param_line(line, current, e.points[0]);
            if (straightLineIntersectsRect(line, rect))
                return true;
            current = e.points[0];
            break;
        }
        case BezierPath::ElementKind::CurveTo: {
            ParamCurve curve;
            param_curve(curve, current, e.points[2], e.points[0], e.points[1]);
            if (curvedLineIntersectsRect(curve, tolerance, rect))
                return true;
            current = e.points[2];
            break;
        }
        // The closing segment is an edge like any other, and drawing goes on from the subpath's
        // start after it.
        case BezierPath::ElementKind::ClosePath: {
            ParamLine line;
            param_line(line, current, subpathStart);
            if (straightLineIntersectsRect(line, rect))
                return true;
            current = subpathStart;
            break;
        }
        }
    }
    return false;
}

// Unlike the intersection test, one segment that fails settles the answer as false.
bool containPathPointInRectPath(const Rect& rect, const BezierPath& path, double strokeWidth)
{
    const auto& elements = path.elements();
    if (elements.empty())
        return false;
    if (rect.containsRect(path.bounds()))
        return true;
    if (elements.front().kind != BezierPath::ElementKind::MoveTo)
        return false;
    Point current = elements.front().points[0];
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const auto& e = elements[i];
        switch (e.kind) {
        case BezierPath::ElementKind::MoveTo:
            if (!rect.containsPoint(e.points[0]))
                return false;
            current = e.points[0];
            break;
        // Both ends suffice for a straight segment, because a rectangle is convex.
        case BezierPath::ElementKind::LineTo:
            if (!rect.containsPoint(current) || !rect.containsPoint(e.points[0]))
                return false;
            current = e.points[0];
            break;
        case BezierPath::ElementKind::CurveTo: {
            ParamCurve curve;
            param_curve(curve, current, e.points[2], e.points[0], e.points[1]);
            if (!curvedLineInsideRect(curve, strokeWidth, rect))
                return false;
            current = e.points[2];
            break;
        }
        case BezierPath::ElementKind::ClosePath: break;
        }
    }
    return true;
}
