// Direct old-format translation: SVG geometry and transforms into the native model. The operations stand on
// the whiteboard-format tools; a transform whose matrix is not six numbers counts as no transform.

#include <cmath>
#include <stdexcept>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv/CDZVTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/legacy/LegacySupport.h"

namespace pt = boost::property_tree;

namespace {

// The transform when its matrix holds six finite numbers, else the empty text (the identity).
std::string usableTransform(const std::string& transform)
{
    // The matrix is read here only to judge it. The values are dropped afterwards, and the tools
    // read the text again.
    const auto values = CDZVTools::matrixFromTransform(transform);
    // The count is checked first, so a matrix of five values is refused without looking at the
    // numbers.
    if (values.size() != 6) {
        return {};
    }
    for (const auto& value : values) {
        // An exception from the strict read means the same as an infinite value or NaN: the whole
        // transform is set aside, not just the one number.
        try {
            if (!std::isfinite(OXMReadNumberStrict(value))) {
                return {};
            }
        } catch (const std::exception&) {
            return {};
        }
    }
    return transform;
}

// Runs the rewrite of one native element's attributes; an element without attributes stays as it was.
template <typename Body>
void rewriteElement(const CDZVConverter& converter, const char* operation, pt::ptree& element, Body body)
{
    // An error is logged and not passed on, so one bad member does not stop the rewrite of the
    // group around it. The callers get no sign of the failure beyond the log.
    const std::string name = OXMLogName(converter, operation);
    OXMLogStart(name);
    try {
        if (!findAttribute(element)) {
            throw std::runtime_error("attribute not exists");
        }
        // The bodies below work out all new values before they set the first attribute. An
        // exception from the calculation therefore leaves the old geometry whole instead of half
        // rewritten.
        body();
    } catch (const std::exception& error) {
        OXMLogException(name, error);
    }
    // This line is reached after a logged error too, so the end entry does not mean that the
    // rewrite succeeded.
    OXMLogEnded(name, true);
}

} // namespace

OXMAttrMap CDZVConverter::convertRectFromPoints(const std::vector<std::string>& points)
{
    return CDZVTools::convertRectFromPoints(points);
}

// Gives the values as the tools read them, without the check of usableTransform. A caller that
// indexes the result has to look at its size first.
std::vector<std::string> CDZVConverter::matrixFromTransform(const std::string& transform)
{
    return CDZVTools::matrixFromTransform(transform);
}

// The text is checked first, so a matrix with a wrong count or an unreadable number has the effect
// of an empty transform. The other methods here that take a transform text and pass it to the
// tools do the same.
void CDZVConverter::rotateFromTransform(const std::string& transform, std::string& result)
{
    CDZVTools::rotateFromTransform(usableTransform(transform), result);
}

// The converter takes a reference where the tools take a pointer; the point methods below bridge
// the same difference.
void CDZVConverter::rotate(const std::string& transform, double& degree)
{
    CDZVTools::rotate(usableTransform(transform), &degree);
}

// The translate, scale and rotate methods get plain numbers and no transform text, so there is
// nothing to check before passing them on.
void CDZVConverter::translatePoint(double tx, double ty, double& x, double& y)
{
    CDZVTools::translatePoint(tx, ty, &x, &y);
}

void CDZVConverter::scalePoint(double sx, double sy, double& x, double& y)
{
    CDZVTools::scalePoint(sx, sy, &x, &y);
}

void CDZVConverter::rotatePoint(double s, double c, double& x, double& y)
{
    CDZVTools::rotatePoint(s, c, &x, &y);
}

void CDZVConverter::translatePoints(double tx, double ty, std::vector<std::string>& points)
{
    CDZVTools::translatePoints(tx, ty, points);
}

void CDZVConverter::scalePoints(double sx, double sy, std::vector<std::string>& points)
{
    CDZVTools::scalePoints(sx, sy, points);
}

void CDZVConverter::rotatePoints(double s, double c, std::vector<std::string>& points)
{
    CDZVTools::rotatePoints(s, c, points);
}

void CDZVConverter::affineTransformPoint(const std::string& transform, double& x, double& y)
{
    CDZVTools::affineTransformPoint(usableTransform(transform), &x, &y);
}

// The source list is left alone and the result goes to the target, so a caller can still use the
// points as they were before the transform.
void CDZVConverter::transformPoints(const std::string& transform, OXMAttrMap& center,
    const std::vector<std::string>& source, std::vector<std::string>& target)
{
    CDZVTools::transformPoints(usableTransform(transform), center, source, target);
}

