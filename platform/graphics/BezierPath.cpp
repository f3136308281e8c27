/*
 * Keeps an outline as a list of elements and derives measurements, hit tests and Qt drawing from
 * it. Editing calls append to or rewrite that list and then drop the two caches, which bounds()
 * and toQPainterPath() refill on their next call. Hit tests first reject by bounds(), then walk
 * straight pieces from forEachFlatSegment(), which splits curves with the same helpers that
 * bezierPathByFlatteningPath() uses. Style values matter only when a pen is built or a stroke is
 * tested, except the winding rule, which is also stored in the cached Qt path.
 */
#include "platform/graphics/BezierPath.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Ellipse quadrant control distance for a unit radius.
constexpr double kKappa = 0.5522847498307936;
// Curves are split finely enough for hit tests to be off by at most this much.
constexpr double kHitFlatness = 0.1;
// Bounds the work spent on one huge curve. At a flatness of 0.1 the cap is reached when the
// largest second difference is about 2.2 million units; beyond that the flatness is no longer
// guaranteed.
constexpr int kMaxCurveSegments = 4096;

// Weights the four points with the cubic Bernstein polynomials, which sum to 1. The flattening
// loops call it only for inner values of t and take the end points from the element itself, so
// rounding cannot open gaps between neighbouring curves.
Point cubicPoint(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t)
{
    const double mt = 1.0 - t;
    const double w0 = mt * mt * mt, w1 = 3.0 * mt * mt * t, w2 = 3.0 * mt * t * t, w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// Number of equal parameter steps that keep the chords of a cubic within `flatness` of it:
// the chord error of n uniform steps is at most max|B''| / (8 n^2), and max|B''| is six times
// the largest second difference of the control points.
int curveSegmentCount(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double flatness)
{
    const double ax = p0.x - 2.0 * p1.x + p2.x, ay = p0.y - 2.0 * p1.y + p2.y;
    const double bx = p1.x - 2.0 * p2.x + p3.x, by = p1.y - 2.0 * p2.y + p3.y;
    const double m = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    // A zero, negative or NaN flatness fails the comparison and becomes 1e-6, which keeps the
    // division below finite for ordinary points.
    const double f = flatness > 1e-6 ? flatness : 1e-6;
    // Solves the error bound for n: 6m / (8n²) <= f gives n = sqrt(0.75 m / f). For the points
    // (0,0), (0,10), (10,10), (10,0), m is 14.14, so f = 0.1 gives sqrt(106.1) = 10.3 and thus 11
    // steps.
    const double n = std::ceil(std::sqrt(0.75 * m / f));
    // Written as a negation so that NaN also ends here. A curve with evenly spaced control points
    // on a line has m = 0 and needs one chord.
    if (!(n >= 1.0))
        return 1;
    // The cap is tested while n is still a double, because converting an infinite or very large
    // value to int would be undefined.
    return n > kMaxCurveSegments ? kMaxCurveSegments : static_cast<int>(n);
}

// Roots in (0, 1) of the derivative of one coordinate of a cubic.
int cubicExtremaParameters(double p0, double p1, double p2, double p3, double out[2])
{
    // The derivative is 3(at² + bt + c); the factor 3 does not move the roots and is left out. For
    // the coordinates 0, 10, 10, 0 this gives a = 0, b = -20, c = 10, so the linear branch finds t
    // = 0.5.
    const double a = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
    const double b = 2.0 * (p0 - 2.0 * p1 + p2);
    const double c = p1 - p0;
    int count = 0;
    // The ends 0 and 1 are excluded because bounds() adds both end points itself. At most two
    // roots are kept per call, which is what the size of the output array relies on.
    auto keep = [&](double t) {
        if (t > 0.0 && t < 1.0)
            out[count++] = t;
    };
    // Without the cubic term the quadratic formula would divide by about zero. If b vanishes too,
    // the derivative is constant and the extremes lie at the end points.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            keep(-c / b);
        return count;
    }
    const double disc = b * b - 4.0 * a * c;
    // No real root means the coordinate runs in one direction along the whole curve. A
    // discriminant of zero stores the same root twice, which does no harm to a bounding box.
    if (disc < 0.0)
        return count;
    const double s = std::sqrt(disc);
    keep((-b + s) / (2.0 * a));
    keep((-b - s) / (2.0 * a));
    return count;
}

