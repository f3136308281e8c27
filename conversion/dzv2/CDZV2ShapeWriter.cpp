/*
 * Carries a native element's attributes through to an SVG element for the writers built on this
 * base. readerToWriter copies them into mergeParam, a writer's convertFromNative fills m_attrMap
 * from that copy, and generate turns m_attrMap into the element tree through buildElement.
 * updateTransform rewrites the geometry and "transform" held in m_attrMap, so it needs
 * convertFromNative before it and shows in the tree only when generate runs after it. The free
 * functions hold the box and centre arithmetic that the writers share.
 */
#include "conversion/dzv2/CDZV2ShapeWriter.h"

#include <stdexcept>

#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"

OXMAttrList DZV2AttributeList(std::initializer_list<const char*> names)
{
    OXMAttrList list;
    for (const char* name : names) {
        list.emplace_back(name, "");
    }
    return list;
}

// The map is not const because indexing it adds an empty entry for a missing key.
OXMNumberMap DZV2LenientBox(OXMAttrMap& map)
{
    return {{"x", OXMReadNumberLenient(map["x"])}, {"y", OXMReadNumberLenient(map["y"])},
        {"width", OXMReadNumberLenient(map["width"])}, {"height", OXMReadNumberLenient(map["height"])}};
}

// A box with x 10 and width 40 has CenterX 10 + 40 * 0.5 = 30.
OXMNumberMap DZV2BoxCentre(OXMNumberMap box)
{
    return {{"CenterX", box["x"] + box["width"] * 0.5}, {"CenterY", box["y"] + box["height"] * 0.5}};
}

std::string DZV2TransformAboutPoints(const std::string& rotation, const std::string& points)
{
    OXMNumberMap box;
    DZV2WriterTools::convertRectWithPoints(points, box);
    return DZV2WriterTools::convertTransformFromZAM(rotation, DZV2BoxCentre(box), 1.0, 1.0, 0.0, 0.0);
}

OXMAttrMap DZV2PointsShapeRect(const std::string& points, const std::string& transform)
{
    OXMNumberMap box;
    DZV2WriterTools::convertRectWithPoints(points, box);
    return {{"x", DZV2WriterTools::decimalText(box["x"])}, {"y", DZV2WriterTools::decimalText(box["y"])},
        {"width", DZV2WriterTools::decimalText(box["width"])}, {"height", DZV2WriterTools::decimalText(box["height"])},
        {"transform", DZV2WriterTools::rotateFromTransform(transform)}};
}

CDZV2ShapeWriter::~CDZV2ShapeWriter()
{
    mergeParam.clear();
}

bool CDZV2ShapeWriter::readerToWriter(CXMLShape* readerShape)
{
    mergeParam = readerShape->getMergeParam();
    return true;
}

bool CDZV2ShapeWriter::convertFromNative()
{
    return true;
}

bool CDZV2ShapeWriter::generate()
{
    return true;
}

CDZV2PageWriter& CDZV2ShapeWriter::ownerPage() const
{
    auto* page = dynamic_cast<CDZV2PageWriter*>(m_parentPage);
    if (page == nullptr) {
        throw std::runtime_error("page cast error");
    }
    return *page;
}

void CDZV2ShapeWriter::buildElement(const std::string& elementName, const OXMAttrList& attributes)
{
    m_elementName = elementName;
    boost::property_tree::ptree element;
    // The tree is made in a local, so m_ptree keeps its former content if this call raises;
    // m_elementName has changed by then.
    makeAttrTree(element, attributes, m_attrMap, false);
    m_ptree = element;
}

// An own angle of 350 with a group angle of 30 gives 380 and so 20; exactly 360 stays 360 and a
// negative total stays negative. It reads "transform" from m_attrMap, so callers call it before
// they overwrite that entry.
std::string CDZV2ShapeWriter::totalRotation(double groupAngle)
{
    double total = OXMReadNumberLenient(DZV2WriterTools::rotateFromTransform(m_attrMap["transform"])) + groupAngle;
    if (total > 360.0) {
        total -= 360.0;
    }
    return "rotate(" + DZV2WriterTools::decimalText(total) + ")";
}

bool CDZV2ShapeWriter::movePointsWithGroup(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    const std::string points = m_attrMap["points"];
    const double groupAngle = DZV2WriterTools::rotateFromZAM(groupTransform);
    const std::string rotation = totalRotation(groupAngle);
    const std::string moved = DZV2WriterTools::rotatePoints(groupAngle, groupCentre, points);
    const std::string transform = DZV2TransformAboutPoints(rotation, moved);
    // Stored only after both values are computed, so an error on the way leaves the old points and
    // the old transform together.
    m_attrMap["points"] = moved;
    m_attrMap["transform"] = transform;
    return true;
}

OXMAttrMap CDZV2ShapeWriter::getShapeRect()
{
    return {{"x", m_attrMap["x"]}, {"y", m_attrMap["y"]}, {"width", m_attrMap["width"]},
        {"height", m_attrMap["height"]}, {"transform", DZV2WriterTools::rotateFromTransform(m_attrMap["transform"])}};
}

bool CDZV2ShapeWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    return OXMRaiseLogged(*this, "updateTransform", [&] {
        const OXMNumberMap box = DZV2LenientBox(m_attrMap);
        const double groupAngle = DZV2WriterTools::rotateFromZAM(groupTransform);
        const std::string rotation = totalRotation(groupAngle);
        OXMNumberMap moved = DZV2WriterTools::rotateRect(groupAngle, groupCentre, box);
        // The matrix takes the centre of the moved box before intFromComputed converts the
        // coordinates below, so that conversion does not shift the centre.
        const std::string transform =
            DZV2WriterTools::convertTransformFromZAM(rotation, DZV2BoxCentre(moved), 1.0, 1.0, 0.0, 0.0);
        m_attrMap["x"] = DZV2WriterTools::intFromComputed(moved["x"]);
        m_attrMap["y"] = DZV2WriterTools::intFromComputed(moved["y"]);
        m_attrMap["width"] = DZV2WriterTools::intFromComputed(moved["width"]);
        m_attrMap["height"] = DZV2WriterTools::intFromComputed(moved["height"]);
        m_attrMap["transform"] = transform;
        return true;
    });
}

CDZV2TextWriter::~CDZV2TextWriter() = default;

bool CDZV2TextWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        CDZV2PageWriter& page = ownerPage();
        const std::string x = mergeParam["x"];
        const std::string y = mergeParam["y"];
        const std::string width = mergeParam["width"];
        const std::string height = mergeParam["height"];
        const std::string transform = DZV2WriterTools::convertTransformFromZAM(
            mergeParam["transform"], DZV2BoxCentre(DZV2LenientBox(mergeParam)), 1.0, 1.0, 0.0, 0.0);
        // Comes after the matrix conversion, so the count is not lowered when that raises.
        --page.elementCount;
        // No element is built from these values; the inherited getShapeRect and updateTransform
        // read them when the text sits in a group.
        m_attrMap["x"] = x;
        m_attrMap["y"] = y;
        m_attrMap["width"] = width;
        m_attrMap["height"] = height;
        m_attrMap["transform"] = transform;
        return true;
    });
}

bool CDZV2TextWriter::generate()
{
    return true;
}
