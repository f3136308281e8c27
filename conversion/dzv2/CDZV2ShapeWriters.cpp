/*
 * Turns native rectangles, ellipses, lines and triangles into the attributes of SVG "rect",
 * "ellipse", "line" and "polygon" elements. Each convertFromNative takes an id from the owner
 * page, reads mergeParam and stores geometry, colours and a rotation matrix about the shape's
 * centre in m_attrMap; generate then builds the element from that map. For a shape in a rotated
 * group, getShapeRect and updateTransform work on the converted values in m_attrMap and not on
 * mergeParam, so they need convertFromNative first. The triangle also remembers which way it
 * points, which its enclosing box depends on.
 */
#include "conversion/dzv2/CDZV2ShapeWriters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

using Tools = DZV2WriterTools;

// The colours of a filled shape: the stroke always converted; a native fill of exactly "none" stays so
// and gets no fill rule, any other is converted and gets "nonzero".
struct Paint {
    std::string fill;
    // Stays empty for a fill of "none", and buildElement leaves empty values out, so such an
    // element has no "fill-rule".
    std::string fillRule;
    std::string stroke;
};

Paint convertPaint(const std::string& nativeFill, const std::string& nativeStroke)
{
    Paint paint;
    paint.stroke = Tools::convertRGBColorForDZV(nativeStroke);
    // The match is exact: an empty or differently written fill goes through the colour conversion
    // and gets the "nonzero" rule.
    if (nativeFill == "none") {
        paint.fill = "none";
    } else {
        paint.fill = Tools::convertRGBColorForDZV(nativeFill);
        paint.fillRule = "nonzero";
    }
    return paint;
}

// The attributes that a filled shape's element begins with: id, colours and stroke width.
void storePaint(OXMAttrMap& attributes, const std::string& id, const Paint& paint, const std::string& strokeWidth)
{
    attributes["id"] = id;
    attributes["fill"] = paint.fill;
    attributes["fill-rule"] = paint.fillRule;
    attributes["stroke"] = paint.stroke;
    attributes["stroke-width"] = Tools::convertIntFromDouble(strokeWidth);
}

} // namespace

// Rectangle

CDZV2RectWriter::~CDZV2RectWriter() = default;

bool CDZV2RectWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        // The id is taken before any value is converted, so the page has already assigned it when
        // a later step raises.
        const std::string id = ownerPage().assignAnnotationId();
        const std::string nativeFill = mergeParam["fill"];
        const std::string nativeStroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const std::string x = mergeParam["x"];
        const std::string y = mergeParam["y"];
        const std::string width = mergeParam["width"];
        const std::string height = mergeParam["height"];
        const std::string nativeTransform = mergeParam["transform"];

        const Paint paint = convertPaint(nativeFill, nativeStroke);
        const OXMNumberMap box = DZV2LenientBox(mergeParam);
        // The rotation centre comes from the native box as read, not from the converted
        // coordinates stored below, so converting those does not move the centre.
        const std::string transform =
            Tools::convertTransformFromZAM(nativeTransform, DZV2BoxCentre(box), 1.0, 1.0, 0.0, 0.0);

        storePaint(m_attrMap, id, paint, strokeWidth);
        m_attrMap["x"] = Tools::convertIntFromDouble(x);
        m_attrMap["y"] = Tools::convertIntFromDouble(y);
        m_attrMap["width"] = Tools::convertIntFromDouble(width);
        m_attrMap["height"] = Tools::convertIntFromDouble(height);
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CDZV2RectWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        buildElement("rect",
            DZV2AttributeList(
                {"id", "fill", "fill-rule", "stroke", "stroke-width", "x", "y", "width", "height", "transform"}));
        return true;
    });
}

bool CDZV2RectWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    // An SVG rectangle keeps the same four box attributes as the native one, so the base body can
    // turn it unchanged.
    CDZV2ShapeWriter::updateTransform(groupTransform, groupCentre);
    return true;
}

// Ellipse

CDZV2CircleWriter::~CDZV2CircleWriter() = default;