// Projects p onto the line through a and b and clamps the result to the segment; a segment of zero
// length measures the distance to a. For p = (3,4), a = (0,0), b = (2,0), t is 1.5, clamped to 1,
// and the result is 1 + 16 = 17. The square is returned so that callers can compare without a
// root.
double distanceSquaredToSegment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    if (len2 > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

} // namespace

BezierPath BezierPath::bezierPathWithRect(const Rect& rect)
{
    BezierPath path;
    path.appendRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const Rect& rect)
{
    BezierPath path;
    path.appendOvalInRect(rect);
    return path;
}

// Has to follow each change of m_elements in a path that may already have been measured or drawn.
// It also destroys the object behind a reference returned earlier by toQPainterPath().
void BezierPath::invalidate()
{
    m_boundsCache.reset();
    m_qpathCache.reset();
}

void BezierPath::moveTo(Point p)
{
    m_elements.push_back({ElementKind::MoveTo, {p, Point(), Point()}});
    invalidate();
}

void BezierPath::lineTo(Point p)
{
    m_elements.push_back({ElementKind::LineTo, {p, Point(), Point()}});
    invalidate();
}

void BezierPath::curveTo(Point end, Point controlPoint1, Point controlPoint2)
{
    // The end point comes first in the parameters but last in the element, so code reading a curve
    // takes points[2] as its end.
    m_elements.push_back({ElementKind::CurveTo, {controlPoint1, controlPoint2, end}});
    invalidate();
}

void BezierPath::closePath()
{
    m_elements.push_back({ElementKind::ClosePath, {}});
    invalidate();
}

void BezierPath::removeAllPoints()
{
    m_elements.clear();
    invalidate();
}

// If the other path starts without a move-to, its first line or curve continues from this path's
// current point, not from (0, 0) as it would alone.
void BezierPath::appendBezierPath(const BezierPath& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    invalidate();
}

void BezierPath::appendRect(const Rect& rect)
{
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    closePath();
}

void BezierPath::appendOvalInRect(const Rect& rect)
{
    const double cx = rect.midX(), cy = rect.midY();
    const double rx = rect.width() * 0.5, ry = rect.height() * 0.5;
    // For a rectangle 100 wide and 50 high at the origin, kx is 27.61 and ky 13.81. The first
    // curve then runs from (100,25) to (50,50) with control points (100,38.81) and (77.61,50).
    const double kx = rx * kKappa, ky = ry * kKappa;
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closePath();
}

std::optional<Point> BezierPath::currentPoint() const
{
    if (m_elements.empty())
        return std::nullopt;
    // The list is replayed from the front because a close returns to the start of its sub-path,
    // which the last element alone does not tell. The cost grows with the number of elements.
    Point subpathStart;
    Point current;
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case ElementKind::MoveTo: subpathStart = current = e.points[0]; break;
        case ElementKind::LineTo: current = e.points[0]; break;
        case ElementKind::CurveTo: current = e.points[2]; break;
        case ElementKind::ClosePath: current = subpathStart; break;
        }
    }
    return current;
}

