#include "platform/graphics/StrokeOutline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace platform {

namespace {

double cross(Point a, Point b)
{
    return a.x * b.y - a.y * b.x;
}

double dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

Point operator+(Point a, Point b)
{
    return Point(a.x + b.x, a.y + b.y);
}

Point operator-(Point a, Point b)
{
    return Point(a.x - b.x, a.y - b.y);
}

Point operator*(double factor, Point a)
{
    return Point(factor * a.x, factor * a.y);
}

Point operator-(Point a)
{
    return Point(-a.x, -a.y);
}

// Writes the outline of runs of points into a path. Directions and normals are unit vectors; the normal of a
// direction d is d turned by a quarter towards positive y, (-d.y, d.x). Arcs turn the other way, from the
// normal over the direction: positive y turned towards positive x.
class OutlineWriter {
public:
    OutlineWriter(QPainterPath& path, double width, double tolerance) : m_path(path), m_radius(width / 2.0)
    {
        // The largest step whose chord stays within the tolerance: radius (1 - cos(step / 2)) <= tolerance. At
        // least 8 and at most 2048 steps a circle.
        constexpr double kPi = std::numbers::pi;
        double step = kPi / 4.0;
        if (tolerance < m_radius)
            step = std::min(step, 2.0 * std::acos(1.0 - tolerance / m_radius));
        step = std::max(step, kPi / 1024.0);
        m_cosStep = std::cos(step);
        m_sinStep = std::sin(step);
    }

    void run(const std::vector<Point>& points)
    {
        m_points.clear();
        for (const Point& point : points)
            if (std::isfinite(point.x) && std::isfinite(point.y) && (m_points.empty() || !(point == m_points.back())))
                m_points.push_back(point);
        if (m_points.empty())
            return;
        if (m_points.size() == 1) {
            disc(m_points.front());
            return;
        }
        m_directions.clear();
        for (std::size_t index = 0; index + 1 < m_points.size(); ++index) {
            const Point step = m_points[index + 1] - m_points[index];
            m_directions.push_back((1.0 / std::hypot(step.x, step.y)) * step);
        }
        const Point first = m_points.front() + m_radius * normal(m_directions.front());
        m_path.moveTo(first.x, first.y);
        side(false);
        side(true);
        m_path.closeSubpath();
    }

private:
    static Point normal(Point direction) { return Point(-direction.y, direction.x); }

    void lineTo(Point point) { m_path.lineTo(point.x, point.y); }

    // From the last point, centre + radius * from, round the centre to centre + radius * to.
    void arc(Point centre, Point from, Point to)
    {
        Point at = from;
        for (int steps = 0; steps < 2048; ++steps) {
            if (cross(at, to) <= 0.0 && dot(at, to) >= m_cosStep)
                break;
            at = Point(at.x * m_cosStep + at.y * m_sinStep, at.y * m_cosStep - at.x * m_sinStep);
            lineTo(centre + m_radius * at);
        }
        lineTo(centre + m_radius * to);
    }

    void disc(Point centre)
    {
        const Point start = centre + Point(m_radius, 0.0);
        m_path.moveTo(start.x, start.y);
        const Point quarters[] = {Point(1, 0), Point(0, -1), Point(-1, 0), Point(0, 1), Point(1, 0)};
        for (int quarter = 0; quarter < 4; ++quarter)
            arc(centre, quarters[quarter], quarters[quarter + 1]);
        m_path.closeSubpath();
    }

    // One side, from the last point written (the start of the first segment's offset) round the far end. The
    // way back walks the points in reverse, so its directions and normals are the other way round.
    void side(bool back)
    {
        const std::size_t count = m_points.size();
        const auto point = [&](std::size_t index) { return back ? m_points[count - 1 - index] : m_points[index]; };
        const auto direction = [&](std::size_t index) {
            return back ? -m_directions[count - 2 - index] : m_directions[index];
        };
        Point segmentStart = point(0) + m_radius * normal(direction(0));
        for (std::size_t index = 0; index + 1 < count; ++index) {
            const Point centre = point(index);
            const Point next = direction(index);
            const Point nextNormal = normal(next);
            if (index > 0) {
                const Point previous = direction(index - 1);
                const Point previousNormal = normal(previous);
                if (cross(previous, next) > 0.0) {
                    // The turn goes towards this side: the two offsets cross near the point.
                    const Point lineEnd = centre + m_radius * previousNormal;
                    const Point nextStart = centre + m_radius * nextNormal;
                    const Point nextEnd = point(index + 1) + m_radius * nextNormal;
                    if (const std::optional<Point> meeting = crossing(segmentStart, lineEnd, nextStart, nextEnd)) {
                        m_path.setElementPositionAt(m_path.elementCount() - 1, meeting->x, meeting->y);
                        segmentStart = *meeting;
                    } else {
                        lineTo(centre);
                        lineTo(nextStart);
                        segmentStart = nextStart;
                    }
                } else {
                    arc(centre, previousNormal, nextNormal);
                    segmentStart = centre + m_radius * nextNormal;
                }
            }
            lineTo(point(index + 1) + m_radius * nextNormal);
        }
        // Round the end: from the normal over the direction to the other normal.
        const Point last = direction(count - 2);
        arc(point(count - 1), normal(last), last);
        arc(point(count - 1), last, -normal(last));
    }

    // Where the segments a0-a1 and b0-b1 cross, ends included; none when they do not.
    static std::optional<Point> crossing(Point a0, Point a1, Point b0, Point b1)
    {
        const Point e = a1 - a0;
        const Point f = b1 - b0;
        const double denominator = cross(e, f);
        if (denominator == 0.0 || !std::isfinite(denominator))
            return std::nullopt;
        const Point g = b0 - a0;
        const double t = cross(g, f) / denominator;
        const double u = cross(g, e) / denominator;
        if (!(t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0))
            return std::nullopt;
        return a0 + t * e;
    }

    QPainterPath& m_path;
    double m_radius;
    double m_cosStep = 1.0;
    double m_sinStep = 0.0;
    std::vector<Point> m_points;
    std::vector<Point> m_directions;
};

} // namespace

QPainterPath roundStrokeOutline(std::span<const std::vector<Point>> runs, double width, double tolerance)
{
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    if (!(width > 0.0) || !std::isfinite(width) || !(tolerance > 0.0))
        return outline;
    std::size_t points = 0;
    for (const auto& run : runs)
        points += run.size();
    outline.reserve(static_cast<int>(std::min<std::size_t>(4 * points + 32, 1u << 20)));
    OutlineWriter writer(outline, width, tolerance);
    for (const auto& run : runs)
        writer.run(run);
    return outline;
}

QPainterPath roundStrokeOutline(const BezierPath& path, double tolerance)
{
    std::vector<std::vector<Point>> runs;
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.kind) {
        case BezierPath::ElementKind::MoveTo:
            if (runs.empty() || runs.back().empty() || !(runs.back().back() == element.points[0]))
                runs.emplace_back();
            if (runs.back().empty())
                runs.back().push_back(element.points[0]);
            break;
        case BezierPath::ElementKind::LineTo:
        case BezierPath::ElementKind::CurveTo: {
            const Point end = element.kind == BezierPath::ElementKind::LineTo ? element.points[0] : element.points[2];
            if (runs.empty())
                runs.push_back({Point()});
            runs.back().push_back(end);
            break;
        }
        case BezierPath::ElementKind::ClosePath:
            if (!runs.empty() && !runs.back().empty())
                runs.back().push_back(runs.back().front());
            break;
        }
    }
    return roundStrokeOutline(runs, path.lineWidth(), tolerance);
}

} // namespace platform
