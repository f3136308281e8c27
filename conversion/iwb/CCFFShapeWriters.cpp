/*
 * Turns native shapes into "svg:" elements. readerToWriter takes over the native attributes into
 * m_mergeParams, convertFromNative translates them into m_attrMap, and generate builds the node's
 * tree from a fixed list of names in that map. updateTransform folds the rotation of a surrounding
 * group into a shape's coordinates and transform; it reads and writes m_attrMap, so it belongs
 * after the conversion and before generate. Shapes take their id from the document writer, while
 * page backgrounds build theirs from the page id. Backgrounds may also wait for a picture creator,
 * whose results arrive in m_attrMap too.
 */
#include "conversion/iwb/CCFFShapeWriters.h"

#include <stdexcept>

#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFDocumentWriter.h"
#include "conversion/iwb/CCFFWriterFactory.h"
#include "conversion/iwb/CFFWriterTools.h"

namespace {

// The box is not const because reading with [] adds a missing side, which then counts as zero.
OXMAttrMap boxTexts(OXMNumberMap& box)
{
    return {{"x", OXMDecimalText(box["x"])}, {"y", OXMDecimalText(box["y"])}, {"width", OXMDecimalText(box["width"])},
        {"height", OXMDecimalText(box["height"])}};
}

// Bounding box of the pairs in six-decimal form; zeros for an odd number of coordinates.
OXMAttrMap boxOfPoints(const std::string& points)
{
    OXMNumberMap box;
    CFFWriterTools::convertRectWithPoints(points, box);
    return boxTexts(box);
}

} // namespace

// Base

CCFFShapeWriter::~CCFFShapeWriter()
{
    CCFFShapeWriter::Release();
}

void CCFFShapeWriter::Release()
{
    m_mergeParams.clear();
    CXMLShape::Release();
}

bool CCFFShapeWriter::readerToWriter(CXMLShape* readerShape)
{
    // Until this has run, param gives empty text for every native attribute, so it must come
    // before convertFromNative.
    m_mergeParams = readerShape->getMergeParam();
    return true;
}

bool CCFFShapeWriter::convertFromNative()
{
    return true;
}

bool CCFFShapeWriter::generate()
{
    return true;
}

bool CCFFShapeWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    // This version works on "x", "y", "width" and "height". Shapes described by points, by two
    // ends or by centre and radii have no such box in m_attrMap and override the method.
    OXMNumberMap box = outputBox();
    // turnBox changes the box in place and returns the new transform, so the box may be written
    // back only after this call.
    const std::string transform = turnBox(groupTransform, groupCenter, OXMAttrValue(m_attrMap, "transform"), box);
    for (auto& [key, value] : boxTexts(box)) {
        m_attrMap[key] = value;
    }
    m_attrMap["transform"] = transform;
    return true;
}

std::string CCFFShapeWriter::turnBox(
    const std::string& groupTransform, OXMAttrMap& groupCenter, const std::string& ownTransform, OXMNumberMap& box)
{
    // The two angles come from different notations: the group's transform is still the native one,
    // while the shape's own was already translated by convertFromNative.
    const double groupAngle = CFFWriterTools::rotateFromZAM(groupTransform);
    const double ownAngle = CFFWriterTools::rotateFromCFF(ownTransform);
    // The box is turned about the group's centre first, because the transform returned below is
    // built for the box in its new place. Built from the old box, it would refer to a position
    // that the shape no longer has.
    box = CFFWriterTools::rotateRect(groupAngle, groupCenter, box);
    return CFFWriterTools::updateTransform(CFFWriterTools::sumAngles(groupAngle, ownAngle), box);
}