// The four texts are both input and output: the placed box replaces the one passed in.
void CDZVConverter::transformRect(const std::string& transform, OXMAttrMap& center, std::string& x, std::string& y,
    std::string& width, std::string& height)
{
    CDZVTools::transformRect(usableTransform(transform), center, x, y, width, height);
}

// Same operation for a box held in a map, which is rewritten in place under its own keys.
void CDZVConverter::transformRect(const std::string& transform, OXMAttrMap& center, OXMAttrMap& rect)
{
    CDZVTools::transformRect(usableTransform(transform), center, rect);
}

void CDZVConverter::transformRotate(const std::string& transform, OXMAttrMap& center,
    const std::vector<std::string>& source, std::vector<std::string>& target)
{
    CDZVTools::transformRotate(usableTransform(transform), center, source, target);
}

// Builds a new group from rewritten copies of the members, in their old order. Each member is
// handed the group's centre, not a centre of its own, so that the group is moved as one piece.
void CDZVConverter::transformGroup(const std::string& transform, OXMAttrMap& center, pt::ptree& group)
{
    pt::ptree rebuilt;
    for (const auto& [name, child] : group) {
        pt::ptree member = child;
        if (name == "zam:line") {
            transformLine(transform, center, member);
        } else if (name == "zam:polyline") {
            transformPolyLine(transform, center, member);
        } else if (name == "zam:ellipse" || name == "zam:triangle" || name == "zam:rectangle" || name == "zam:image") {
            // These four share one rewrite because each is described by x, y, width and height.
            transformRectangle(transform, center, member);
        } else {
            // Anything else is dropped. That includes the attribute record with the id that the
            // group definition was stored with; the caller puts a new record on the placed group.
            continue;
        }
        rebuilt.add_child(name, member);
    }
    // The swap waits until the loop is over, because the loop still reads from the old group.
    group = std::move(rebuilt);
}

void CDZVConverter::transformLine(const std::string& transform, OXMAttrMap& center, pt::ptree& element)
{
    rewriteElement(*this, "transformLine", element, [&] {
        // The order x1, y1, x2, y2 must match the indexes used for writing back below.
        const std::vector<std::string> points {legacy::elementAttribute(element, "x1"),
            legacy::elementAttribute(element, "y1"), legacy::elementAttribute(element, "x2"),
            legacy::elementAttribute(element, "y2")};
        std::vector<std::string> moved;
        transformPoints(transform, center, points, moved);
        legacy::setAttribute(element, "x1", moved[0]);
        legacy::setAttribute(element, "y1", moved[1]);
        legacy::setAttribute(element, "x2", moved[2]);
        legacy::setAttribute(element, "y2", moved[3]);
    });
}

void CDZVConverter::transformPolyLine(const std::string& transform, OXMAttrMap& center, pt::ptree& element)
{
    rewriteElement(*this, "transformPolyLine", element, [&] {
        std::vector<std::string> moved;
        // Native point texts are split at commas, unlike the points of an SVG element, which the
        // new-format converter splits at spaces. convertPointForZAM writes the comma form again,
        // so the element can be transformed once more.
        transformPoints(transform, center, convertPointList(legacy::elementAttribute(element, "points"), ","), moved);
        legacy::setAttribute(element, "points", convertPointForZAM(moved));
    });
}

void CDZVConverter::transformRectangle(const std::string& transform, OXMAttrMap& center, pt::ptree& element)
{
    // The box goes through the map form of transformRect. Attributes other than the four listed
    // ones, such as the rotation, are not touched.
    rewriteElement(*this, "transformRectangle", element, [&] {
        OXMAttrMap rect;
        for (const char* key : {"x", "y", "width", "height"}) {
            rect[key] = legacy::elementAttribute(element, key);
        }
        transformRect(transform, center, rect);
        for (const char* key : {"x", "y", "width", "height"}) {
            legacy::setAttribute(element, key, rect[key]);
        }
    });
}

void CDZVConverter::centerPointFromRect(const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, double* centerX, double* centerY)
{
    CDZVTools::centerPointFromRect(x, y, width, height, centerX, centerY);
}

void CDZVConverter::centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center)
{
    CDZVTools::centerPointFromRect(rect, center);
}
