/*
 * Turns the coordinate, transform, colour and line texts of SVG elements into the texts that
 * native drawing elements carry. The functions are static and share no state; results go back
 * through return values or the caller's lists, maps and pointers. A transform passes through
 * matrixFromTransform and matrixValues before its numbers are used, and placementOf then gives
 * transformPoints and transformRect one common recipe: take off the anchor, scale, put down.
 * Numbers are read leniently or strictly, and strict reads throw. Since lists and maps hold texts,
 * a chain of steps reads and rewrites its numbers each time.
 */
#include "conversion/dzv/CDZVTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

// Values within this distance of zero (or of one, for scales) count as zero (one).
constexpr double kTolerance = std::numeric_limits<double>::epsilon();

bool isNonZero(double value)
{
    return std::fabs(value) > kTolerance;
}

// A NaN from the strict reader becomes an exception here, so callers need no NaN check of their
// own.
double readStrict(const std::string& text)
{
    const double value = OXMReadNumberStrict(text);
    if (std::isnan(value)) {
        throw std::invalid_argument("stod");
    }
    return value;
}

float readStrictSingle(const std::string& text)
{
    const double value = readStrict(text);
    // Casting a finite double beyond the float range is undefined, so a text such as "1e39" is
    // refused before the cast. An infinity converts to a float infinity and may pass.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        throw std::out_of_range("stof");
    }
    return static_cast<float>(value);
}

// The first `count` matrix values, read leniently; fewer values in the transform fail the caller.
template <std::size_t count>
std::array<double, count> matrixValues(const std::string& transform)
{
    const auto pieces = CDZVTools::matrixFromTransform(transform);
    // "matrix(1,0)" has two pieces: enough for an angle, too few for a placement, which asks for
    // six. Pieces after the first count are ignored.
    if (pieces.size() < count) {
        throw std::invalid_argument("transform matrix error:" + transform);
    }
    std::array<double, count> values {};
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = OXMReadNumberLenient(pieces[i]);
    }
    return values;
}

double degreesOf(double radians)
{
    // atan2 gives angles from -pi to pi, and negative ones are lifted by a full turn: -pi/2
    // becomes -90 and then 270.
    double degrees = std::fmod(radians / std::numbers::pi * 180.0, 360.0);
    if (radians < 0.0) {
        degrees += 360.0;
    }
    return degrees;
}

// One transform split into steps for a shape: subtract the anchor (ax, ay) if rotated, multiply by
// sx, sy if scaled, then add tx, ty. The defaults leave a shape unchanged.
struct Placement {
    double ax = 0.0;
    double ay = 0.0;
    bool rotated = false;
    bool scaled = false;
    double sx = 1.0;
    double sy = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

// What transformPoints and transformRect do with a transform about an anchor: with a rotation the shape
// is taken about the anchor and put where the transform maps the anchor, otherwise it is moved by the
// transform's translation; it is scaled by the lengths of the matrix columns when they are not one.
Placement placementOf(const std::string& transform, CDZVTools::StringMap& anchor)
{
    // Traced for "matrix(0,2,-2,0,10,20)" and the anchor (5,5): the angle is 90, both scales are
    // 2, and the anchor maps to tx = 0*5 - 2*5 + 10 = 0 and ty = 2*5 + 0*5 + 20 = 30. The point
    // (6,5) then goes to (1,0) about the anchor, is scaled to (2,0) and lands on (2,30), still
    // unturned.
    const auto [a, b, c, d, e, f] = matrixValues<6>(transform);
    Placement placement;
    placement.rotated = isNonZero(degreesOf(std::atan2(b, a)));
    placement.ax = OXMReadNumberLenient(anchor["x"]);
    placement.ay = OXMReadNumberLenient(anchor["y"]);
    placement.sx = std::sqrt(a * a + b * b);
    placement.sy = std::sqrt(c * c + d * d);
    placement.scaled = isNonZero(placement.sx - 1.0) || isNonZero(placement.sy - 1.0);
    if (placement.rotated) {
        placement.tx = a * placement.ax + c * placement.ay + e;
        placement.ty = b * placement.ax + d * placement.ay + f;
    } else {
        placement.tx = e;
        placement.ty = f;
    }
    return placement;
}

std::string hexChannel(double value)
{
    // Clamping comes before the cast because a double outside the integer's range must not be
    // cast. 127.5 rounds away from zero to 128, hexadecimal 80.
    const double clamped = std::clamp(std::round(value), 0.0, 255.0);
    return convertHexValue(static_cast<std::int32_t>(clamped));
}

} // namespace

