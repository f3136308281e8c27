// Direct translation of one new-format page: the page size and one native element per drawing element.

#include <functional>
#include <map>
#include <stdexcept>

#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/legacy/DirectGeometry.h"
#include "conversion/legacy/LegacySupport.h"

namespace pt = boost::property_tree;

namespace {

// The opacity of colours where an element gives none.
const char* const kOpaque = "1.000000";

// The attributes of an element that has an attribute record ("attribute not exists" otherwise).
legacy::AttributeReader attributesOf(const pt::ptree& element)
{
    // The check comes before the reader is built, so the converters below never read attributes
    // from an element that has no record.
    if (!findAttribute(element)) {
        throw std::runtime_error("attribute not exists");
    }
    return legacy::AttributeReader(element);
}

} // namespace

// Each side is handled on its own: a missing one makes the result false but does not keep the
// other from being stored. With a width of "1280pt" and no height, the width is set, the height
// keeps its former value and the result is false.
bool CDZV2Converter::setPageSize(const boost::property_tree::ptree& svg)
{
    return OXMGuardedStep(OXMLogName(*this, "setPageSize"), [&] {
        const legacy::AttributeReader attr = attributesOf(svg);
        bool result = true;
        const std::string width = attr("width");
        if (width.empty()) {
            result = false;
        } else {
            setPageWidth(eraseSuffixString(width, "pt"));
        }
        const std::string height = attr("height");
        if (height.empty()) {
            result = false;
        } else {
            setPageHeight(eraseSuffixString(height, "pt"));
        }
        return result;
    });
}

// Walks the children in document order and hands each known one to its converter by tag name. The
// converters append to the page, so the native elements keep the order of the drawing. Names
// outside the table are passed over and do not affect the result.
bool CDZV2Converter::parserForElementSvgSub(const boost::property_tree::ptree& svg, boost::property_tree::ptree& page)
{
    using Converter = bool (CDZV2Converter::*)(const pt::ptree&, pt::ptree&);
    // The table is built once and holds member pointers, so one table serves all converter
    // objects. A new drawing element needs an entry here as well as its own method. Plain pictures
    // and backgrounds share the "image" entry and are told apart in convertToImageOrBGImage.
    static const std::map<std::string, Converter> converters {{"polyline", &CDZV2Converter::convertToPolyline},
        {"line", &CDZV2Converter::convertToLine}, {"polygon", &CDZV2Converter::convertToPolygon},
        {"rect", &CDZV2Converter::convertToRect}, {"ellipse", &CDZV2Converter::convertToEllipse},
        {"image", &CDZV2Converter::convertToImageOrBGImage}};
    const std::string name = OXMLogName(*this, "parserForElementSvgSub");
    try {
        bool result = true;
        for (const auto& [childName, child] : svg) {
            const auto found = converters.find(childName);
            // A converter that returns false does not end the loop. If the second of three shapes
            // fails, the first and third are still on the page and only the result tells of the
            // failure.
            if (found != converters.end() && !(this->*(found->second))(child, page)) {
                result = false;
            }
        }
        return result;
    } catch (const std::exception& error) {
        // The error is logged under this method's name and then passed on, so the remaining
        // children are not visited. What was already appended stays in the page.
        OXMLogException(name, error);
        throw;
    }
}

// The points become one flat list of texts, x and y in turn. Placing gives back the moved points
// and a separate rotation, and the rotation is written as an attribute of the native element
// instead of being worked into the points.
bool CDZV2Converter::convertToPolyline(const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToPolyline"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        const legacy::PlacedPoints placed =
            legacy::placePoints(*this, convertPointList(attr("points"), " "), attr("transform"));
        // The polyline is the one shape here that reads an opacity of its own; the other shapes
        // pass the opaque default straight to the colour conversion.
        const std::string opacity = attr("opacity");
        pt::ptree tree;
        if (!makePolylinePTree(tree, convertPointForZAM(placed.points),
                convertStroke(attr("stroke"), opacity.empty() ? kOpaque : opacity), attr("stroke-width"), "",
                attr("stroke-linecap"), "", "", placed.rotation, "0", true)) {
            return false;
        }
        // The tree is added only after it was made in full, so a refused element leaves nothing on
        // the page.
        page.add_child("zam:polyline", tree);
        return true;
    });
}