Rect BezierPath::bounds() const
{
    if (m_boundsCache)
        return *m_boundsCache;
    PointBounds box;
    Point current; // a path that starts without a move-to starts at (0, 0)
    Point subpathStart;
    bool started = false;
    // Adds the implied (0, 0) start only when a line or curve really draws from it; a path that
    // begins with a move-to to (50,50) must not have its box stretched to the origin.
    auto ensureStarted = [&] {
        if (!started) {
            box.add(current);
            started = true;
        }
    };
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case ElementKind::MoveTo:
            current = subpathStart = e.points[0];
            box.add(current);
            started = true;
            break;
        case ElementKind::LineTo:
            ensureStarted();
            current = e.points[0];
            box.add(current);
            break;
        case ElementKind::CurveTo: {
            ensureStarted();
            // p0 refers to current itself, so current may move on only after the extrema have been
            // evaluated.
            const Point& p0 = current;
            const Point& p1 = e.points[0];
            const Point& p2 = e.points[1];
            const Point& p3 = e.points[2];
            box.add(p3);
            // Room for two roots per axis; the y roots are stored behind the x roots. With the
            // points (0,0), (0,10), (10,10), (10,0) only y has an inner root, t = 0.5 with y =
            // 7.5, so the box is 10 by 7.5 and not 10 by 10.
            double ts[4];
            int n = cubicExtremaParameters(p0.x, p1.x, p2.x, p3.x, ts);
            n += cubicExtremaParameters(p0.y, p1.y, p2.y, p3.y, ts + n);
            for (int i = 0; i < n; ++i)
                box.add(cubicPoint(p0, p1, p2, p3, ts[i]));
            current = p3;
            break;
        }
        case ElementKind::ClosePath: current = subpathStart; break;
        }
    }
    m_boundsCache = box.rect();
    return *m_boundsCache;
}

// A Bézier curve stays inside the hull of its control points, so this box is cheap to get but may
// be larger than bounds(). It is not cached and leaves out the implied (0, 0) start.
Rect BezierPath::controlPointBounds() const
{
    PointBounds box;
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case ElementKind::MoveTo:
        case ElementKind::LineTo: box.add(e.points[0]); break;
        case ElementKind::CurveTo:
            box.add(e.points[0]);
            box.add(e.points[1]);
            box.add(e.points[2]);
            break;
        case ElementKind::ClosePath: break;
        }
    }
    return box.rect();
}

// Calls fn(a, b) for every straight piece of the outline, curves split within `flatness`.
// A sub-path without a close element ends with fn(a, b, true), its implicit closing piece
// (filling counts it, stroking does not); a sub-path that is only a move-to gives one piece of
// zero length.
template <typename SegmentFn>
void BezierPath::forEachFlatSegment(double flatness, SegmentFn&& fn) const
{
    Point current;
    Point subpathStart;
    bool drewInSubpath = false;
    bool openSubpath = false;
    // Ends a sub-path that no close element ended. An outline that already returned to its start
    // gives no extra piece. Since fn is called with two or three arguments, callbacks need a
    // default for the third.
    auto finishSubpath = [&] {
        if (openSubpath && !drewInSubpath)
            fn(subpathStart, subpathStart);
        else if (openSubpath && current != subpathStart)
            fn(current, subpathStart, /*implicitClose=*/true);
        openSubpath = false;
        drewInSubpath = false;
    };
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case ElementKind::MoveTo:
            finishSubpath();
            current = subpathStart = e.points[0];
            openSubpath = true;
            break;
        case ElementKind::LineTo:
            // Drawing without a move-to starts a new sub-path at the current point: (0, 0) at the
            // beginning of the path, or the start of the sub-path just closed.
            if (!openSubpath) {
                subpathStart = current;
                openSubpath = true;
            }
            fn(current, e.points[0]);
            drewInSubpath = true;
            current = e.points[0];
            break;
        case ElementKind::CurveTo: {
            if (!openSubpath) {
                subpathStart = current;
                openSubpath = true;
            }
            const Point p0 = current;
            const int n = curveSegmentCount(p0, e.points[0], e.points[1], e.points[2], flatness);
            Point previous = p0;
            for (int i = 1; i < n; ++i) {
                const Point next = cubicPoint(p0, e.points[0], e.points[1], e.points[2], static_cast<double>(i) / n);
                fn(previous, next);
                previous = next;
            }
            // The last piece ends at the stored point, not at a computed one, so consecutive
            // pieces share their ends exactly and the winding count sees a continuous outline.
            fn(previous, e.points[2]);
            drewInSubpath = true;
            current = e.points[2];
            break;
        }
        case ElementKind::ClosePath:
            // An explicit closing piece is passed without the implicit flag, so stroke tests count
            // it. Clearing openSubpath below keeps finishSubpath() from closing the same sub-path
            // again.
            if (openSubpath) {
                if (drewInSubpath)
                    fn(current, subpathStart);
                else
                    fn(subpathStart, subpathStart);
            }
            current = subpathStart;
            openSubpath = false;
            drewInSubpath = false;
            break;
        }
    }
    finishSubpath();
}

