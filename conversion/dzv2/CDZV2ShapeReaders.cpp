#include "conversion/dzv2/CDZV2ShapeReaders.h"

#include <stdexcept>

#include "conversion/dzv/CDZVTools.h"
#include "conversion/dzv2/CDZV2ReaderFactory.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

using StringMap = CDZVTools::StringMap;
using StringList = CDZVTools::StringList;

// The opacity of fills and strokes other than the polyline's.
const char* const kOpaque = "1.000000";

std::string rotationOf(const std::string& transform)
{
    std::string rotation;
    CDZVTools::rotateFromTransform(transform, rotation);
    return rotation;
}

// The coordinate list of a "points" text: blank-separated x,y pairs; pieces of another size are ignored.
StringList pointsOf(const std::string& text)
{
    return convertPointList(text, " ");
}

// The points scaled and moved by the transform about the centre of their box.
StringList placedPoints(const std::string& transform, const StringList& points)
{
    StringMap box = CDZVTools::convertRectFromPoints(points);
    StringMap centre;
    CDZVTools::centerPointFromRect(box, centre);
    StringList placed;
    CDZVTools::transformPoints(transform, centre, points, placed);
    return placed;
}

// The box scaled and moved by the transform about its own centre.
StringMap placedBox(const std::string& transform, StringMap box)
{
    StringMap centre;
    CDZVTools::centerPointFromRect(box, centre);
    CDZVTools::transformRect(transform, centre, box);
    return box;
}

void copyBox(OXMAttrMap& attributes, const StringMap& box)
{
    for (const char* key : {"x", "y", "width", "height"}) {
        attributes[key] = OXMAttrValue(box, key);
    }
}

// The attributes every element of these readers ends with; "isNative" makes the native writer write the
// line-style attributes as well.
void finishElement(OXMAttrMap& attributes, const std::string& transform, bool lineStyle)
{
    attributes["transform"] = rotationOf(transform);
    attributes["infinity"] = "0";
    if (lineStyle) {
        attributes["isNative"] = "1";
    }
}

} // namespace

// Base

CDZV2ShapeReader::~CDZV2ShapeReader()
{
    m_attributes.clear();
}

void CDZV2ShapeReader::Release()
{
    m_attributes.clear();
    CXMLShape::Release();
}

bool CDZV2ShapeReader::parse(CXMLPage*, const Element& element)
{
    try {
        m_attributes.clear();
        if (!findAttribute(element.second)) {
            throw std::runtime_error("attribute not exists");
        }
        for (const auto& [name, value] : getAttrMap(element.second)) {
            m_attributes[name] = value;
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parse"), error);
        return false;
    }
}

std::string CDZV2ShapeReader::attribute(const std::string& name) const
{
    return OXMAttrValue(m_attributes, name);
}

template <typename Body>
bool CDZV2ShapeReader::convertGuarded(Body body)
{
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "convertToNative"), error);
        return false;
    }
}

// Polyline

bool CDZV2PolyLineReader::convertToNative()
{
    return convertGuarded([this] {
        const StringList points = pointsOf(attribute("points"));
        if (points.empty()) {
            throw std::invalid_argument("polyline points error");
        }
        const std::string transform = attribute("transform");
        const std::string opacity = attribute("opacity");
        m_attrMap["points"] = convertPointForZAM(placedPoints(transform, points));
        m_attrMap["stroke"] = CDZVTools::convertARGBColor(attribute("stroke"), opacity.empty() ? kOpaque : opacity);
        m_attrMap["stroke-width"] = attribute("stroke-width");
        m_attrMap["stroke-linecap"] = attribute("stroke-linecap");
        finishElement(m_attrMap, transform, true);
        m_elementName = "zam:polyline";
    });
}

// Line

bool CDZV2LineReader::convertToNative()
{
    return convertGuarded([this] {
        const std::string transform = attribute("transform");
        const StringList ends =
            placedPoints(transform, {attribute("x1"), attribute("y1"), attribute("x2"), attribute("y2")});
        m_attrMap["x1"] = ends.at(0);
        m_attrMap["y1"] = ends.at(1);
        m_attrMap["x2"] = ends.at(2);
        m_attrMap["y2"] = ends.at(3);
        m_attrMap["stroke"] = CDZVTools::convertARGBColor(attribute("stroke"), kOpaque);
        m_attrMap["stroke-width"] = attribute("stroke-width");
        m_attrMap["stroke-linecap"] = attribute("stroke-linecap");
        finishElement(m_attrMap, transform, true);
        m_elementName = "zam:line";
    });
}

