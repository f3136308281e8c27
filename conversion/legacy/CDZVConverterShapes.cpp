// Direct old-format translation: a classified path into a native element, a picture or the page background.
// Colours follow the old-format readers: components and alpha are kept within 0..255, a stroke "none" stays
// "none" and a missing stroke is opaque black.

#include <optional>

#include <boost/filesystem/operations.hpp>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv/CDZVTools.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/legacy/DirectGeometry.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// A path counts as a marker only if its stroke and its stroke opacity both equal these texts
// exactly. Another spelling of the same colour would be drawn as a normal shape.
const char* const kMarkerStroke = "rgb(30%,0%,30%)";
const char* const kMarkerStrokeOpacity = "0.040052";

// The declarations of a style whose names are listed; the last declaration of a name wins, and a name
// without a value is left out.
OXMAttrMap readStyle(const std::string& style, std::initializer_list<const char*> names)
{
    OXMAttrMap values;
    // Every listed name starts out empty. This lets the test below act as the filter for unlisted
    // names, and the callers always find the key, with an empty text for a missing declaration.
    for (const char* name : names) {
        values[name] = "";
    }
    for (const auto& declaration : splitWithSeparator(style, ";")) {
        const auto parts = splitWithSeparator(declaration, ":");
        // The pieces are cut at each colon and only the second one is kept. From
        // "fill:url(#p1);color:red", with only "fill" listed, the map keeps "url(#p1)".
        if (parts.size() >= 2 && values.count(parts[0]) != 0) {
            values[parts[0]] = parts[1];
        }
    }
    return values;
}

// Open paths and lines have no fill, so only the stroke declarations are read.
OXMAttrMap lineStyle(const std::string& style)
{
    return readStyle(style, {"stroke", "stroke-width", "stroke-opacity"});
}

OXMAttrMap shapeStyle(const std::string& style)
{
    return readStyle(
        style, {"stroke", "stroke-width", "stroke-opacity", "stroke-linecap", "fill", "fill-opacity", "fill-rule"});
}

} // namespace

// Output place of a converted element: the group definition being read, or the page.
namespace {

// Every converted shape and picture passes through here, apart from page backgrounds, so a new
// kind of element has to use it too in order to work inside group definitions.
void placeElement(bool inGroupDefinition, pt::ptree& groupBuffer, OXMAttrMap& groupBounds, const std::string& name,
    const pt::ptree& element, OXMAttrMap rect, pt::ptree& page)
{
    if (inGroupDefinition) {
        groupBuffer.add_child(name, element);
        // The bounds grow with each member. parserForElementUse takes the centre of the group from
        // them, so a member added without its box would shift that centre.
        groupBounds = unionRect(groupBounds, rect);
    } else {
        page.add_child(name, element);
    }
}

// Stroke and stroke width of a shape: the fill colour at width 1 for a filled shape, else its own stroke.
struct Paint {
    // Holds "none" for a shape without a fill, which is also what decides where the stroke comes
    // from.
    std::string fill;
    std::string stroke;
    // Either the fixed "1" of a filled shape or the shape's own width, already scaled to the page.
    std::string strokeWidth;
};

// The test looks at the converted fill, not at the style text, so whatever convertFill turns into
// "none" counts as unfilled. For a filled shape the stroke declarations of the style are ignored.
Paint paintOf(CDZVConverter& converter, OXMAttrMap& style)
{
    Paint paint;
    paint.fill = converter.convertFill(style["fill-rule"], style["fill"], style["fill-opacity"]);
    if (paint.fill != "none") {
        paint.stroke = paint.fill;
        paint.strokeWidth = "1";
    } else {
        paint.stroke = converter.convertStroke(style["stroke"], style["stroke-opacity"]);
        paint.strokeWidth = converter.convertStrokeWidth(style["stroke-width"]);
    }
    return paint;
}

} // namespace

bool CDZVConverter::convertToPolyLine(
    const std::string& style, const std::vector<std::string>& points, const std::string& transform, pt::ptree& page)
{
    // Two entries are one point, which is the least that can be placed.
    if (points.size() < 2) {
        return false;
    }
    OXMAttrMap values = lineStyle(style);
    const legacy::PlacedPoints placed = legacy::placePoints(*this, points, transform);
    pt::ptree tree;
    if (!makePolylinePTree(tree, convertPointForZAM(placed.points),
            convertStroke(values["stroke"], values["stroke-opacity"]), convertStrokeWidth(values["stroke-width"]), "",
            "", "", "", placed.rotation, "0", true)) {
        return false;
    }
    // The box is taken from the placed points, not from those in the path, so the group bounds
    // match what the element really covers.
    placeElement(m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:polyline", tree,
        convertRectFromPoints(placed.points), page);
    return true;
}