CDZVTools::StringMap CDZVTools::convertRectFromPoints(const StringList& points)
{
    float minX = 0.0F;
    float minY = 0.0F;
    float maxX = 0.0F;
    float maxY = 0.0F;
    // Only complete pairs are visited, so an odd last value is ignored without being read.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const float x = readStrictSingle(points[i]);
        const float y = readStrictSingle(points[i + 1]);
        // The first pair seeds the box. Starting from the zeros instead would pull the origin in:
        // (10,10) and (20,20) would give a width of 20, not 10.
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            continue;
        }
        if (x < minX) {
            minX = x;
        } else if (x > maxX) {
            maxX = x;
        }
        if (y < minY) {
            minY = y;
        } else if (y > maxY) {
            maxY = y;
        }
    }
    const float width = maxX - minX;
    const float height = maxY - minY;
    return {{"x", OXMDecimalText(minX)}, {"y", OXMDecimalText(minY)}, {"width", OXMDecimalText(width)},
        {"height", OXMDecimalText(height)}};
}

CDZVTools::StringList CDZVTools::matrixFromTransform(const std::string& transform)
{
    const auto open = transform.find('(');
    if (open == std::string::npos) {
        return {"1", "0", "0", "1", "0", "0"};
    }
    // The search starts behind the "(", so an earlier ")" is not taken for its partner. The pieces
    // stay texts; turning them into numbers is left to matrixValues.
    const auto close = transform.find(')', open + 1);
    if (close == std::string::npos) {
        return {"1", "0", "0", "1", "0", "0"};
    }
    return splitWithSeparator(transform.substr(open + 1, close - open - 1), ",");
}

void CDZVTools::rotateFromTransform(const std::string& transform, std::string& result)
{
    // The result is assigned after the angle is known, so a transform that throws leaves the
    // caller's text as it was. "matrix(0,1,-1,0,0,0)" gives "rotate(90.000000)".
    double degree = 0.0;
    rotate(transform, &degree);
    result = "rotate(" + OXMDecimalText(degree) + ")";
}

void CDZVTools::rotate(const std::string& transform, double* degree)
{
    // The angle is the direction in which the matrix sends the x axis, (a, b), so the other four
    // values are not needed. The degree pointer must not be null.
    const auto [a, b] = matrixValues<2>(transform);
    *degree = degreesOf(std::atan2(b, a));
}

void CDZVTools::translatePoint(double dx, double dy, double* x, double* y)
{
    *x += dx;
    *y += dy;
}

void CDZVTools::scalePoint(double sx, double sy, double* x, double* y)
{
    *x *= sx;
    *y *= sy;
}

// The sine comes before the cosine in the arguments; with s = 1 and c = 0 the point (1,0) becomes
// (0,1).
void CDZVTools::rotatePoint(double s, double c, double* x, double* y)
{
    // Both old values are kept because x is overwritten before y is computed from it.
    const double oldX = *x;
    const double oldY = *y;
    *x = oldX * c - oldY * s;
    *y = oldY * c + oldX * s;
}

void CDZVTools::translatePoints(double dx, double dy, StringList& points)
{
    // Entries are rewritten one by one with six decimals, so finer digits are lost at each call.
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = OXMDecimalText(OXMReadNumberLenient(points[i]) + (i % 2 == 0 ? dx : dy));
    }
}

void CDZVTools::scalePoints(double sx, double sy, StringList& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = OXMDecimalText(OXMReadNumberLenient(points[i]) * (i % 2 == 0 ? sx : sy));
    }
}