std::string CCFFShapeWriter::turnPoints(
    const std::string& groupTransform, OXMAttrMap& groupCenter, const std::string& ownTransform, std::string& points)
{
    const double groupAngle = CFFWriterTools::rotateFromZAM(groupTransform);
    const double ownAngle = CFFWriterTools::rotateFromCFF(ownTransform);
    // The points are replaced before the box is taken, so the new transform refers to the bounding
    // box of the turned points. The caller receives both results: the points through the
    // reference, the transform as the return value.
    points = CFFWriterTools::rotatePoints(groupAngle, groupCenter, points);
    OXMNumberMap box;
    CFFWriterTools::convertRectWithPoints(points, box);
    return CFFWriterTools::updateTransform(CFFWriterTools::sumAngles(groupAngle, ownAngle), box);
}

OXMAttrMap CCFFShapeWriter::getShapeRect()
{
    return {{"x", OXMAttrValue(m_attrMap, "x")}, {"y", OXMAttrValue(m_attrMap, "y")},
        {"width", OXMAttrValue(m_attrMap, "width")}, {"height", OXMAttrValue(m_attrMap, "height")}};
}

std::string CCFFShapeWriter::getAnnotationId()
{
    return OXMAttrValue(m_attrMap, "id");
}

CCFFDocumentWriter& CCFFShapeWriter::documentWriter()
{
    // Three cases end in the one error below: no page, a page without a document, and a document
    // of another kind. The page is tested first because its document is read through the pointer.
    auto* document =
        m_parentPage == nullptr ? nullptr : dynamic_cast<CCFFDocumentWriter*>(m_parentPage->m_parentDocument);
    if (document == nullptr) {
        throw std::runtime_error("document writer missing");
    }
    return *document;
}

std::string CCFFShapeWriter::param(const std::string& name)
{
    // A name that is not there is added with empty text, so callers test for empty instead of
    // searching. This is also why the method cannot be const.
    return m_mergeParams[name];
}

// The box as the native file gives it, from m_mergeParams. outputBox reads the same four names
// from m_attrMap instead, which hold values only after the conversion and may already be turned by
// a group.
OXMNumberMap CCFFShapeWriter::nativeBox()
{
    return {{"x", OXMReadNumberLenient(param("x"))}, {"y", OXMReadNumberLenient(param("y"))},
        {"width", OXMReadNumberLenient(param("width"))}, {"height", OXMReadNumberLenient(param("height"))}};
}

OXMNumberMap CCFFShapeWriter::outputBox()
{
    return {{"x", OXMReadNumberLenient(OXMAttrValue(m_attrMap, "x"))},
        {"y", OXMReadNumberLenient(OXMAttrValue(m_attrMap, "y"))},
        {"width", OXMReadNumberLenient(OXMAttrValue(m_attrMap, "width"))},
        {"height", OXMReadNumberLenient(OXMAttrValue(m_attrMap, "height"))}};
}

void CCFFShapeWriter::setColor(
    const std::string& nativeColor, const std::string& colorKey, const std::string& opacityKey)
{
    // One native colour holds what SVG keeps in two attributes, so it is split into colour and
    // opacity.
    const auto [color, opacity] = CFFWriterTools::convertColorFromZAM(nativeColor);
    m_attrMap[colorKey] = color;
    if (opacity.empty()) {
        // Without an opacity the key is removed, so that a value from an earlier call does not
        // stay behind with the new colour.
        m_attrMap.erase(opacityKey);
    } else {
        m_attrMap[opacityKey] = opacity;
    }
}

void CCFFShapeWriter::setStroke()
{
    setColor(param("stroke"), "stroke", "stroke-opacity");
    m_attrMap["stroke-width"] = CFFWriterTools::convertIntFromDouble(param("stroke-width"));
    m_attrMap["stroke-dasharray"] = param("stroke-dasharray");
    m_attrMap["stroke-linecap"] = param("stroke-linecap");
}

OXMAttrList CCFFShapeWriter::attributeList(std::initializer_list<const char*> names)
{
    // The second text of each pair is the attribute's default, empty at first. The names keep
    // their order, so a caller can reach an entry by its position, as the polygon does.
    OXMAttrList list;
    for (const char* name : names) {
        list.emplace_back(name, "");
    }
    return list;
}