bool CDZV2CircleWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        const std::string id = ownerPage().assignAnnotationId();
        const std::string nativeFill = mergeParam["fill"];
        const std::string nativeStroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const double x = OXMReadNumberLenient(mergeParam["x"]);
        const double y = OXMReadNumberLenient(mergeParam["y"]);
        const double width = OXMReadNumberLenient(mergeParam["width"]);
        const double height = OXMReadNumberLenient(mergeParam["height"]);
        const std::string nativeTransform = mergeParam["transform"];

        const Paint paint = convertPaint(nativeFill, nativeStroke);
        // SVG describes an ellipse by centre and radii, the native element by its box: x 10 and
        // width 40 give rx 20 and cx 30. The same centre serves as the rotation centre.
        const double rx = width * 0.5;
        const double cx = x + rx;
        const double ry = height * 0.5;
        const double cy = y + ry;
        const std::string transform =
            Tools::convertTransformFromZAM(nativeTransform, {{"CenterX", cx}, {"CenterY", cy}}, 1.0, 1.0, 0.0, 0.0);

        storePaint(m_attrMap, id, paint, strokeWidth);
        m_attrMap["cx"] = Tools::intFromComputed(cx);
        m_attrMap["cy"] = Tools::intFromComputed(cy);
        m_attrMap["rx"] = Tools::intFromComputed(rx);
        m_attrMap["ry"] = Tools::intFromComputed(ry);
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CDZV2CircleWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        buildElement("ellipse",
            DZV2AttributeList(
                {"id", "fill", "fill-rule", "stroke", "stroke-width", "cx", "cy", "rx", "ry", "transform"}));
        return true;
    });
}

// Rebuilds the upright box from the centre and radii, since the base body would look for "x" and
// "width", which this writer never stores. With cx 30 and rx 20 the box has x 10 and width 40. The
// numbers are read strictly because convertFromNative must already have written them.
OXMAttrMap CDZV2CircleWriter::getShapeRect()
{
    const double cx = OXMReadNumberStrict(m_attrMap["cx"]);
    const double cy = OXMReadNumberStrict(m_attrMap["cy"]);
    const double rx = OXMReadNumberStrict(m_attrMap["rx"]);
    const double ry = OXMReadNumberStrict(m_attrMap["ry"]);
    return {{"x", Tools::decimalText(cx - rx)}, {"y", Tools::decimalText(cy - ry)},
        {"width", Tools::decimalText(rx + rx)}, {"height", Tools::decimalText(ry + ry)},
        {"transform", Tools::rotateFromTransform(m_attrMap["transform"])}};
}

bool CDZV2CircleWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    return OXMRaiseLogged(*this, "updateTransform", [&] {
        const double cx = OXMReadNumberStrict(m_attrMap["cx"]);
        const double cy = OXMReadNumberStrict(m_attrMap["cy"]);
        const double rx = OXMReadNumberStrict(m_attrMap["rx"]);
        const double ry = OXMReadNumberStrict(m_attrMap["ry"]);
        // rotateRect works on a box, so the ellipse is turned into one here and back into centre
        // and radii after the move. The box's centre is the ellipse's own centre: cx 30 and rx 20
        // give x 10 and width 40, whose middle is 30 again.
        const OXMNumberMap box {{"x", cx - rx}, {"y", cy - ry}, {"width", 2 * rx}, {"height", 2 * ry}};
        const double groupAngle = Tools::rotateFromZAM(groupTransform);
        // Must run before "transform" is stored below, because it reads the element's own angle
        // from that entry.
        const std::string rotation = totalRotation(groupAngle);
        OXMNumberMap moved = Tools::rotateRect(groupAngle, groupCentre, box);
        const OXMNumberMap centre = DZV2BoxCentre(moved);
        const std::string transform = Tools::convertTransformFromZAM(rotation, centre, 1.0, 1.0, 0.0, 0.0);

        m_attrMap["cx"] = Tools::intFromComputed(centre.at("CenterX"));
        m_attrMap["cy"] = Tools::intFromComputed(centre.at("CenterY"));
        m_attrMap["rx"] = Tools::intFromComputed(moved["width"] * 0.5);
        m_attrMap["ry"] = Tools::intFromComputed(moved["height"] * 0.5);
        m_attrMap["transform"] = transform;
        return true;
    });
}

// Line

CDZV2LineWriter::~CDZV2LineWriter() = default;

