/*
 * Turns the points, style and transform of parsed paths into native zam elements, or into a page
 * background. The plain shapes work moves and scales into their coordinates about their own centre
 * and write only the rotation as "transform". convertToNative must run before updateTransform,
 * which reads the written attributes back, applies the transform of a group's use about the
 * group's centre and writes them again. Pictures and backgrounds go through the current reader
 * factory, which has to be installed by then.
 */
#include "conversion/dzv/CDZVShapeReaders.h"

#include <stdexcept>

#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/dzv/CDZVTools.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

using StringMap = CDZVPathReader::StringMap;
using StringList = CDZVPathReader::StringList;

// The four keys of a box, shared by copying, transforming and hasRect so that they agree on what a
// complete box is.
const char* const kRectKeys[] = {"x", "y", "width", "height"};

// The bounding box of the points and its centre, the anchor of the path's own transform.
StringMap centreOf(const StringList& points)
{
    StringMap base = CDZVTools::convertRectFromPoints(points);
    StringMap centre;
    CDZVTools::centerPointFromRect(base, centre);
    return centre;
}

// The points moved and scaled by the transform about their own centre.
StringList placedPoints(const std::string& transform, const StringList& points)
{
    StringMap centre = centreOf(points);
    StringList placed;
    CDZVTools::transformPoints(transform, centre, points, placed);
    return placed;
}

// The bounding box of the points moved and scaled by the transform about its own centre.
StringMap placedBox(const std::string& transform, const StringList& points)
{
    StringMap box = CDZVTools::convertRectFromPoints(points);
    StringMap centre;
    CDZVTools::centerPointFromRect(box, centre);
    CDZVTools::transformRect(transform, centre, box);
    return box;
}

// The native "transform" gets the rotation alone. Moves and scales are already in the coordinates,
// so writing the whole transform would apply them twice.
std::string rotationOf(const std::string& transform)
{
    std::string rotation;
    CDZVTools::rotateFromTransform(transform, rotation);
    return rotation;
}

// Values missing from the rectangle are written as empty strings, so the target has all four keys
// afterwards.
void copyRect(StringMap& target, const StringMap& rect)
{
    for (const char* key : kRectKeys) {
        target[key] = OXMAttrValue(rect, key);
    }
}

// The box attributes of a native element moved and scaled by a group's use; absent ones count as 0.
void transformBoxAttributes(StringMap& attributes, const std::string& transform, StringMap& anchor)
{
    StringMap rect;
    for (const char* key : kRectKeys) {
        rect[key] = attributes[key];
    }
    CDZVTools::transformRect(transform, anchor, rect);
    copyRect(attributes, rect);
}

// The native colours and width of a shape as text. The fill is empty for open shapes, whose
// readers do not write it.
struct Outline {
    std::string fill;
    std::string stroke;
    std::string strokeWidth;
};

// An open shape is drawn with its stroke at the scaled width.
Outline openOutline(const StringMap& style, double strokeScale)
{
    return {std::string(),
        CDZVTools::convertStroke(OXMAttrValue(style, "stroke"), OXMAttrValue(style, "stroke-opacity")),
        CDZVTools::convertStrokeWidth(OXMAttrValue(style, "stroke-width"), strokeScale)};
}

// A filled shape is outlined in its own fill colour at width one; an unfilled one like an open shape.
Outline filledOutline(const StringMap& style, double strokeScale)
{
    const std::string fill = CDZVTools::convertFill(
        OXMAttrValue(style, "fill-rule"), OXMAttrValue(style, "fill"), OXMAttrValue(style, "fill-opacity"));
    // The path's own stroke and stroke width are not used here: a filled shape with "stroke-width"
    // 5 still gets "1".
    if (fill != "none") {
        return {fill, fill, "1"};
    }
    Outline outline = openOutline(style, strokeScale);
    // openOutline leaves the fill empty, so the "none" of an unfilled shape has to be put back.
    outline.fill = fill;
    return outline;
}