void CCFFShapeWriter::generateElement(const std::string& elementName, const OXMAttrList& list)
{
    m_elementName = elementName;
    // The tree is built aside and swapped in at the end. A raise while it is being built leaves
    // the former tree in place, and a repeated call replaces the attributes instead of adding them
    // a second time.
    boost::property_tree::ptree tree;
    makeAttrTree(tree, list, m_attrMap, false);
    m_ptree.swap(tree);
}

// Shapes of points

bool CCFFPointsShapeWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    return logged("updateTransform", [&] {
        // A local copy is turned, so if turnPoints raises, both the points and the transform in
        // the map stay as they were.
        std::string points = OXMAttrValue(m_attrMap, "points");
        m_attrMap["transform"] = turnPoints(groupTransform, groupCenter, OXMAttrValue(m_attrMap, "transform"), points);
        m_attrMap["points"] = points;
        return true;
    });
}

OXMAttrMap CCFFPointsShapeWriter::getShapeRect()
{
    // The box is worked out anew from the current points at each call, so it follows every
    // updateTransform.
    return boxOfPoints(OXMAttrValue(m_attrMap, "points"));
}

// Polyline

bool CCFFPolyLineWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        CCFFDocumentWriter& document = documentWriter();
        const std::string id = document.assignAnnotationId();
        // The points are translated first because the box below, and with it the transform, is
        // measured on the translated list.
        const std::string points = CFFWriterTools::convertPointForCFF(param("points"));
        setStroke();
        OXMNumberMap box;
        CFFWriterTools::convertRectWithPoints(points, box);
        m_attrMap["id"] = id;
        m_attrMap["points"] = points;
        m_attrMap["transform"] = CFFWriterTools::convertTransformFromZAM(param("transform"), box);

        // A polyline gets an element record in any case, since "highlight" is always in it. Line
        // ends join the record only when they are set. A plain line differs: it gets a record only
        // when it has a line end.
        OXMAttrMap record {{"highlight", "true"}};
        for (const char* end : {"stroke-lineshape-start", "stroke-lineshape-end"}) {
            if (!param(end).empty()) {
                record[end] = param(end);
            }
        }
        CFFAddElementRecord(document, id, record);
        return true;
    });
}

bool CCFFPolyLineWriter::generate()
{
    generateElement("svg:polyline",
        attributeList({"id", "points", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "stroke-linecap",
            "transform"}));
    return true;
}

// Line

bool CCFFLineWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        CCFFDocumentWriter& document = documentWriter();
        const std::string id = document.assignAnnotationId();
        setStroke();
        const double x1 = OXMReadNumberLenient(param("x1"));
        const double y1 = OXMReadNumberLenient(param("y1"));
        // Width and height are signed differences, not lengths: a line from x1 50 to x2 20 has the
        // width -30. The middle still comes out right, as 50 + -30 / 2 is 35, halfway between the
        // ends.
        OXMNumberMap box {{"x", x1}, {"y", y1}, {"width", OXMReadNumberLenient(param("x2")) - x1},
            {"height", OXMReadNumberLenient(param("y2")) - y1}};
        m_attrMap["id"] = id;
        // The coordinates are passed on as the native text and not printed from the numbers above,
        // so they keep their digits.
        for (const char* coordinate : {"x1", "y1", "x2", "y2"}) {
            m_attrMap[coordinate] = param(coordinate);
        }
        m_attrMap["transform"] = CFFWriterTools::convertTransformFromZAM(param("transform"), box);

        const std::string start = param("stroke-lineshape-start");
        const std::string end = param("stroke-lineshape-end");
        // One line end is enough for a record. The other then goes along with an empty value.
        if (!start.empty() || !end.empty()) {
            CFFAddElementRecord(document, id, {{"stroke-lineshape-start", start}, {"stroke-lineshape-end", end}});
        }
        return true;
    });
}

bool CCFFLineWriter::generate()
{
    generateElement("svg:line",
        attributeList({"id", "x1", "y1", "x2", "y2", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray",
            "stroke-linecap", "transform"}));
    return true;
}

