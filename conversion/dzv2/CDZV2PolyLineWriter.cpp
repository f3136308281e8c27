#include "conversion/dzv2/CDZV2PolyLineWriter.h"

#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

CDZV2PolyLineWriter::~CDZV2PolyLineWriter() = default;

bool CDZV2PolyLineWriter::convertFromNative()
{
    try {
        const std::string id = ownerPage().assignAnnotationId();
        const std::string points = mergeParam["points"];
        const std::string stroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const std::string nativeTransform = mergeParam["transform"];

        const std::string opacity = convertAlphaColor(stroke);
        const std::string colour = DZV2WriterTools::convertRGBColorForDZV(stroke);
        OXMNumberMap box;
        ::convertRectWithPoints(points, box);
        const std::string transform =
            DZV2WriterTools::convertTransformFromZAM(nativeTransform, DZV2BoxCentre(box), 1.0, 1.0, 0.0, 0.0);
        const std::string svgPoints = DZV2WriterTools::convertPointForDZV2(points);
        const std::string width = DZV2WriterTools::convertIntFromDouble(strokeWidth);

        m_attrMap["id"] = id;
        m_attrMap["fill"] = colour;
        m_attrMap["stroke"] = colour;
        m_attrMap["opacity"] = opacity;
        m_attrMap["stroke-width"] = width;
        m_attrMap["stroke-linecap"] = "round";
        m_attrMap["stroke-linejoin"] = "round";
        m_attrMap["points"] = svgPoints;
        m_attrMap["transform"] = transform;
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "convertFromNative"), error);
        throw;
    }
}

bool CDZV2PolyLineWriter::generate()
{
    try {
        if (isSplit) {
            m_attrMap["points"] = DZV2WriterTools::splitPolylinePoints(m_attrMap["points"], splitStart, splitCount);
        }
        buildElement("polyline", DZV2AttributeList({"id", "fill", "opacity", "stroke", "stroke-width", "stroke-linecap",
                                                    "stroke-linejoin", "points", "transform"}));
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "generate"), error);
        throw;
    }
}

bool CDZV2PolyLineWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    try {
        const std::string points = m_attrMap["points"];
        const double groupAngle = DZV2WriterTools::rotateFromZAM(groupTransform);
        const std::string rotation = totalRotation(groupAngle);
        const std::string moved = DZV2WriterTools::rotatePoints(groupAngle, groupCentre, points);
        const std::string transform = DZV2TransformAboutPoints(rotation, moved);
        m_attrMap["points"] = moved;
        m_attrMap["transform"] = transform;
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "updateTransform"), error);
        throw;
    }
}

OXMAttrMap CDZV2PolyLineWriter::getShapeRect()
{
    return DZV2PointsShapeRect(m_attrMap["points"], m_attrMap["transform"]);
}