void CDZVTools::rotatePoints(double s, double c, StringList& points)
{
    // The turned pairs are collected apart and moved in at the end, so a text that fails the
    // strict read leaves the caller's list untouched.
    StringList turned;
    turned.reserve(points.size());
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        double x = readStrictSingle(points[i]);
        double y = readStrictSingle(points[i + 1]);
        rotatePoint(s, c, &x, &y);
        turned.push_back(OXMDecimalText(x));
        turned.push_back(OXMDecimalText(y));
    }
    points = std::move(turned);
}

void CDZVTools::affineTransformPoint(const std::string& transform, double* x, double* y)
{
    // Applies the complete matrix, rotation included, unlike transformPoints. The matrix is read
    // first, so a short transform throws before the point is changed.
    const auto [a, b, c, d, e, f] = matrixValues<6>(transform);
    const double oldX = *x;
    const double oldY = *y;
    *x = a * oldX + c * oldY + e;
    *y = b * oldX + d * oldY + f;
}

void CDZVTools::transformPoints(
    const std::string& transform, StringMap& anchor, const StringList& source, StringList& target)
{
    // The placement is worked out before the target is written, so a short matrix leaves the
    // target as it was.
    const Placement placement = placementOf(transform, anchor);
    target = source;
    // With a rotation, the anchor has to become the origin before scaling, or its own distance
    // from the origin would be scaled too. Without one the anchor plays no part:
    // "matrix(2,0,0,3,10,20)" takes (1,1) to (2,3) and then to (12,23).
    if (placement.rotated) {
        translatePoints(-placement.ax, -placement.ay, target);
    }
    if (placement.scaled) {
        scalePoints(placement.sx, placement.sy, target);
    }
    translatePoints(placement.tx, placement.ty, target);
}

void CDZVTools::transformRect(const std::string& transform, StringMap& anchor, std::string& x, std::string& y,
    std::string& width, std::string& height)
{
    const Placement placement = placementOf(transform, anchor);
    // The rectangle is carried as two opposite corners, because position and size change
    // differently. For x 10, y 10, width 20, height 10 and "matrix(2,0,0,2,5,5)" the corners scale
    // to (20,20) and (60,40), giving x 25, y 25, width 40 and height 20.
    double nearX = OXMReadNumberLenient(x);
    double nearY = OXMReadNumberLenient(y);
    double farX = nearX + OXMReadNumberLenient(width);
    double farY = nearY + OXMReadNumberLenient(height);
    if (placement.rotated) {
        nearX -= placement.ax;
        farX -= placement.ax;
        nearY -= placement.ay;
        farY -= placement.ay;
    }
    if (placement.scaled) {
        nearX *= placement.sx;
        farX *= placement.sx;
        nearY *= placement.sy;
        farY *= placement.sy;
    }
    const double newX = nearX + placement.tx;
    const double newY = nearY + placement.ty;
    x = OXMDecimalText(newX);
    y = OXMDecimalText(newY);
    width = OXMDecimalText(farX + placement.tx - newX);
    height = OXMDecimalText(farY + placement.ty - newY);
}

void CDZVTools::transformRect(const std::string& transform, StringMap& anchor, StringMap& rect)
{
    // Works on copies and writes them back after success, so values already in the map survive a
    // transform that throws.
    std::string x = rect["x"];
    std::string y = rect["y"];
    std::string width = rect["width"];
    std::string height = rect["height"];
    transformRect(transform, anchor, x, y, width, height);
    rect["x"] = x;
    rect["y"] = y;
    rect["width"] = width;
    rect["height"] = height;
}

void CDZVTools::transformRotate(
    const std::string& transform, StringMap& anchor, const StringList& source, StringList& target)
{
    const auto [a, b] = matrixValues<2>(transform);
    const double theta = std::atan2(b, a);
    const double ax = OXMReadNumberLenient(anchor["x"]);
    const double ay = OXMReadNumberLenient(anchor["y"]);
    target = source;
    translatePoints(-ax, -ay, target);
    // The negated sine with the unchanged cosine is a turn by minus theta. For a 90 degree
    // transform and an anchor at the origin, (0,1) turns back to (1,0). The steps around it make
    // the anchor the centre of the turn. rotatePoints drops an unpaired last entry.
    rotatePoints(std::sin(-theta), std::cos(theta), target);
    translatePoints(ax, ay, target);
}