// Writes what ellipse, triangle and rectangle have in common; the caller adds the element name and
// the attribute for its kind. The box must already be placed, since only the rotation is taken
// from the transform here.
void writeBoxShape(StringMap& attributes, const StringMap& box, const Outline& outline, const std::string& transform)
{
    copyRect(attributes, box);
    attributes["fill"] = outline.fill;
    attributes["stroke"] = outline.stroke;
    attributes["stroke-width"] = outline.strokeWidth;
    attributes["transform"] = rotationOf(transform);
    attributes["infinity"] = "0";
}

// The sides are compared as text, not as numbers, so "10" and "10.0" would count as different.
std::string boxKind(const StringMap& box, const char* equalSides, const char* otherwise)
{
    return OXMAttrValue(box, "width") == OXMAttrValue(box, "height") ? equalSides : otherwise;
}

} // namespace

// Polyline

CDZVPolyLine::~CDZVPolyLine() = default;

bool CDZVPolyLine::convertToNative()
{
    const Outline outline = openOutline(m_styleMap, strokeScale());
    const StringList points = placedPoints(m_transform, m_pointList);
    m_attrMap["points"] = convertPointForZAM(points);
    m_attrMap["stroke"] = outline.stroke;
    m_attrMap["stroke-width"] = outline.strokeWidth;
    m_attrMap["transform"] = rotationOf(m_transform);
    m_attrMap["infinity"] = "0";
    m_attrMap["isNative"] = "1";
    m_elementName = "zam:polyline";
    // The rectangle is taken from the placed points; the rotation is not part of it.
    m_rect = CDZVTools::convertRectFromPoints(points);
    return true;
}

bool CDZVPolyLine::updateTransform(const std::string& transform, StringMap& anchor)
{
    // Starts from the written "points" and not from m_pointList, so the path's own transform stays
    // in effect and the group's comes on top of it.
    const std::string points = m_attrMap["points"];
    // Without points there is nothing to move, and the attribute stays empty.
    if (points.empty()) {
        return true;
    }
    StringList placed;
    CDZVTools::transformPoints(transform, anchor, convertPointList(points, ","), placed);
    m_attrMap["points"] = convertPointForZAM(placed);
    return true;
}

std::shared_ptr<CDZVPathReader> CDZVPolyLine::clone() const
{
    return cloneAs<CDZVPolyLine>();
}

// Line

CDZVLineReader::~CDZVLineReader() = default;

bool CDZVLineReader::convertToNative()
{
    // Two points are four tokens, and indexes 0 to 3 are read below. The points may have come from
    // a marker path, so the line commands that chose this reader do not guarantee them.
    if (m_pointList.size() < 4) {
        throw std::invalid_argument("line points error");
    }
    const Outline outline = openOutline(m_styleMap, strokeScale());
    const StringList points = placedPoints(m_transform, m_pointList);
    // The list runs x, y, x, y: 10 20 30 40 gives x1 10, y1 20, x2 30 and y2 40. Points after the
    // second do not change the ends but do count in m_rect.
    m_attrMap["x1"] = points[0];
    m_attrMap["x2"] = points[2];
    m_attrMap["y1"] = points[1];
    m_attrMap["y2"] = points[3];
    m_attrMap["stroke"] = outline.stroke;
    m_attrMap["stroke-width"] = outline.strokeWidth;
    m_attrMap["transform"] = rotationOf(m_transform);
    m_attrMap["infinity"] = "0";
    m_attrMap["isNative"] = "1";
    m_elementName = "zam:line";
    m_rect = CDZVTools::convertRectFromPoints(points);
    return true;
}

