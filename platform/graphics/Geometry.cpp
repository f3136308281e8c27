/*
 * Does the arithmetic of points, rectangles and affine transforms and converts them to and from Qt
 * types and text. Rectangles are compared through their edges, and emptiness is tested as "not
 * greater than zero", so a NaN extent counts as empty. Transform products go through one helper
 * whose argument order decides which step acts first. Text is written with nested braces but read
 * back by picking out numbers in order, so the reader does not depend on the punctuation.
 */
#include "platform/graphics/Geometry.h"

#include "platform/foundation/Numbers.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace platform {

QPointF Point::toQPointF() const
{
    return {x, y};
}
Point Point::fromQPointF(const QPointF& p)
{
    return {p.x(), p.y()};
}
QSizeF Size::toQSizeF() const
{
    return {width, height};
}

// Half-open edges give a point on a shared border to one neighbour: x = 10 lies in 10..20 but not
// in 0..10. A rectangle of zero width or height holds no point.
bool Rect::containsPoint(Point p) const
{
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Unlike containsPoint, a rectangle of zero size still contains its own origin here.
bool Rect::containsPointIncludingEdges(Point p) const
{
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::containsRect(const Rect& other) const
{
    if (!(other.size.width > 0.0) || !(other.size.height > 0.0))
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

bool Rect::intersectsRect(const Rect& other) const
{
    if (isEmpty() || other.isEmpty())
        return false;
    // Strict comparisons mean that touching is not overlap: 0..10 and 10..20 do not intersect.
    return other.minX() < maxX() && minX() < other.maxX() && other.minY() < maxY() && minY() < other.maxY();
}

Rect Rect::insetBy(double dx, double dy) const
{
    // The size is not clamped. A width of 10 inset by 6 becomes -2, which isEmpty() reports as
    // empty.
    return {origin.x + dx, origin.y + dy, size.width - 2.0 * dx, size.height - 2.0 * dy};
}

Rect Rect::offsetBy(double dx, double dy) const
{
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::unionWith(const Rect& other) const
{
    // Handled first because an empty rectangle still has an origin, which would otherwise stretch
    // the union towards it.
    if (isEmpty())
        return other.isEmpty() ? Rect() : other;
    if (other.isEmpty())
        return *this;
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersectionWith(const Rect& other) const
{
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that merely share an edge end here as well, and the result does not keep the
    // position of that edge. For 0..10 and 6..20 the edges are 6 and 10, giving a width of 4.
    if (!(x1 > x0) || !(y1 > y0))
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::integral() const
{
    if (isEmpty())
        return {};
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    // The size comes from the rounded edges, not from rounding the width: x = 0.6 with width 1
    // spans 0.6..1.6, so the result is 0..2 with width 2.
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

QRectF Rect::toQRectF() const
{
    return {origin.x, origin.y, size.width, size.height};
}
Rect Rect::fromQRectF(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

Rect rectWithCorners(Point p, Point q)
{
    // Corners (5, 1) and (2, 7) give origin (2, 1) and size 3 by 6.
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)};
}

void PointBounds::add(Point p)
{
    // The first point sets all four limits. Starting from the zero defaults would pull the origin
    // into the bounds of points that lie far from it.
    if (!m_any) {
        m_minX = m_maxX = p.x;
        m_minY = m_maxY = p.y;
        m_any = true;
        return;
    }
    m_minX = std::min(m_minX, p.x);
    m_maxX = std::max(m_maxX, p.x);
    m_minY = std::min(m_minY, p.y);
    m_maxY = std::max(m_maxY, p.y);
}

Rect PointBounds::rect() const
{
    // A single point, or points on one upright or level line, give a rectangle with a zero extent.
    // It keeps its position but counts as empty, so unionWith() would ignore it.
    return m_any ? Rect(m_minX, m_minY, m_maxX - m_minX, m_maxY - m_minY) : Rect();
}

Rect boundingRectOfPoints(std::span<const Point> points)
{
    PointBounds bounds;
    for (const Point& point : points)
        bounds.add(point);
    return bounds.rect();
}

// --- AffineTransform -------------------------------------------------------------------------

void AffineTransform::translate(double dx, double dy)
{
    // The shift acts before the existing transform, so it passes through the linear part: after
    // scale(2), translate(3, 0) adds 6 to tx.
    tx += a * dx + c * dy;
    ty += b * dx + d * dy;
}

void AffineTransform::rotateByDegrees(double degrees)
{
    // The result carries rounding error, so a turn by 360 degrees does not compare equal to the
    // identity.
    rotateByRadians(degrees * std::numbers::pi / 180.0);
}

void AffineTransform::rotateByRadians(double radians)
{
    // A positive angle turns (1, 0) towards (0, 1). Prepending makes the turn act before the steps
    // already held.
    prependTransform({std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0.0, 0.0});
}

void AffineTransform::scale(double sx, double sy)
{
    // tx and ty stay as they are because the scaling acts first and the existing translation
    // follows it.
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

namespace {
// The transform "first m, then n".
AffineTransform concatenated(const AffineTransform& m, const AffineTransform& n)
{
    // The translation of m passes through the linear part of n before n's own is added. Moving by
    // 3 and then scaling by 2 gives tx = 6; in the opposite order tx is 3.
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d,
        m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}
} // namespace

void AffineTransform::appendTransform(const AffineTransform& other)
{
    *this = concatenated(*this, other);
}

void AffineTransform::prependTransform(const AffineTransform& other)
{
    *this = concatenated(other, *this);
}

std::optional<AffineTransform> AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    // Refuses only an exactly zero or non-finite determinant; a tiny one is still inverted and
    // gives very large coefficients.
    if (det == 0.0 || !std::isfinite(det))
        return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The new translation is the old one sent through the inverted linear part and negated. Scale
    // 2 with tx = 6 gives ia = 0.5 and tx = -3, so 10 maps back to 2.
    return AffineTransform(ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty));
}

bool AffineTransform::invert()
{
    if (auto inv = inverted()) {
        *this = *inv;
        return true;
    }
    return false;
}

QTransform AffineTransform::toQTransform() const
{
    return QTransform(a, b, c, d, tx, ty);
}

AffineTransform AffineTransform::fromQTransform(const QTransform& t)
{
    // Takes over the six affine entries alone, so the projective part of a perspective transform
    // is dropped.
    return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

// --- Text forms ------------------------------------------------------------------------------

namespace {

void appendNumber(std::string& out, double value)
{
    out += formatShortest(value);
}

std::string pair(double first, double second)
{
    std::string out = "{";
    appendNumber(out, first);
    out += ", ";
    appendNumber(out, second);
    out += '}';
    return out;
}

// Reads up to `count` numbers from the text in order, skipping whatever is not a number.
template <std::size_t N>
std::array<double, N> scanNumbers(std::string_view text)
{
    std::array<double, N> numbers {};
    std::size_t found = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end && found < N) {
        const char ch = *p;
        // A leading '+' is skipped like any other character, since from_chars does not accept it;
        // "+5" still reads as 5.
        const bool mayStart = (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
        if (mayStart) {
            double value = 0.0;
            const auto result = std::from_chars(p, end, value);
            // The finite test matters for "-inf" and "-nan", which start with an accepted '-' and
            // which from_chars parses successfully. They fill no place in the result.
            if (result.ec == std::errc() && std::isfinite(value)) {
                numbers[found++] = value;
                p = result.ptr;
                continue;
            }
            // Counting the place keeps later numbers in their slots: "{1e999, 5}" reads as 0 and
            // 5, not as 5 and 0.
            if (result.ec == std::errc::result_out_of_range) {
                // Too large or too small for a double: keep the place but read it as 0.
                ++found;
                p = result.ptr;
                continue;
            }
        }
        // Steps over one character, so a stray '-' or '.' cannot stall the loop; "--3" reads as
        // -3.
        ++p;
    }
    return numbers;
}

} // namespace

std::string stringFromPoint(Point p)
{
    return pair(p.x, p.y);
}
std::string stringFromSize(Size s)
{
    return pair(s.width, s.height);
}
std::string stringFromRect(const Rect& r)
{
    return "{" + stringFromPoint(r.origin) + ", " + stringFromSize(r.size) + "}";
}

Point pointFromString(std::string_view text)
{
    const auto n = scanNumbers<2>(text);
    return {n[0], n[1]};
}

Size sizeFromString(std::string_view text)
{
    const auto n = scanNumbers<2>(text);
    return {n[0], n[1]};
}

Rect rectFromString(std::string_view text)
{
    // The order x, y, width, height matches what stringFromRect() writes, and braces are skipped,
    // so "{{1, 2}, {3, 4}}" and "1 2 3 4" give the same rectangle.
    const auto n = scanNumbers<4>(text);
    return {n[0], n[1], n[2], n[3]};
}

} // namespace platform