// The two end points are packed into the same flat list that a polyline uses, so both go through
// the same placing step.
bool CDZV2Converter::convertToLine(const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToLine"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        const legacy::PlacedPoints placed =
            legacy::placePoints(*this, {attr("x1"), attr("y1"), attr("x2"), attr("y2")}, attr("transform"));
        const auto& moved = placed.points;
        pt::ptree tree;
        // The list runs x1, y1, x2, y2, while the call takes both x values first and then both y
        // values. Moved points of 10, 20, 30, 40 are therefore passed as 10, 30, 20, 40.
        if (!makeLinePTree(tree, moved[0], moved[2], moved[1], moved[3], convertStroke(attr("stroke"), kOpaque),
                attr("stroke-width"), "", attr("stroke-linecap"), "", "", placed.rotation, "0", true)) {
            return false;
        }
        page.add_child("zam:line", tree);
        return true;
    });
}

// The native triangle is not stored by its corners but as a box, a triangle type and a rotation,
// so the corners are reduced to these three.
bool CDZV2Converter::convertToPolygon(const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToPolygon"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        // Each point takes two entries of the flat list, so the six entries asked for below are
        // three points. Two points give four entries and raise the error.
        const std::vector<std::string> points = convertPointList(attr("points"), " ");
        // A triangle needs three points.
        if (points.size() < 6) {
            throw std::invalid_argument("polygon points error");
        }
        // The type is taken from the points as they stand in the drawing, before the transform.
        // The transform enters through the box and its rotation on the next line.
        const std::string triangleType = convertTriangleUpperFromPoints(points);
        legacy::PlacedRect box = legacy::placePointsBox(*this, points, attr("transform"));
        pt::ptree tree;
        if (!makeTrianglePTree(tree, box.rect["x"], box.rect["y"], box.rect["width"], box.rect["height"],
                convertFill(attr("fill-rule"), attr("fill"), kOpaque), triangleType,
                convertStroke(attr("stroke"), kOpaque), attr("stroke-width"), box.rotation, "0")) {
            return false;
        }
        page.add_child("zam:triangle", tree);
        return true;
    });
}

// Position and size are placed as one map, and the rotation comes back beside the map. It has to
// be passed on to the native element, since the box alone does not carry it.
bool CDZV2Converter::convertToRect(const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToRect"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        legacy::PlacedRect box = legacy::placeRect(*this,
            {{"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}},
            attr("transform"));
        pt::ptree tree;
        // The shape name is "rectangle" here even when both sides are equal; the old-format
        // converter writes "square" in that case.
        if (!makeRectPTree(tree, box.rect["x"], box.rect["y"], box.rect["width"], box.rect["height"],
                convertFill(attr("fill-rule"), attr("fill"), kOpaque), "rectangle",
                convertStroke(attr("stroke"), kOpaque), attr("stroke-width"), "", "", "", box.rotation, "0", true)) {
            return false;
        }
        page.add_child("zam:rectangle", tree);
        return true;
    });
}

// SVG gives an ellipse by centre and radii, the native element by a box. The box is therefore made
// first, and the transform is then applied to it just as for a rectangle.
bool CDZV2Converter::convertToEllipse(const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToEllipse"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        legacy::PlacedRect box = legacy::placeRect(
            *this, legacy::ellipseBox(attr("rx"), attr("ry"), attr("cx"), attr("cy")), attr("transform"));
        pt::ptree tree;
        // The stroke stands before the fill in this call, the other way round than for the
        // rectangle. All of these arguments are texts, so the compiler would not notice a swap.
        if (!makeEllipsePTree(tree, box.rect["x"], box.rect["y"], box.rect["width"], box.rect["height"],
                convertStroke(attr("stroke"), kOpaque), attr("stroke-width"), "", "",
                convertFill(attr("fill-rule"), attr("fill"), kOpaque), "ellipse", box.rotation, "0", true)) {
            return false;
        }
        page.add_child("zam:ellipse", tree);
        return true;
    });
}

// The box is placed before the choice is made because both outcomes need it. An ordinary picture
// also takes the rotation, while the background call takes only the box.
bool CDZV2Converter::convertToImageOrBGImage(
    const boost::property_tree::ptree& element, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToImageOrBGImage"), [&] {
        const legacy::AttributeReader attr = attributesOf(element);
        legacy::PlacedRect box = legacy::placeRect(*this,
            {{"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}},
            attr("transform"));
        // The id alone decides between background and picture. An element without an id gives an
        // empty text and is treated as an ordinary picture.
        if (isBackgroundImage(attr("id"))) {
            return convertToBGImage(
                attr("xlink:href"), box.rect["x"], box.rect["y"], box.rect["width"], box.rect["height"], page);
        }
        return convertToImage(attr("xlink:href"), box.rect["x"], box.rect["y"], box.rect["width"], box.rect["height"],
            box.rotation, "0", page);
    });
}

bool CDZV2Converter::isBackgroundImage(const std::string& id)
{
    return !id.empty() && std::string("background").find(id.front()) != std::string::npos;
}