bool CDZVLineReader::updateTransform(const std::string& transform, StringMap& anchor)
{
    // The ends are listed as x, y, x, y because transformPoints works on pairs; the indexes read
    // back below depend on this order.
    const StringList ends {m_attrMap["x1"], m_attrMap["y1"], m_attrMap["x2"], m_attrMap["y2"]};
    StringList placed;
    CDZVTools::transformPoints(transform, anchor, ends, placed);
    m_attrMap["x1"] = placed[0];
    m_attrMap["x2"] = placed[2];
    m_attrMap["y1"] = placed[1];
    m_attrMap["y2"] = placed[3];
    return true;
}

std::shared_ptr<CDZVPathReader> CDZVLineReader::clone() const
{
    return cloneAs<CDZVLineReader>();
}

// Ellipse

CDZVCircleReader::~CDZVCircleReader() = default;

bool CDZVCircleReader::convertToNative()
{
    const Outline outline = filledOutline(m_styleMap, strokeScale());
    // Curve control points are in the list and count for the box. For a circle of radius 10 about
    // 0 0, drawn in quarter arcs from 10 0, the controls lie near 10 5.5 and 5.5 10, so none
    // reaches past 10 and the box is still 20 by 20.
    const StringMap box = placedBox(m_transform, m_pointList);
    writeBoxShape(m_attrMap, box, outline, m_transform);
    m_attrMap["stroke-linecap"] = style("stroke-linecap");
    m_attrMap["ellipse-type"] = boxKind(box, "circle", "ellipse");
    m_attrMap["isNative"] = "1";
    m_elementName = "zam:ellipse";
    m_rect = box;
    return true;
}

bool CDZVCircleReader::updateTransform(const std::string& transform, StringMap& anchor)
{
    // Only the position and size change; rotation, stroke width and "ellipse-type" stay as
    // convertToNative wrote them.
    transformBoxAttributes(m_attrMap, transform, anchor);
    return true;
}

std::shared_ptr<CDZVPathReader> CDZVCircleReader::clone() const
{
    return cloneAs<CDZVCircleReader>();
}

// Triangle

CDZVTriangleReader::~CDZVTriangleReader() = default;

bool CDZVTriangleReader::convertToNative()
{
    const Outline outline = filledOutline(m_styleMap, strokeScale());
    // The direction has to come from the points, because the box made from them no longer tells
    // which way the triangle points. The parsed points are used, before the transform.
    const std::string direction = convertTriangleUpperFromPoints(m_pointList);
    const StringMap box = placedBox(m_transform, m_pointList);
    writeBoxShape(m_attrMap, box, outline, m_transform);
    m_attrMap["triangle-type"] = direction;
    m_elementName = "zam:triangle";
    m_rect = box;
    return true;
}

bool CDZVTriangleReader::updateTransform(const std::string& transform, StringMap& anchor)
{
    transformBoxAttributes(m_attrMap, transform, anchor);
    return true;
}

std::shared_ptr<CDZVPathReader> CDZVTriangleReader::clone() const
{
    return cloneAs<CDZVTriangleReader>();
}

std::string CDZVTriangleReader::convertTriangleUpperFromPoints(const std::vector<std::string>& points)
{
    return CDZVTools::convertTriangleUpperFromPoints(points);
}

// Rectangle, picture or page background

CDZVRectangleAndImageReader::~CDZVRectangleAndImageReader() = default;

bool CDZVRectangleAndImageReader::convertToNative()
{
    const std::string fill = style("fill");
    // A fill that refers to a pattern makes the path a frame for a picture or background, so this
    // is decided before any outline or box is written.
    if (fill.find("url") != std::string::npos) {
        return convertPatternFill(fill);
    }
    const Outline outline = filledOutline(m_styleMap, strokeScale());
    const StringMap box = placedBox(m_transform, m_pointList);
    writeBoxShape(m_attrMap, box, outline, m_transform);
    m_attrMap["rectangle-type"] = boxKind(box, "square", "rectangle");
    m_attrMap["stroke-linecap"] = style("stroke-linecap");
    m_attrMap["isNative"] = "1";
    m_elementName = "zam:rectangle";
    m_rect = box;
    return true;
}