bool CCFFLineWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    return logged("updateTransform", [&] {
        // Both ends are handled as a list of two points, so that a line turns with its group by
        // the same steps as a polyline.
        std::string points = endPoints();
        const std::string transform =
            turnPoints(groupTransform, groupCenter, OXMAttrValue(m_attrMap, "transform"), points);
        const auto pairs = splitWithSeparator(points, " ");
        // More than two pieces are accepted, since a list that ends with a blank splits into an
        // extra empty one.
        if (pairs.size() < 2) {
            throw std::runtime_error("line points error");
        }
        const auto first = splitWithSeparator(pairs[0], ",");
        const auto second = splitWithSeparator(pairs[1], ",");
        // Both pairs are checked before anything is stored, so a malformed result leaves the line
        // as it was.
        if (first.size() != 2 || second.size() != 2) {
            throw std::runtime_error("line points error");
        }
        m_attrMap["x1"] = first[0];
        m_attrMap["y1"] = first[1];
        m_attrMap["x2"] = second[0];
        m_attrMap["y2"] = second[1];
        m_attrMap["transform"] = transform;
        return true;
    });
}

OXMAttrMap CCFFLineWriter::getShapeRect()
{
    // Only the two ends count: the box takes no account of the stroke width, and a level line has
    // the height zero.
    return boxOfPoints(endPoints());
}

std::string CCFFLineWriter::endPoints()
{
    return OXMAttrValue(m_attrMap, "x1") + "," + OXMAttrValue(m_attrMap, "y1") + " " + OXMAttrValue(m_attrMap, "x2") +
        "," + OXMAttrValue(m_attrMap, "y2");
}

// Polygon

std::string CCFFPolygonWriter::convertTriangleToPoints(const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& triangleType)
{
    const double X = OXMReadNumberStrict(x);
    const double Y = OXMReadNumberStrict(y);
    const double W = OXMReadNumberStrict(width);
    const double H = OXMReadNumberStrict(height);
    const std::string right = OXMDecimalText(X + W);
    const std::string middle = OXMDecimalText(X + W / 2.0);
    const std::string bottom = OXMDecimalText(Y + H);
    // With x 10, y 20, width 40 and height 30, the middle is 30, the right side 50 and the bottom
    // 50. "upper" has its tip at the top: 30,20 then 10,50 and 50,50. Every other type stands on
    // its tip: 10,20 then 50,20 and 30,50. The given x and y go in as their own text; only
    // computed values are printed anew.
    if (triangleType == "upper") {
        return middle + "," + y + " " + x + "," + bottom + " " + right + "," + bottom;
    }
    return x + "," + y + " " + right + "," + y + " " + middle + "," + bottom;
}

std::string CCFFPolygonWriter::convertRectToPoints(
    const std::string& x, const std::string& y, const std::string& width, const std::string& height)
{
    const double X = OXMReadNumberStrict(x);
    const double Y = OXMReadNumberStrict(y);
    const std::string right = OXMDecimalText(X + OXMReadNumberStrict(width));
    const std::string bottom = OXMDecimalText(Y + OXMReadNumberStrict(height));
    // The corners run from the top left to the right and round: x 10, y 20, width 40 and height 30
    // give 10,20 50,20 50,50 10,50. The first corner is not repeated, because an SVG polygon
    // closes itself.
    return x + "," + y + " " + right + "," + y + " " + right + "," + bottom + " " + x + "," + bottom;
}

bool CCFFPolygonWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        const std::string id = documentWriter().assignAnnotationId();
        setColor(param("fill"), "fill", "fill-opacity");
        setStroke();
        const std::string triangleType = param("triangle-type");
        // The corners are those of the unturned box in both cases. The rotation is not worked into
        // them but goes into "transform" below, which is built from the same native box.
        const std::string points = triangleType.empty()
            ? convertRectToPoints(param("x"), param("y"), param("width"), param("height"))
            : convertTriangleToPoints(param("x"), param("y"), param("width"), param("height"), triangleType);
        OXMNumberMap box = nativeBox();
        m_attrMap["id"] = id;
        m_attrMap["points"] = points;
        m_attrMap["transform"] = CFFWriterTools::convertTransformFromZAM(param("transform"), box);
        return true;
    });
}