bool CDZV2LineWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        const std::string id = ownerPage().assignAnnotationId();
        const std::string x1 = mergeParam["x1"];
        const std::string y1 = mergeParam["y1"];
        const std::string x2 = mergeParam["x2"];
        const std::string y2 = mergeParam["y2"];
        const std::string nativeStroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const std::string lineCap = mergeParam["stroke-linecap"];
        const std::string nativeTransform = mergeParam["transform"];

        const std::string stroke = Tools::convertRGBColorForDZV(nativeStroke);
        const double startX = OXMReadNumberLenient(x1);
        const double startY = OXMReadNumberLenient(y1);
        const double endX = OXMReadNumberLenient(x2);
        const double endY = OXMReadNumberLenient(y2);
        // The middle of the line is its rotation centre. The signed half difference works in
        // either direction: from 10 to 50 gives 10 + 20 = 30, and from 50 to 10 gives 50 - 20 =
        // 30.
        const OXMNumberMap middle {
            {"CenterX", startX + (endX - startX) * 0.5}, {"CenterY", startY + (endY - startY) * 0.5}};
        const std::string transform = Tools::convertTransformFromZAM(nativeTransform, middle, 1.0, 1.0, 0.0, 0.0);

        m_attrMap["id"] = id;
        m_attrMap["x1"] = Tools::convertIntFromDouble(x1);
        m_attrMap["y1"] = Tools::convertIntFromDouble(y1);
        m_attrMap["x2"] = Tools::convertIntFromDouble(x2);
        m_attrMap["y2"] = Tools::convertIntFromDouble(y2);
        m_attrMap["stroke"] = stroke;
        // The line's fill takes the stroke's converted colour; there is no native fill to read
        // here.
        m_attrMap["fill"] = stroke;
        m_attrMap["stroke-width"] = Tools::convertIntFromDouble(strokeWidth);
        // Passed on as it is. When the native line has no cap the value is empty, and buildElement
        // leaves the attribute out.
        m_attrMap["stroke-linecap"] = lineCap;
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CDZV2LineWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        buildElement("line",
            DZV2AttributeList(
                {"id", "fill", "stroke", "stroke-width", "stroke-linecap", "x1", "y1", "x2", "y2", "transform"}));
        return true;
    });
}

OXMAttrMap CDZV2LineWriter::getShapeRect()
{
    // Writes the two ends as an SVG point list, "x1,y1 x2,y2", so that a line gets its box from
    // the same helper as shapes with a "points" attribute.
    const std::string points = m_attrMap["x1"] + "," + m_attrMap["y1"] + " " + m_attrMap["x2"] + "," + m_attrMap["y2"];
    return DZV2PointsShapeRect(points, m_attrMap["transform"]);
}

bool CDZV2LineWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    return OXMRaiseLogged(*this, "updateTransform", [&] {
        const std::string points =
            m_attrMap["x1"] + "," + m_attrMap["y1"] + " " + m_attrMap["x2"] + "," + m_attrMap["y2"];
        const double groupAngle = Tools::rotateFromZAM(groupTransform);
        const std::string rotation = totalRotation(groupAngle);
        const std::string moved = Tools::rotatePoints(groupAngle, groupCentre, points);
        // The turned line comes back as one text of points. It is split at blanks into ends and at
        // commas into coordinates, and both splits are checked before anything is stored, so a
        // malformed result raises and leaves the line as it was.
        const auto ends = splitWithSeparator(moved, " ");
        if (ends.size() < 2) {
            throw std::out_of_range("line end points");
        }
        const auto start = splitWithSeparator(ends[0], ",");
        const auto end = splitWithSeparator(ends[1], ",");
        if (start.size() < 2 || end.size() < 2) {
            throw std::out_of_range("line end points");
        }
        // Computed from the moved points before the end coordinates are converted for storage, so
        // the centre follows the exact result of the turn.
        const std::string transform = DZV2TransformAboutPoints(rotation, moved);

        m_attrMap["x1"] = Tools::convertIntFromDouble(start[0]);
        m_attrMap["y1"] = Tools::convertIntFromDouble(start[1]);
        m_attrMap["x2"] = Tools::convertIntFromDouble(end[0]);
        m_attrMap["y2"] = Tools::convertIntFromDouble(end[1]);
        m_attrMap["transform"] = transform;
        return true;
    });
}

// Triangle

CDZV2PolygonWriter::~CDZV2PolygonWriter()
{
    circumscribedRect.clear();
}

bool CDZV2PolygonWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        // A default for each conversion; convertTriangleToPoints sets the flag again from the
        // triangle type.
        upperTriangle = true;
        const std::string id = ownerPage().assignAnnotationId();
        const std::string x = mergeParam["x"];
        const std::string y = mergeParam["y"];
        const std::string width = mergeParam["width"];
        const std::string height = mergeParam["height"];
        const std::string nativeFill = mergeParam["fill"];
        const std::string nativeStroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const std::string triangleType = mergeParam["triangle-type"];
        const std::string nativeTransform = mergeParam["transform"];

        const Paint paint = convertPaint(nativeFill, nativeStroke);
        const std::string points = convertTriangleToPoints(x, y, width, height, triangleType);
        const OXMNumberMap box = DZV2LenientBox(mergeParam);
        // The triangle touches all four sides of its native box, so the centre of that box is also
        // the centre of its points' box. Later group turns rely on this, as they take the centre
        // from the points.
        const std::string transform =
            Tools::convertTransformFromZAM(nativeTransform, DZV2BoxCentre(box), 1.0, 1.0, 0.0, 0.0);

        storePaint(m_attrMap, id, paint, strokeWidth);
        m_attrMap["stroke-linejoin"] = "round";
        m_attrMap["points"] = points;
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CDZV2PolygonWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        buildElement("polygon",
            DZV2AttributeList(
                {"id", "fill", "fill-rule", "stroke", "stroke-width", "stroke-linejoin", "points", "transform"}));
        return true;
    });
}