BezierPath BezierPath::bezierPathByFlatteningPath(double flatness) const
{
    BezierPath flat;
    flat.m_lineWidth = m_lineWidth;
    flat.m_lineCap = m_lineCap;
    flat.m_lineJoin = m_lineJoin;
    flat.m_miterLimit = m_miterLimit;
    flat.m_flatness = m_flatness;
    flat.m_windingRule = m_windingRule;
    flat.m_dash = m_dash;
    flat.m_dashPhase = m_dashPhase;
    flat.m_elements.reserve(m_elements.size());
    Point current;
    Point subpathStart;
    for (const Element& e : m_elements) {
        if (e.kind != ElementKind::CurveTo) {
            flat.m_elements.push_back(e);
            if (e.kind == ElementKind::MoveTo)
                subpathStart = e.points[0];
            current = e.kind == ElementKind::ClosePath ? subpathStart : e.points[0];
            continue;
        }
        const Point p0 = current;
        // With the points (0,0), (0,10), (10,10), (10,0) and a flatness of 0.6, sqrt(17.7) = 4.2
        // gives five lines in place of the curve.
        const int n = curveSegmentCount(p0, e.points[0], e.points[1], e.points[2], flatness);
        for (int i = 1; i < n; ++i)
            flat.m_elements.push_back({ElementKind::LineTo,
                {cubicPoint(p0, e.points[0], e.points[1], e.points[2], static_cast<double>(i) / n), Point(), Point()}});
        flat.m_elements.push_back({ElementKind::LineTo, {e.points[2], Point(), Point()}});
        current = e.points[2];
    }
    return flat;
}

void BezierPath::transformUsingAffineTransform(const AffineTransform& transform)
{
    for (Element& e : m_elements) {
        // Only points in use are mapped, so unused slots keep their defaults and do not disturb
        // element comparison. Mapping the control points maps the curve exactly, as the transform
        // is affine. The line width and dashes are not scaled.
        const int count = e.kind == ElementKind::CurveTo ? 3 : e.kind == ElementKind::ClosePath ? 0 : 1;
        for (int i = 0; i < count; ++i)
            e.points[i] = transform.transformPoint(e.points[i]);
    }
    invalidate();
}

BezierPath BezierPath::transformed(const AffineTransform& transform) const
{
    BezierPath copy = *this;
    copy.transformUsingAffineTransform(transform);
    return copy;
}

bool BezierPath::containsPoint(Point p) const
{
    if (m_elements.empty())
        return false;
    const Rect box = bounds();
    // Rejecting by the box is exact here, because implicit closing lines and chords join points of
    // the outline and cannot leave it.
    if (p.x < box.minX() || p.x > box.maxX() || p.y < box.minY() || p.y > box.maxY())
        return false;
    int winding = 0;
    forEachFlatSegment(kHitFlatness, [&](Point a, Point b, bool = false) {
        const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // Each piece includes its lower y and excludes its upper one, so a vertex level with p is
        // not counted twice and horizontal pieces count nothing. For (5,5) in a square from (0,0)
        // to (10,10), only the edge at x = 10 counts, with cross = 50, giving a winding of 1.
        if (a.y <= p.y) {
            if (b.y > p.y && cross > 0.0)
                ++winding;
        } else if (b.y <= p.y && cross < 0.0) {
            --winding;
        }
    });
    // The remainder may be -1 for a negative winding, hence the comparison with 0. Two overlapping
    // rectangles drawn in the same direction give 2, which is inside for NonZero and outside for
    // EvenOdd.
    return m_windingRule == WindingRule::NonZero ? winding != 0 : (winding % 2) != 0;
}