bool CCFFPolygonWriter::generate()
{
    return logged("generate", [this] {
        // The order of the names matters: the default below is set by position, and
        // "stroke-linejoin" is entry 9 counted from 0. A name added or removed ahead of it would
        // hand the default to a neighbour, so that index has to change along with the list.
        OXMAttrList list = attributeList({"id", "points", "fill", "fill-opacity", "stroke", "stroke-opacity",
            "stroke-width", "stroke-dasharray", "stroke-linecap", "stroke-linejoin", "transform"});
        // The only attribute with a default: polygons always join their sides in a miter.
        list[9].second = "miter";
        generateElement("svg:polygon", list);
        return true;
    });
}

// Circle and ellipse

OXMAttrMap CCFFCircleWriter::convertEllipseRectToCffCircle(
    const std::string& x, const std::string& y, const std::string& width, const std::string& height)
{
    const double X = OXMReadNumberStrict(x);
    const double Y = OXMReadNumberStrict(y);
    const double W = OXMReadNumberStrict(width);
    const double H = OXMReadNumberStrict(height);
    // The centre is the middle of the box and the radii are half its sides: x 10, y 20, width 40
    // and height 30 give cx 30, cy 35, rx 20 and ry 15. circleBox is the way back.
    return {{"cx", OXMDecimalText(X + W / 2.0)}, {"cy", OXMDecimalText(Y + H / 2.0)}, {"rx", OXMDecimalText(W / 2.0)},
        {"ry", OXMDecimalText(H / 2.0)}};
}

bool CCFFCircleWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        const std::string id = documentWriter().assignAnnotationId();
        const OXMAttrMap circle =
            convertEllipseRectToCffCircle(param("x"), param("y"), param("width"), param("height"));
        setColor(param("fill"), "fill", "fill-opacity");
        setStroke();
        std::string ellipseType = param("ellipse-type");
        if (ellipseType.empty()) {
            // A type given by the native file wins; only without one do the radii decide. They are
            // compared as printed, so a difference too small to show in the decimal text still
            // counts as a circle.
            ellipseType = circle.at("rx") == circle.at("ry") ? "circle" : "ellipse";
        }
        OXMNumberMap box = nativeBox();
        m_attrMap["id"] = id;
        for (const auto& [key, value] : circle) {
            m_attrMap[key] = value;
        }
        // Kept for generate, which picks the element name by it. It is not in the list of names
        // there.
        m_attrMap["ellipse-type"] = ellipseType;
        m_attrMap["transform"] = CFFWriterTools::convertTransformFromZAM(param("transform"), box);
        return true;
    });
}

bool CCFFCircleWriter::generate()
{
    return logged("generate", [this] {
        const bool circle = OXMAttrValue(m_attrMap, "ellipse-type") == "circle";
        OXMAttrList list = attributeList({"id", "cx", "cy"});
        // An SVG circle has a single radius "r", an ellipse has two, so the list depends on the
        // type.
        if (circle) {
            list.emplace_back("r", "");
        } else {
            list.emplace_back("rx", "");
            list.emplace_back("ry", "");
        }
        for (const char* name : {"fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray",
                 "stroke-linecap", "transform"}) {
            list.emplace_back(name, "");
        }
        // "r" exists only while the tree is built. The other methods work with "rx" and "ry"
        // alone, so an "r" left in the map would go stale at the next updateTransform. For an
        // ellipse it is set too, but the list does not name it.
        m_attrMap["r"] = OXMAttrValue(m_attrMap, "rx");
        generateElement(circle ? "svg:circle" : "svg:ellipse", list);
        m_attrMap.erase("r");
        return true;
    });
}

