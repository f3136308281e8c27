#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

class QPointF;
class QRectF;
class QSizeF;
class QTransform;

namespace platform {

// A point in page or view coordinates (points, doubles).
struct Point {
    double x = 0.0;
    double y = 0.0;

    Point() = default;
    Point(double px, double py) : x(px), y(py) {}

    friend bool operator==(const Point&, const Point&) = default;

    QPointF toQPointF() const;
    static Point fromQPointF(const QPointF& p);
};

// A width and a height (points, doubles). Negative values are kept as given.
struct Size {
    double width = 0.0;
    double height = 0.0;

    Size() = default;
    Size(double w, double h) : width(w), height(h) {}

    friend bool operator==(const Size&, const Size&) = default;

    QSizeF toQSizeF() const;
};

// A rectangle given by its origin (the corner with the smaller coordinates) and its size.
// minX is origin.x and maxX is origin.x + width; nothing is normalised behind the caller's back.
// The three predicates containsPoint, containsRect and intersectsRect have the exact meanings
// the drawing objects rely on (right and bottom edges excluded for points).
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    friend bool operator==(const Rect&, const Rect&) = default;

    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double midX() const { return origin.x + size.width * 0.5; }
    double maxX() const { return origin.x + size.width; }
    double minY() const { return origin.y; }
    double midY() const { return origin.y + size.height * 0.5; }
    double maxY() const { return origin.y + size.height; }

    // True when width or height is not positive.
    bool isEmpty() const { return !(size.width > 0.0) || !(size.height > 0.0); }

    // minX <= x < maxX and minY <= y < maxY.
    bool containsPoint(Point p) const;
    // minX <= x <= maxX and minY <= y <= maxY: the hit area of a control, whose every edge answers (a
    // pixel on a control's top row lies at its maxY once flipped into screen coordinates).
    bool containsPointIncludingEdges(Point p) const;
    // `other` has positive width and height and lies within this rectangle; edges may coincide.
    bool containsRect(const Rect& other) const;
    // Both have positive width and height and their interiors overlap.
    bool intersectsRect(const Rect& other) const;

    // Origin moved by (dx, dy), size shrunk by 2dx, 2dy (negative values grow the rectangle).
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // The smallest rectangle holding both; an empty rectangle does not take part
    // (two empty rectangles give the zero rectangle).
    Rect unionWith(const Rect& other) const;
    // The common part, or the zero rectangle when the two do not intersect.
    Rect intersectionWith(const Rect& other) const;
    // Origin rounded down and far corner rounded up to whole numbers; empty gives zero.
    Rect integral() const;

    QRectF toQRectF() const;
    static Rect fromQRectF(const QRectF& r);
};

// The rectangle with corners a and b, whichever order they come in.
Rect rectWithCorners(Point a, Point b);

// The smallest upright rectangle that holds every point added; the zero rectangle before the first.
class PointBounds {
public:
    void add(Point p);
    Rect rect() const;

private:
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    bool m_any = false;
};

// The smallest upright rectangle that holds the points; the zero rectangle for none.
Rect boundingRectOfPoints(std::span<const Point> points);

// A coordinate rounded to single precision, as window geometry is computed in single precision: frames
// and scales that must come out exactly so are passed through this.
inline double singlePrecision(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

// A 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// translate, rotate and scale act before the existing transform (the new step is applied to a
// point first), so building "translate to centre, rotate, translate back" turns about the centre.
class AffineTransform {
public:
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    AffineTransform() = default;
    AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_)
    {
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    bool isIdentity() const { return *this == AffineTransform(); }

    void translate(double dx, double dy);
    void rotateByDegrees(double degrees);
    void rotateByRadians(double radians);
    void scale(double s) { scale(s, s); }
    void scale(double sx, double sy);
    // other is applied after this transform.
    void appendTransform(const AffineTransform& other);
    // other is applied before this transform.
    void prependTransform(const AffineTransform& other);
    // Inverts in place; false (and unchanged) when the transform is singular.
    bool invert();
    std::optional<AffineTransform> inverted() const;

    Point transformPoint(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The linear part only (no translation).
    Size transformSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

    QTransform toQTransform() const;
    static AffineTransform fromQTransform(const QTransform& t);
};

// Text forms "{x, y}", "{w, h}" and "{{x, y}, {w, h}}". Numbers are written in the shortest form
// that reads back to the same double, independent of the process locale.
std::string stringFromPoint(Point p);
std::string stringFromSize(Size s);
std::string stringFromRect(const Rect& r);

// Parsers read the numbers of the text in order, whatever separates them; missing numbers are 0.
Point pointFromString(std::string_view text);
Size sizeFromString(std::string_view text);
Rect rectFromString(std::string_view text);

} // namespace platform