bool CDZVRectangleAndImageReader::convertPatternFill(const std::string& fill)
{
    // url(#bg1) names the picture-table entry "bg1".
    std::string id = fill.substr(fill.find("url") + 3);
    // From "url(#bg1)" the text "(#bg1)" is left; taking off the first character, the last and the
    // first again gives "#bg1)", "#bg1" and "bg1". The check for empty is needed because pop_back
    // on an empty string is undefined, while erase(0, 1) on one does nothing.
    id.erase(0, 1);
    if (!id.empty()) {
        id.pop_back();
    }
    id.erase(0, 1);
    const auto* page = pageReader();
    // The picture table belongs to old-format pages; on any other page the path is left without
    // native attributes and the conversion goes on.
    if (page == nullptr) {
        return true;
    }
    const OXMAttrMap* entry = nullptr;
    // The first entry with the id wins.
    for (const auto& candidate : page->m_imageTable) {
        if (OXMAttrValue(candidate, "id") == id) {
            entry = &candidate;
            break;
        }
    }
    // An unknown id is no error: the path simply shows no picture.
    if (entry == nullptr) {
        return true;
    }
    const std::string href = OXMAttrValue(*entry, "xlink_href");
    StringMap base = CDZVTools::convertRectFromPoints(m_pointList);
    StringMap centre;
    CDZVTools::centerPointFromRect(base, centre);
    // A template picture becomes the page background, placed by the path's own transform. The
    // element name is cleared because the result belongs to the page and not to this shape.
    if (OXMAttrValue(*entry, "template") == "true") {
        CDZVTools::transformRect(m_transform, centre, base);
        convertToBGImage(href, base);
        m_elementName.clear();
    } else {
        // A picture takes the transform of its table entry and not m_transform. transformRotate
        // works on the points about their centre, the box is taken from the result, and the
        // rotation goes separately into "transform".
        const std::string transform = OXMAttrValue(*entry, "transform");
        StringList upright;
        CDZVTools::transformRotate(transform, centre, m_pointList, upright);
        base = CDZVTools::convertRectFromPoints(upright);
        convertToImage(href, base, rotationOf(transform), "0");
    }
    m_rect = base;
    return true;
}

bool CDZVRectangleAndImageReader::convertToBGImage(
    const std::string& href, const std::map<std::string, std::string>& rect)
{
    // A reference the factory refuses is only logged there, so the answer is true in that case as
    // well.
    CDZVReaderFactory::requiredInstance().requestPageBackground(*this, href, rect);
    return true;
}

bool CDZVRectangleAndImageReader::convertToImage(const std::string& href,
    const std::map<std::string, std::string>& rect, const std::string& transform, const std::string& infinity)
{
    auto& factory = CDZVReaderFactory::requiredInstance();
    // The check must come first, because addPackagePicture queues the file copy without looking at
    // the reference.
    if (!factory.isPackageReference(href)) {
        OXMLogError(OXMLogName(*this, "convertToImage") + " refused:" + href);
        // A refused picture has neither an element name nor box attributes, so a later
        // updateTransform leaves it alone.
        m_elementName.clear();
        return true;
    }
    factory.addPackagePicture(*this, href, rect, transform, infinity);
    m_elementName = "zam:image";
    return true;
}

bool CDZVRectangleAndImageReader::hasRect() const
{
    for (const char* key : kRectKeys) {
        if (m_attrMap.count(key) == 0) {
            return false;
        }
    }
    return true;
}

bool CDZVRectangleAndImageReader::updateTransform(const std::string& transform, StringMap& anchor)
{
    // Backgrounds and pictures that were not found or were refused have no box. Without this check
    // the transform would create the four attributes on them, counting the missing values as 0.
    if (hasRect()) {
        transformBoxAttributes(m_attrMap, transform, anchor);
    }
    return true;
}

std::shared_ptr<CDZVPathReader> CDZVRectangleAndImageReader::clone() const
{
    return cloneAs<CDZVRectangleAndImageReader>();
}