bool CCFFCircleWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    return logged("updateTransform", [&] {
        // The circle is turned by way of its surrounding box: centre and radii become a box,
        // turnBox moves it, and the lines below take the new centre and radii from it. They must
        // follow turnBox, which changes the box in place.
        OXMNumberMap box = circleBox();
        m_attrMap["transform"] = turnBox(groupTransform, groupCenter, OXMAttrValue(m_attrMap, "transform"), box);
        m_attrMap["cx"] = OXMDecimalText(box["x"] + box["width"] / 2.0);
        m_attrMap["cy"] = OXMDecimalText(box["y"] + box["height"] / 2.0);
        m_attrMap["rx"] = OXMDecimalText(box["width"] / 2.0);
        m_attrMap["ry"] = OXMDecimalText(box["height"] / 2.0);
        return true;
    });
}

OXMAttrMap CCFFCircleWriter::getShapeRect()
{
    OXMNumberMap box = circleBox();
    return boxTexts(box);
}

OXMNumberMap CCFFCircleWriter::circleBox()
{
    const double cx = OXMReadNumberStrict(OXMAttrValue(m_attrMap, "cx"));
    const double cy = OXMReadNumberStrict(OXMAttrValue(m_attrMap, "cy"));
    const double rx = OXMReadNumberStrict(OXMAttrValue(m_attrMap, "rx"));
    const double ry = OXMReadNumberStrict(OXMAttrValue(m_attrMap, "ry"));
    // The box starts one radius left of and above the centre and is two radii wide and high: cx
    // 30, cy 35, rx 20 and ry 15 give x 10, y 20, width 40 and height 30.
    return {{"x", cx - rx}, {"y", cy - ry}, {"width", 2.0 * rx}, {"height", 2.0 * ry}};
}

// Picture and movie

bool CCFFMediaWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        const std::string id = documentWriter().assignAnnotationId();
        // Pictures and movies share this conversion. They differ only in where the reference comes
        // from and in the element name that generate asks for.
        const std::string href = reference();
        OXMNumberMap box = nativeBox();
        // Worked out before the copy is queued, so a transform that raises leaves no copy behind.
        // An element without a reference queues nothing but is still converted, with an empty
        // "xlink:href".
        const std::string transform = CFFWriterTools::convertTransformFromZAM(param("transform"), box);
        if (!href.empty()) {
            // The copy is confined to the native folder and the package: a reference that leads out of
            // either is not copied.
            factory.addCopyFile(href, href);
        }
        m_attrMap["id"] = id;
        for (const char* key : {"x", "y", "width", "height"}) {
            m_attrMap[key] = param(key);
        }
        m_attrMap["xlink:href"] = href;
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CCFFMediaWriter::generate()
{
    return logged("generate", [this] {
        generateElement(elementName(), attributeList({"id", "x", "y", "width", "height", "xlink:href", "transform"}));
        return true;
    });
}

bool CCFFMediaWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    // A picture or movie is placed by exactly the four box attributes that the base version turns,
    // so nothing has to be added.
    return CCFFShapeWriter::updateTransform(groupTransform, groupCenter);
}

std::string CCFFImageWriter::reference()
{
    // The same text serves as source and target of the copy and as "xlink:href", so a leading "./"
    // is dropped once, here, for all three.
    return erasePrefixString(CFFWriterTools::convertPathStringFromZAM(param("image")), "./");
}

std::string CCFFImageWriter::elementName() const
{
    return "svg:image";
}

std::string CCFFVideoWriter::reference()
{
    // Unlike a picture's path, the link is taken as it stands, without conversion.
    return param("link");
}

std::string CCFFVideoWriter::elementName() const
{
    return "svg:video";
}

// Page backgrounds

CCFFBGImageWriter::~CCFFBGImageWriter()
{
    m_pageId.clear();
}

std::string CCFFBGImageWriter::getElementId() const
{
    // The id doubles as the file name under "images/": page id "3" gives "3_BG_Image.png". Two
    // pages with the same id would therefore share one file.
    return OXMFormat("%1%_BG_Image.png", m_pageId);
}