void CDZVTools::centerPointFromRect(const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, double* centerX, double* centerY)
{
    // Either pointer may be null when the caller wants one coordinate only.
    if (centerX != nullptr) {
        *centerX = OXMReadNumberLenient(x) + OXMReadNumberLenient(width) * 0.5;
    }
    if (centerY != nullptr) {
        *centerY = OXMReadNumberLenient(y) + OXMReadNumberLenient(height) * 0.5;
    }
}

void CDZVTools::centerPointFromRect(StringMap& rect, StringMap& result)
{
    double centerX = 0.0;
    double centerY = 0.0;
    // Both coordinates are computed before the result is written, so the same map may serve as
    // rect and result.
    centerPointFromRect(rect["x"], rect["y"], rect["width"], rect["height"], &centerX, &centerY);
    result["x"] = OXMDecimalText(centerX);
    result["y"] = OXMDecimalText(centerY);
}

// "rgb(50%,0%,100%)" with the opacity "0.5" gives "#808000ff": both 50% and 0.5 come to 127.5,
// which rounds to 128. A name without parentheses gives black.
std::string CDZVTools::convertARGBColor(const std::string& color, const std::string& opacity)
{
    std::array<std::string, 3> channels {"00", "00", "00"};
    std::string alpha = "FF";
    const auto open = color.find('(');
    const auto close = open == std::string::npos ? std::string::npos : color.find(')', open + 1);
    if (close != std::string::npos) {
        const auto pieces = splitWithSeparator(color.substr(open + 1, close - open - 1), ",");
        if (pieces.size() == channels.size()) {
            for (std::size_t i = 0; i < channels.size(); ++i) {
                std::string digits = pieces[i];
                // The percent sign is looked for before it is erased, since it decides the scale
                // and the strict read must not see it. A component that is no number throws and
                // does not fall back to black.
                const bool percentage = digits.find('%') != std::string::npos;
                digits.erase(std::remove(digits.begin(), digits.end(), '%'), digits.end());
                const double value = readStrict(digits);
                channels[i] = hexChannel(percentage ? value / 100.0 * 255.0 : value);
            }
        }
    }
    if (!opacity.empty()) {
        alpha = hexChannel(readStrict(opacity) * 255.0);
    }
    return "#" + alpha + channels[0] + channels[1] + channels[2];
}

std::string CDZVTools::convertFill(const std::string& fillRule, const std::string& color, const std::string& opacity)
{
    // Any rule other than "nonzero", "evenodd" and an empty text included, gives "none" whatever
    // the colour.
    if (fillRule != "nonzero" || color == "none") {
        return "none";
    }
    return convertARGBColor(color, opacity);
}

std::string CDZVTools::convertStroke(const std::string& color, const std::string& opacity)
{
    if (color == "none") {
        return "none";
    }
    return convertARGBColor(color, opacity);
}

std::string CDZVTools::convertStrokeWidth(const std::string& width, double factor)
{
    // The width "1.25" with the factor 2 is 2.5 and becomes "3.000000".
    return OXMDecimalText(std::round(OXMReadNumberLenient(width) * factor));
}

std::string CDZVTools::convertTriangleUpperFromPoints(const StringList& points)
{
    if (points.size() < 6) {
        throw std::invalid_argument("triangle points error");
    }
    const double y0 = readStrict(points[1]);
    const double y1 = readStrict(points[3]);
    const double y2 = readStrict(points[5]);
    // Starts from the middle point as the apex; the branches below replace it when two
    // neighbouring points lie less than 1 apart in height and so form the base.
    double apex = y1;
    double base = y0;
    if (std::fabs(y0 - y1) < 1.0) {
        apex = y2;
        base = y0;
    } else if (std::fabs(y1 - y2) < 1.0) {
        apex = y0;
        base = y1;
    }
    // SVG's y grows downwards, so a larger apex value means a triangle pointing down. Heights 10,
    // 50, 50 give apex 10 and base 50, hence "upper". Fractions are cut off first, so 50.9 against
    // 50.1 is a tie, and ties are "upper".
    return std::trunc(apex) > std::trunc(base) ? "lower" : "upper";
}