// Open paths go to the polyline, so this is reached for closed paths with two corners, such as "M
// 0 0 L 10 0 Z".
bool CDZVConverter::convertToLine(
    const std::string& style, const std::vector<std::string>& points, const std::string& transform, pt::ptree& page)
{
    // A line needs both of its points.
    if (points.size() < 4) {
        return false;
    }
    OXMAttrMap values = lineStyle(style);
    const legacy::PlacedPoints placed = legacy::placePoints(*this, points, transform);
    const auto& moved = placed.points;
    pt::ptree tree;
    // Both x values come first and then both y values, picked from the flat list x1, y1, x2, y2.
    if (!makeLinePTree(tree, moved[0], moved[2], moved[1], moved[3],
            convertStroke(values["stroke"], values["stroke-opacity"]), convertStrokeWidth(values["stroke-width"]), "",
            "", "", "", placed.rotation, "0", true)) {
        return false;
    }
    placeElement(
        m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:line", tree, convertRectFromPoints(moved), page);
    return true;
}

namespace {

// The style, coordinates and transform that a shape path is drawn with. A marker path is not drawn: it
// hands its style, coordinates and transform to the next shape and gives nothing. Otherwise the attributes
// a marker handed on fill the gaps of the shape's style and replace its coordinates and transform.
struct ShapePath {
    OXMAttrMap style;
    // Flat list, x and y in turn, either the shape's own or those of the marker before it.
    std::vector<std::string> points;
    std::string transform;
};

// Called first by the triangle, circle and rectangle converters. Since it changes the carried
// attributes, it may run only once per path. Lines and polylines do not call it, so a marker waits
// past them for the next of these three shapes.
std::optional<ShapePath> shapePathOf(
    OXMAttrMap& carried, const std::string& style, const std::vector<std::string>& points, const std::string& transform)
{
    static const char* const kCarriedStyle[] = {
        "fill", "fill-opacity", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap"};
    ShapePath path {shapeStyle(style), points, transform};
    // A marker replaces what an earlier one left behind, so of two markers in a row only the
    // second counts.
    if (path.style["stroke"] == kMarkerStroke && path.style["stroke-opacity"] == kMarkerStrokeOpacity) {
        carried.clear();
        for (const char* key : kCarriedStyle) {
            carried[key] = path.style[key];
        }
        carried["transform"] = transform;
        // The map holds only texts, so the points are stored in the native comma form and split at
        // commas again when the next shape takes them.
        carried["d"] = convertPointForZAM(points);
        // No path means nothing to draw; the callers return true for it, since a marker is not a
        // failure.
        return std::nullopt;
    }
    if (!carried.empty()) {
        for (const char* key : kCarriedStyle) {
            // The shape's own declarations win and only empty ones are filled. A shape with a
            // stroke but no stroke width keeps its stroke and takes the marker's width. The fill
            // rule is not carried and stays the shape's own.
            if (path.style[key].empty()) {
                path.style[key] = carried[key];
            }
        }
        // Unlike the style, coordinates and transform are replaced even though the shape has its
        // own.
        path.points = convertPointList(carried["d"], ",");
        path.transform = carried["transform"];
        // A marker serves one shape only; without this the following shapes would all be drawn in
        // its place.
        carried.clear();
    }
    return path;
}

} // namespace

// Every step after the marker handling works on the path's style, points and transform, not on the
// arguments, because a marker may have replaced them.
bool CDZVConverter::convertToTriangle(
    const std::string& style, const std::vector<std::string>& points, const std::string& transform, pt::ptree& page)
{
    auto path = shapePathOf(m_carriedAttributes, style, points, transform);
    if (!path) {
        return true;
    }
    OXMAttrMap& values = path->style;
    const std::vector<std::string>& geometry = path->points;
    const std::string& shapeTransform = path->transform;
    // A triangle needs three points.
    if (geometry.size() < 6) {
        return false;
    }
    const Paint paint = paintOf(*this, values);
    // The type is read from the points before the transform, while the box on the next line takes
    // the transform into account and gives the rotation separately.
    const std::string triangleType = convertTriangleUpperFromPoints(geometry);
    legacy::PlacedRect placed = legacy::placePointsBox(*this, geometry, shapeTransform);
    OXMAttrMap& rect = placed.rect;
    pt::ptree tree;
    if (!makeTrianglePTree(tree, rect["x"], rect["y"], rect["width"], rect["height"], paint.fill, triangleType,
            paint.stroke, paint.strokeWidth, placed.rotation, "0")) {
        return false;
    }
    placeElement(m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:triangle", tree, rect, page);
    return true;
}

// The points include the control points of the curves, since the path reader collects all
// coordinates. For a circle of four quarter arcs the control points lie on the edges of the
// surrounding box, so they do not widen it.
bool CDZVConverter::convertToCircle(
    const std::string& style, const std::vector<std::string>& points, const std::string& transform, pt::ptree& page)
{
    auto path = shapePathOf(m_carriedAttributes, style, points, transform);
    if (!path) {
        return true;
    }
    OXMAttrMap& values = path->style;
    const std::vector<std::string>& geometry = path->points;
    const std::string& shapeTransform = path->transform;
    const Paint paint = paintOf(*this, values);
    legacy::PlacedRect placed = legacy::placePointsBox(*this, geometry, shapeTransform);
    OXMAttrMap& rect = placed.rect;
    pt::ptree tree;
    // The sides are compared as texts, so the name is "circle" only when both are written alike.
    if (!makeEllipsePTree(tree, rect["x"], rect["y"], rect["width"], rect["height"], paint.stroke, paint.strokeWidth,
            "", values["stroke-linecap"], paint.fill, rect["width"] == rect["height"] ? "circle" : "ellipse",
            placed.rotation, "0", true)) {
        return false;
    }
    placeElement(m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:ellipse", tree, rect, page);
    return true;
}

namespace {

// The picture id of a fill "url(#<id>)".
std::string pictureIdOfFill(const std::string& fill)
{
    // For "url(#p1)" the text after "url" is "(#p1)"; the steps below cut it to "#p1)", then
    // "#p1", then "p1". The caller must have found "url" in the fill, as the position is used
    // without a check here.
    std::string id = fill.substr(fill.find("url") + 3);
    if (!id.empty()) {
        id.erase(0, 1);
    }
    // Each cut is tested first because pop_back and erase need at least one character. A bare
    // "url" simply gives an empty id.
    if (!id.empty()) {
        id.pop_back();
    }
    if (!id.empty()) {
        id.erase(0, 1);
    }
    return id;
}

} // namespace

// A fill with "url" makes the path a picture or a page background, and paint and stroke are then
// not used. All other fills give a rectangle.
bool CDZVConverter::convertToRectangleAndImage(
    const std::string& style, const std::vector<std::string>& points, const std::string& transform, pt::ptree& page)
{
    auto path = shapePathOf(m_carriedAttributes, style, points, transform);
    if (!path) {
        return true;
    }
    OXMAttrMap& values = path->style;
    const std::vector<std::string>& geometry = path->points;
    const std::string& shapeTransform = path->transform;
    if (values["fill"].find("url") != std::string::npos) {
        const std::string id = pictureIdOfFill(values["fill"]);
        // The entry is found under the id that its pattern gave it, and the first match ends the
        // method in either branch.
        for (auto& entry : m_imageSettings) {
            if (entry["id"] != id) {
                continue;
            }
            // The centre comes from the box before any transform, as the turning below is done
            // around it.
            OXMAttrMap rect = convertRectFromPoints(geometry);
            OXMAttrMap center;
            centerPointFromRect(rect, center);
            if (entry["template"] == "true") {
                // A template is placed with the transform of the path. Only the box is used and
                // its rotation is dropped, as the background call has no place for one.
                OXMAttrMap placed = legacy::placeRect(*this, rect, shapeTransform).rect;
                return convertToBGImage(
                    entry["xlink_href"], placed["x"], placed["y"], placed["width"], placed["height"], page);
            }
            // An ordinary picture follows the transform that was stored from its pattern, not the
            // one of the path. The corners are turned first, the box is taken from the turned
            // corners, and the rotation is written on the element.
            std::string rotation;
            rotateFromTransform(entry["transform"], rotation);
            std::vector<std::string> turned;
            transformRotate(entry["transform"], center, geometry, turned);
            rect = convertRectFromPoints(turned);
            return convertToImage(
                entry["xlink_href"], rect["x"], rect["y"], rect["width"], rect["height"], rotation, "0", page);
        }
        // A fill that refers to an unknown picture draws nothing and is not an error. This is also
        // where fills by a skipped thumbnail end up.
        return true;
    }
    const Paint paint = paintOf(*this, values);
    legacy::PlacedRect placed = legacy::placePointsBox(*this, geometry, shapeTransform);
    OXMAttrMap& rect = placed.rect;
    pt::ptree tree;
    // The name is "square" when the placed width and height are the same text.
    if (!makeRectPTree(tree, rect["x"], rect["y"], rect["width"], rect["height"], paint.fill,
            rect["width"] == rect["height"] ? "square" : "rectangle", paint.stroke, paint.strokeWidth, "",
            values["stroke-linecap"], "", placed.rotation, "0", true)) {
        return false;
    }
    placeElement(m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:rectangle", tree, rect, page);
    return true;
}

// The file is looked for first, then copied, and only then is the element made, so the page does
// not refer to a picture that could not be copied.
bool CDZVConverter::convertToImage(const std::string& name, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& transform, const std::string& infinity,
    pt::ptree& page)
{
    // A picture that is refused or not in the package is left out, and the page goes on.
    if (!legacy::existingFileBelow(getUnzipDstPath(), name)) {
        OXMLogError(OXMLogName(*this, "convertToImage") + " picture refused or missing, left out:" + name);
        return true;
    }
    if (!copyImageToZAM(name)) {
        return false;
    }
    pt::ptree tree;
    // The path in the element is the fixed picture folder plus the same name that was given to
    // copyImageToZAM.
    if (!makeImagePTree(tree, x, y, width, height, "./images/" + name, transform, infinity)) {
        return false;
    }
    // The box is the one passed in, so the caller has to hand over placed values for the group
    // bounds to be right.
    placeElement(m_inGroupDefinition, m_groupBuffer, m_groupBounds, "zam:image", tree,
        {{"x", x}, {"y", y}, {"width", width}, {"height", height}}, page);
    return true;
}

// The shared helper handles the picture file and the page; the function passed to it supplies the
// step that differs here, creating the background from file, picture size and target box. The
// result goes to the page even while a group definition is read, as placeElement is not used.
bool CDZVConverter::convertToBGImage(const std::string& reference, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, pt::ptree& page)
{
    return legacy::makeBackgroundPicture(
        *this, "convertToBGImage", reference, m_bgImageCount, page, [&](const fs::path& file, const OXMAttrMap& size) {
            return OXMToolsCreateBGImage(file, size, {{"x", x}, {"y", y}, {"width", width}, {"height", height}});
        });
}

// Colours and stroke widths

std::string CDZVConverter::convertARGBColor(const std::string& color, const std::string& opacity)
{
    return CDZVTools::convertARGBColor(color, opacity);
}

std::string CDZVConverter::convertStroke(const std::string& stroke, const std::string& opacity)
{
    return CDZVTools::convertStroke(stroke, opacity);
}

std::string CDZVConverter::convertFill(const std::string& fillRule, const std::string& fill, const std::string& opacity)
{
    return CDZVTools::convertFill(fillRule, fill, opacity);
}

// Uses the scale that setPageSize stored, so widths converted before that call would not fit the
// page.
std::string CDZVConverter::convertStrokeWidth(const std::string& width)
{
    return CDZVTools::convertStrokeWidth(width, m_pageScale);
}

std::string CDZVConverter::convertTriangleUpperFromPoints(const std::vector<std::string>& points)
{
    return CDZVTools::convertTriangleUpperFromPoints(points);
}

// Every value has to be filled, including the rotation, so a triangle that is not turned still
// needs a rotation text. On the first empty value the method returns false and leaves the tree as
// it was.
bool CDZVConverter::makeTrianglePTree(pt::ptree& tree, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& fill, const std::string& triangleType,
    const std::string& stroke, const std::string& strokeWidth, const std::string& transform,
    const std::string& infinity)
{
    const OXMAttrList attributes {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"stroke", stroke},
        {"stroke-width", strokeWidth}, {"fill", fill}, {"triangle-type", triangleType}, {"transform", transform},
        {"infinity", infinity}};
    for (const auto& [name, value] : attributes) {
        if (value.empty()) {
            return false;
        }
    }
    tree = legacy::elementWithAttributes(attributes, true);
    return true;
}