bool CCFFBGImageWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        const CCFFDocumentWriter& document = documentWriter();
        const std::string id = getElementId();
        const std::string href = "images/" + id;
        const std::string bgType = param("bg-type");
        // A picture the native folder lacks is left out, so that no record names a picture the package lacks.
        const std::string image = factory.nativeBGPicture(param("bg-image"));
        const std::string image2 = factory.nativeBGPicture(param("bg-image2"));
        const OXMAttrMap size {{"imageWidth", document.m_width}, {"imageHeight", document.m_height}};
        const std::int32_t screens = document.m_screenCount;

        // The cases are tried in this order: two pictures, or one picture on a document of two
        // screens, are joined side by side; otherwise a first picture is copied as it is;
        // otherwise a background type is drawn as a pattern. With neither picture nor type there
        // is nothing to show, and the conversion fails.
        const bool lineup = (!image.empty() && !image2.empty()) || (screens == 2 && !image.empty());
        if (lineup) {
            // A missing second picture is replaced by the first: on two screens "a.png" alone is
            // requested as "a.png" and "a.png". The request holds this writer as its delegate, so
            // the writer must live until the picture is made.
            factory.requestBGLineupImages(this, id, size, {image, image2.empty() ? image : image2});
        } else if (!image.empty()) {
            // The copy takes the name built from the page id, not its own, so "xlink:href" is the
            // same in all three cases.
            factory.addCopyFile(image, href);
        } else if (bgType.empty()) {
            throw std::runtime_error("bgimage convert error");
        } else {
            factory.requestBGPatternImage(this, id, size, screens, bgType);
        }
        m_attrMap["id"] = id;
        m_attrMap["x"] = "0";
        m_attrMap["y"] = "0";
        // The background covers the whole document area, whatever size the picture itself has.
        m_attrMap["width"] = document.m_width;
        m_attrMap["height"] = document.m_height;
        m_attrMap["xlink:href"] = href;
        return true;
    });
}

void CCFFBGImageWriter::resultFileCreate(CFileCreator* creator)
{
    // The creator's results replace attributes of the same name that the conversion has set.
    // generate reads the map, so it has to come after this report, or the tree would still hold
    // the earlier values.
    for (const auto& [key, value] : creator->getResultParams()) {
        m_attrMap[key] = value;
    }
}

bool CCFFBGImageWriter::generate()
{
    return logged("generate", [this] {
        generateElement("svg:image", attributeList({"id", "xlink:href", "x", "y", "width", "height", "transform"}));
        return true;
    });
}

CCFFBGRectWriter::~CCFFBGRectWriter()
{
    m_pageId.clear();
}

std::string CCFFBGRectWriter::getElementId() const
{
    // The ending differs from that of the background picture, so a page can hold a colour and a
    // picture without a clash of ids.
    return OXMFormat("%1%_BG_Rect", m_pageId);
}

bool CCFFBGRectWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        const CCFFDocumentWriter& document = documentWriter();
        const std::string color = param("bg-color");
        // A page without colour keeps "none"; a page colour is opaque.
        m_attrMap["id"] = getElementId();
        m_attrMap["x"] = "0";
        m_attrMap["y"] = "0";
        m_attrMap["width"] = document.m_width;
        m_attrMap["height"] = document.m_height;
        // Only the colour half of the pair is used. The opacity is dropped, and the conversion
        // sets no "fill-opacity", although generate lists the name.
        m_attrMap["fill"] = CFFWriterTools::convertColorFromZAM(color).first;
        return true;
    });
}

bool CCFFBGRectWriter::generate()
{
    return logged("generate", [this] {
        // The list names more than the conversion fills: the stroke attributes have no value from
        // there, and their defaults in the list are empty.
        generateElement("svg:rect",
            attributeList({"id", "x", "y", "width", "height", "fill", "fill-opacity", "stroke", "stroke-opacity",
                "stroke-width", "stroke-dasharray", "stroke-linecap", "stroke-linejoin", "transform"}));
        return true;
    });
}
