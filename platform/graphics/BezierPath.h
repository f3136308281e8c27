#pragma once

#include "platform/graphics/Geometry.h"

#include <QPainterPath>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class QPainter;
class QPen;

namespace platform {

// An outline of straight and cubic Bézier segments with the stroke style used to draw it
// (line width, join, cap, miter limit, dash pattern) and the winding rule used to fill it.
// Elements are kept as given: a path may start without a move-to (it then starts at (0, 0)
// when drawn or measured). Derived data (bounds, the Qt path) is cached and rebuilt after a
// change; a path is a value and is not meant to be shared between threads while it changes.
class BezierPath {
public:
    enum class ElementKind { MoveTo, LineTo, CurveTo, ClosePath };
    enum class LineCap { Butt, Round, Square };
    enum class LineJoin { Miter, Round, Bevel };
    enum class WindingRule { NonZero, EvenOdd };

    // One element: MoveTo and LineTo use points[0]; CurveTo holds control point 1, control
    // point 2 and the end point in points[0..2]; ClosePath uses none.
    struct Element {
        ElementKind kind = ElementKind::MoveTo;
        std::array<Point, 3> points {};

        friend bool operator==(const Element&, const Element&) = default;
    };

    static constexpr double kDefaultFlatness = 0.6;

    BezierPath() = default;

    static BezierPath bezierPathWithRect(const Rect& rect);
    static BezierPath bezierPathWithOvalInRect(const Rect& rect);

    // Building.
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point end, Point controlPoint1, Point controlPoint2);
    void closePath();
    void removeAllPoints();
    // Adds another path's elements (not its style).
    void appendBezierPath(const BezierPath& other);
    // Four-sided closed sub-path: minX/minY, maxX/minY, maxX/maxY, minX/maxY.
    void appendRect(const Rect& rect);
    // Closed ellipse of four curves inscribed in the rectangle, starting at (maxX, midY).
    void appendOvalInRect(const Rect& rect);
    void reserve(std::size_t elementCount) { m_elements.reserve(elementCount); }

    // Elements.
    bool isEmpty() const { return m_elements.empty(); }
    std::size_t elementCount() const { return m_elements.size(); }
    const Element& elementAt(std::size_t index) const { return m_elements[index]; }
    const std::vector<Element>& elements() const { return m_elements; }
    // The end point of the last element (the sub-path's start after a close); none when empty.
    std::optional<Point> currentPoint() const;

    // Geometry. bounds() is the box of the outline itself (curves measured tightly, line width
    // not included); controlPointBounds() the box of every stored point. Both are the zero
    // rectangle for an empty path.
    Rect bounds() const;
    Rect controlPointBounds() const;
    // The same outline with every curve replaced by lines that stay within `flatness` of it.
    BezierPath bezierPathByFlatteningPath(double flatness = kDefaultFlatness) const;
    void transformUsingAffineTransform(const AffineTransform& transform);
    BezierPath transformed(const AffineTransform& transform) const;

    // Hit tests. containsPoint fills every sub-path (closed implicitly) with the winding rule.
    // strokeContainsPoint is true when the point lies within lineWidth / 2 + tolerance of the
    // outline (ends counted as round; a lone move-to counts as a dot).
    bool containsPoint(Point p) const;
    bool strokeContainsPoint(Point p, double tolerance = 0.0) const;

    // Style.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    LineCap lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCap cap) { m_lineCap = cap; }
    void setLineJoinStyle(LineJoin join) { m_lineJoin = join; }
    void setMiterLimit(double limit) { m_miterLimit = limit; }
    double flatness() const { return m_flatness; }
    void setWindingRule(WindingRule rule);
    // Dash lengths in points, alternating dash and gap; an odd count repeats once more
    // (one value gives equal dashes and gaps). Empty means solid.
    void setLineDash(std::vector<double> pattern, double phase = 0.0);

    // Drawing. The Qt path is cached until the path changes.
    const QPainterPath& toQPainterPath() const;
    // A pen of the path's style with the given pen's brush (colour).
    QPen penWithStyle(const QPen& base) const;
    // Strokes with the painter's current pen colour and this path's style.
    void stroke(QPainter& painter) const;
    // Fills with the painter's current brush and this path's winding rule.
    void fill(QPainter& painter) const;

private:
    void invalidate();
    template <typename SegmentFn>
    void forEachFlatSegment(double flatness, SegmentFn&& fn) const;

    std::vector<Element> m_elements;
    double m_lineWidth = 1.0;
    LineCap m_lineCap = LineCap::Butt;
    LineJoin m_lineJoin = LineJoin::Miter;
    double m_miterLimit = 10.0;
    double m_flatness = kDefaultFlatness;
    WindingRule m_windingRule = WindingRule::NonZero;
    std::vector<double> m_dash;
    double m_dashPhase = 0.0;

    mutable std::optional<Rect> m_boundsCache;
    mutable std::optional<QPainterPath> m_qpathCache;
};

} // namespace platform
