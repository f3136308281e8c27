/*
 * Does rectangle geometry on values that travel as text. A text map is read into doubles, worked
 * on, and written back as decimal text, so a calculated result carries just the four rectangle
 * keys. The rotated box combines several steps: the angle comes from the transform, four corners
 * are turned about a centre, and their joined coordinates pass through the point-list bounding
 * box. Lookups may add empty entries to the caller's map, so the order of reading and counting
 * matters.
 */
#include "conversion/framework/OXMRectUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

bool countsAsZero(double value)
{
    return std::fabs(value) < std::numeric_limits<double>::epsilon();
}

struct Box {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The map is not constant because operator[] does the lookups: a map without "width" leaves here
// with an empty "width" entry.
Box readBox(OXMAttrMap& rect)
{
    return {OXMReadNumberLenient(rect["x"]), OXMReadNumberLenient(rect["y"]), OXMReadNumberLenient(rect["width"]),
        OXMReadNumberLenient(rect["height"])};
}

OXMAttrMap boxToRectMap(const Box& box)
{
    return {{"x", OXMDecimalText(box.x)}, {"y", OXMDecimalText(box.y)}, {"width", OXMDecimalText(box.width)},
        {"height", OXMDecimalText(box.height)}};
}

} // namespace

bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    const auto items = splitWithSeparator(points, ",");
    // Empty text splits into one empty item and "1,2," into three, so both are refused here.
    if (items.size() % 2 != 0) {
        return false;
    }
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double value = OXMReadNumberLenient(items[i]);
        const bool isX = i % 2 == 0;
        double& low = isX ? minX : minY;
        double& high = isX ? maxX : maxY;
        // The first pair sets both limits of its axis; comparing with the initial 0.0 instead
        // would pull the origin into the box. "1,2,5,8" gives x 1, y 2, width 4, height 6.
        if (i < 2) {
            low = value;
            high = value;
        } else if (value < low) {
            low = value;
        } else if (value > high) {
            high = value;
        }
    }
    rect.emplace("x", minX);
    rect.emplace("y", minY);
    rect.emplace("width", maxX - minX);
    rect.emplace("height", maxY - minY);
    return true;
}

std::string convertEllipseX(const std::string& radius, const std::string& center)
{
    return OXMDecimalText(OXMReadNumberStrict(center) - OXMReadNumberStrict(radius));
}

std::string convertEllipseY(const std::string& radius, const std::string& center)
{
    return convertEllipseX(radius, center);
}

std::string convertEllipseWidth(const std::string& radius)
{
    return OXMDecimalText(2.0 * OXMReadNumberStrict(radius));
}

std::string convertEllipseHeight(const std::string& radius)
{
    return convertEllipseWidth(radius);
}

OXMAttrMap zeroRect()
{
    return {{"x", "0.0"}, {"y", "0.0"}, {"width", "0.0"}, {"height", "0.0"}};
}

bool isZeroRect(OXMAttrMap& rect)
{
    const Box box = readBox(rect);
    // Position counts too: a rectangle without size at (5, 5) is not zero and still stretches a
    // union to that point.
    return countsAsZero(box.x) && countsAsZero(box.y) && countsAsZero(box.width) && countsAsZero(box.height);
}

OXMAttrMap unionRect(OXMAttrMap& a, OXMAttrMap& b)
{
    // The early returns copy the whole map, with its other entries and its number texts unchanged.
    // Two zero rectangles give b.
    if (isZeroRect(a)) {
        return b;
    }
    if (isZeroRect(b)) {
        return a;
    }
    const Box first = readBox(a);
    const Box second = readBox(b);
    Box result;
    result.x = std::min(first.x, second.x);
    result.y = std::min(first.y, second.y);
    // The size is the far edge minus the new origin: 0, 0, 10, 10 with 5, 5, 10, 10 gives 0, 0,
    // 15, 15.
    result.width = std::max(first.x + first.width, second.x + second.width) - result.x;
    result.height = std::max(first.y + first.height, second.y + second.height) - result.y;
    return boxToRectMap(result);
}