// Closed shapes

namespace {

// The box of the element's "x", "y", "width" and "height".
StringMap boxOf(const CDZV2ShapeReader& reader)
{
    return {{"x", reader.attribute("x")}, {"y", reader.attribute("y")}, {"width", reader.attribute("width")},
        {"height", reader.attribute("height")}};
}

// The native attributes of a closed shape: its box placed by the element's transform, the fill (only with
// the fill rule "nonzero"), the opaque stroke and its width, the rotation and "infinity".
void writeClosedShape(const CDZV2ShapeReader& reader, OXMAttrMap& attributes, const StringMap& box, bool lineStyle)
{
    const std::string transform = reader.attribute("transform");
    copyBox(attributes, placedBox(transform, box));
    attributes["fill"] = CDZVTools::convertFill(reader.attribute("fill-rule"), reader.attribute("fill"), kOpaque);
    attributes["stroke"] = CDZVTools::convertARGBColor(reader.attribute("stroke"), kOpaque);
    attributes["stroke-width"] = reader.attribute("stroke-width");
    finishElement(attributes, transform, lineStyle);
}

} // namespace

bool CDZV2TriangleReader::convertToNative()
{
    return convertGuarded([this] {
        const StringList points = pointsOf(attribute("points"));
        if (points.size() < 6) {
            throw std::invalid_argument("triangle points error");
        }
        writeClosedShape(*this, m_attrMap, CDZVTools::convertRectFromPoints(points), false);
        m_attrMap["triangle-type"] = CDZVTools::convertTriangleUpperFromPoints(points);
        m_elementName = "zam:triangle";
    });
}

bool CDZV2RectReader::convertToNative()
{
    return convertGuarded([this] {
        writeClosedShape(*this, m_attrMap, boxOf(*this), false);
        m_attrMap["rectangle-type"] = "rectangle";
        m_elementName = "zam:rectangle";
    });
}

bool CDZV2CircleReader::convertToNative()
{
    return convertGuarded([this] {
        const std::string rx = attribute("rx");
        const std::string ry = attribute("ry");
        const StringMap box {{"x", convertEllipseX(rx, attribute("cx"))}, {"y", convertEllipseY(ry, attribute("cy"))},
            {"width", convertEllipseWidth(rx)}, {"height", convertEllipseHeight(ry)}};
        writeClosedShape(*this, m_attrMap, box, true);
        // Without a line cap the native writer leaves the attribute out.
        m_attrMap["stroke-linecap"] = "";
        m_attrMap["ellipse-type"] = "ellipse";
        m_elementName = "zam:ellipse";
    });
}

// Image

bool CDZV2ImageReader::convertToNative()
{
    return convertGuarded([this] {
        const std::string id = attribute("id");
        const std::string href = attribute("xlink:href");
        const std::string transform = attribute("transform");
        const StringMap box = placedBox(transform, boxOf(*this));
        const std::string rotation = rotationOf(transform);
        m_elementName.clear();
        if (isBackgroundImage(id)) {
            // The background becomes the page's "bg-image"; the element itself is not written.
            convertToBGImage(href, box);
        } else if (convertToImage(href, box, rotation, "0")) {
            m_elementName = "zam:image";
        }
    });
}

bool CDZV2ImageReader::isBackgroundImage(const std::string& id)
{
    return id.starts_with("background");
}

bool CDZV2ImageReader::convertToBGImage(const std::string& href, const std::map<std::string, std::string>& rect)
{
    CDZV2ReaderFactory::requiredInstance().requestPageBackground(*this, href, rect);
    return true;
}

bool CDZV2ImageReader::convertToImage(const std::string& href, const std::map<std::string, std::string>& rect,
    const std::string& rotate, const std::string& infinity)
{
    CDZV2ReaderFactory& factory = CDZV2ReaderFactory::requiredInstance();
    // A reference that would leave the package names no picture of it; the element is left out. Without
    // a reference the element stays and names no picture.
    if (!href.empty() && !factory.isPackageReference(href)) {
        OXMLogError(OXMLogName(*this, "convertToImage") + " refused:" + href);
        return false;
    }
    factory.addPackagePicture(*this, href, rect, rotate, infinity);
    return true;
}