// Lists the two base corners first and the apex last, and records the direction in upperTriangle
// for calcCircumscribedRect. For x 10, y 20, width 40 and height 30, "upper" puts the base at y 50
// between x 10 and 50 and the apex at 30,20. Any other type, an empty one included, puts the base
// at y 20 and the apex at 30,50. The given x and y texts are used as they are; computed
// coordinates go through decimalText.
std::string CDZV2PolygonWriter::convertTriangleToPoints(const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& triangleType)
{
    const double left = OXMReadNumberStrict(x);
    const double top = OXMReadNumberStrict(y);
    const double w = OXMReadNumberStrict(width);
    const double h = OXMReadNumberStrict(height);
    const std::string bottom = Tools::decimalText(top + h);
    const std::string right = Tools::decimalText(left + w);
    const std::string middle = Tools::decimalText(left + w * 0.5);
    if (triangleType == "upper") {
        upperTriangle = true;
        return x + "," + bottom + " " + right + "," + bottom + " " + middle + "," + y;
    }
    upperTriangle = false;
    return x + "," + y + " " + right + "," + y + " " + middle + "," + bottom;
}

// Grows the triangle's upright box by the reach of its stroke at the corners. theta is the angle
// at the base, t the cotangent of half of it, dx the sideways reach at a base corner and dy the
// reach beyond the apex. For width 60, height 40 and stroke width 4, the stroke counts as 10 and
// half as 5; theta is about 53.13 degrees, t is 2 and c is 0.6, so dx is 10 and dy about 8.33. The
// result is 90 wide and about 58.33 high.
OXMAttrMap CDZV2PolygonWriter::calcCircumscribedRect(OXMAttrMap rect, double strokeWidth)
{
    const double height = OXMReadNumberLenient(rect["height"]);
    const double width = OXMReadNumberLenient(rect["width"]);
    const double theta = std::atan2(height, width * 0.5);
    const double pi = 3.141592653589793;
    const double t = std::tan((90.0 - theta * 180.0 / pi * 0.5) * pi / 180.0);
    const double c = std::cos(theta);
    // Strokes thinner than 10 count as 10, so a thin triangle still gets a margin.
    const double stroke = std::max(10.0, strokeWidth);
    const double half = stroke * 0.5;
    // Caps both reaches at ten strokes. In a flat triangle theta nears 0 and t grows without
    // bound; in a narrow one c nears 0 and so half / c does the same.
    const double limit = stroke * 10.0;
    const double dx = std::min(limit, t * half);
    const double dy = std::min(limit, half / c);
    const double x = OXMReadNumberLenient(rect["x"]) - dx - half;
    const double top = OXMReadNumberLenient(rect["y"]);
    // An upper triangle has its apex at the top, so the box starts higher by dy. A lower one needs
    // only half a stroke above its base, and dy falls below it; the height includes dy in both
    // cases.
    const double y = upperTriangle ? top - half - dy : top - half;
    return {{"x", Tools::decimalText(x)}, {"y", Tools::decimalText(y)},
        {"width", Tools::decimalText(width + (dx + half) * 2)},
        {"height", Tools::decimalText(dy + (half * 2 + height))}};
}

OXMAttrMap CDZV2PolygonWriter::getShapeRect()
{
    // Reset before the calculation, so that a step that raises does not leave the rectangle of an
    // earlier call in the field.
    circumscribedRect = zeroRect();
    OXMAttrMap result = DZV2PointsShapeRect(m_attrMap["points"], m_attrMap["transform"]);
    // Works on the unrotated box of the current points, with the direction that convertFromNative
    // recorded. The angle travels separately as "transform" in the result.
    circumscribedRect = calcCircumscribedRect(result, OXMReadNumberLenient(m_attrMap["stroke-width"]));
    result["circumscribedX"] = circumscribedRect["x"];
    result["circumscribedY"] = circumscribedRect["y"];
    result["circumscribedWidth"] = circumscribedRect["width"];
    result["circumscribedHeight"] = circumscribedRect["height"];
    return result;
}

bool CDZV2PolygonWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    // Only the points and the matrix change. upperTriangle stays valid because the added angle
    // goes into the matrix while the points just shift; circumscribedRect keeps its old value
    // until getShapeRect is called again.
    return OXMRaiseLogged(*this, "updateTransform", [&] { return movePointsWithGroup(groupTransform, groupCentre); });
}