bool BezierPath::strokeContainsPoint(Point p, double tolerance) const
{
    if (m_elements.empty())
        return false;
    // A width of 4 with a tolerance of 1 reaches 3 units to either side. A strongly negative
    // tolerance stops at 0, since squaring a negative reach would make it positive again.
    const double reach = std::max(0.0, m_lineWidth * 0.5 + tolerance);
    const Rect box = bounds();
    if (p.x < box.minX() - reach || p.x > box.maxX() + reach || p.y < box.minY() - reach || p.y > box.maxY() + reach)
        return false;
    const double reach2 = reach * reach;
    bool hit = false;
    forEachFlatSegment(kHitFlatness, [&](Point a, Point b, bool implicitClose = false) {
        // The walk cannot be stopped early, so after the first hit the remaining pieces merely
        // skip the distance calculation.
        if (!hit && !implicitClose && distanceSquaredToSegment(p, a, b) <= reach2)
            hit = true;
    });
    return hit;
}

void BezierPath::setWindingRule(WindingRule rule)
{
    m_windingRule = rule;
    // The fill rule is part of the cached Qt path. The bounds do not depend on it and stay cached;
    // the other style setters need no reset because the pen is built anew for each stroke.
    m_qpathCache.reset();
}

void BezierPath::setLineDash(std::vector<double> pattern, double phase)
{
    m_dash = std::move(pattern);
    m_dashPhase = phase;
}

const QPainterPath& BezierPath::toQPainterPath() const
{
    if (m_qpathCache)
        return *m_qpathCache;
    QPainterPath path;
    path.setFillRule(m_windingRule == WindingRule::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
    path.reserve(static_cast<int>(m_elements.size() + m_elements.size() / 2));
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case ElementKind::MoveTo: path.moveTo(e.points[0].x, e.points[0].y); break;
        case ElementKind::LineTo: path.lineTo(e.points[0].x, e.points[0].y); break;
        case ElementKind::CurveTo:
            path.cubicTo(e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case ElementKind::ClosePath: path.closeSubpath(); break;
        }
    }
    m_qpathCache = std::move(path);
    return *m_qpathCache;
}

QPen BezierPath::penWithStyle(const QPen& base) const
{
    // Takes only the brush from the given pen; its width, caps, joins and dashes are not carried
    // over.
    QPen pen(base.brush(), m_lineWidth);
    switch (m_lineCap) {
    case LineCap::Butt: pen.setCapStyle(Qt::FlatCap); break;
    case LineCap::Round: pen.setCapStyle(Qt::RoundCap); break;
    case LineCap::Square: pen.setCapStyle(Qt::SquareCap); break;
    }
    switch (m_lineJoin) {
    case LineJoin::Miter: pen.setJoinStyle(Qt::MiterJoin); break;
    case LineJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case LineJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    }
    // Qt measures the miter limit in half line widths and dashes in line widths.
    pen.setMiterLimit(m_miterLimit * 0.5);
    if (!m_dash.empty()) {
        // Dividing by the width turns lengths into Qt's units: a width of 2 with dashes 6, 4 gives
        // 3, 2. A width of zero or less divides by 1 instead.
        const double unit = m_lineWidth > 0.0 ? m_lineWidth : 1.0;
        QList<qreal> pattern;
        // Qt expects an even number of entries, so an odd pattern is written twice: 1, 2, 3
        // becomes 1, 2, 3, 1, 2, 3.
        const std::size_t count = m_dash.size() % 2 == 0 ? m_dash.size() : m_dash.size() * 2;
        pattern.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i)
            pattern.append(std::max(m_dash[i % m_dash.size()], 0.0) / unit);
        pen.setDashPattern(pattern);
        pen.setDashOffset(m_dashPhase / unit);
    }
    return pen;
}

void BezierPath::stroke(QPainter& painter) const
{
    const QPen saved = painter.pen();
    // The pen is passed to strokePath directly, so the painter keeps its own pen.
    painter.strokePath(toQPainterPath(), penWithStyle(saved));
}

void BezierPath::fill(QPainter& painter) const
{
    painter.fillPath(toQPainterPath(), painter.brush());
}

} // namespace platform