double rotateFromZAM(const std::string& transform)
{
    if (transform.empty()) {
        return 0.0;
    }
    // "rotate(45)" loses seven characters in front, then the bracket. A bare "45" passes both
    // steps unchanged, as its first and last characters occur in neither pattern.
    return OXMReadNumberStrict(eraseSuffixString(erasePrefixString(transform, "rotate("), ")"));
}

// Yields the offset to add, not the new position: (10, 0) about (0, 0) by 90 degrees gives dx -10,
// dy 10, clockwise on screen as y grows downwards. The centre is a copy, so a missing key reads as
// 0 without touching the caller's map.
void translateWithRotate(double x, double y, OXMNumberMap center, double angle, double& dx, double& dy)
{
    const double cx = center["CenterX"];
    const double cy = center["CenterY"];
    const double a = angle * std::numbers::pi / 180.0;
    const double ux = x - cx;
    const double uy = y - cy;
    dx = ux * std::cos(a) - uy * std::sin(a) + cx - x;
    dy = uy * std::cos(a) + ux * std::sin(a) + cy - y;
}

OXMAttrMap convertRotateRect(OXMAttrMap& element)
{
    const double angle = rotateFromZAM(element["transform"]);
    // Counted after the "transform" lookup, which adds that key when absent: a plain rectangle has
    // five entries here. Counting before the other lookups keeps the keys they add out of the
    // decision.
    const bool hasCircumscribed = element.size() >= 6;
    OXMAttrMap circumscribed;
    if (hasCircumscribed) {
        circumscribed["x"] = element["circumscribedX"];
        circumscribed["y"] = element["circumscribedY"];
        circumscribed["width"] = element["circumscribedWidth"];
        circumscribed["height"] = element["circumscribedHeight"];
    }
    if (countsAsZero(angle)) {
        return hasCircumscribed ? circumscribed : element;
    }

    Box box;
    OXMNumberMap center;
    if (!hasCircumscribed) {
        box = readBox(element);
        center["CenterX"] = box.x + box.width / 2.0;
        center["CenterY"] = box.y + box.height / 2.0;
    } else {
        const Box own = readBox(element);
        box = readBox(circumscribed);
        OXMNumberMap ownCenter {{"CenterX", own.x + own.width / 2.0}, {"CenterY", own.y + own.height / 2.0}};
        double dx = 0.0;
        double dy = 0.0;
        // Turning a box about a foreign centre equals moving its centre along that turn and then
        // turning it about itself. With own box 0, 0, 10, 10, circumscribed box 0, 0, 20, 10 and
        // 90 degrees, the centre (10, 5) moves to (5, 10), and the final bounds are 0, 0, 10, 20.
        translateWithRotate(box.x + box.width / 2.0, box.y + box.height / 2.0, ownCenter, angle, dx, dy);
        box.x += dx;
        box.y += dy;
        center["CenterX"] = box.x + box.width / 2.0;
        center["CenterY"] = box.y + box.height / 2.0;
    }

    const double corners[4][2] = {{box.x, box.y}, {box.x + box.width, box.y}, {box.x + box.width, box.y + box.height},
        {box.x, box.y + box.height}};
    std::vector<std::string> coordinates;
    for (const auto& corner : corners) {
        double dx = 0.0;
        double dy = 0.0;
        translateWithRotate(corner[0], corner[1], center, angle, dx, dy);
        coordinates.push_back(OXMDecimalText(corner[0] + dx));
        coordinates.push_back(OXMDecimalText(corner[1] + dy));
    }
    OXMNumberMap bounds;
    // The bounds must start empty, since existing keys would not be overwritten.
    convertRectWithPoints(convertPointForZAM(coordinates), bounds);
    return boxToRectMap({bounds["x"], bounds["y"], bounds["width"], bounds["height"]});
}
