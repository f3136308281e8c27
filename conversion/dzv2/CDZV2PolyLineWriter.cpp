/*
 * Converts a native pen stroke to an SVG "polyline". convertFromNative turns the native points,
 * colour and width into attributes, and generate writes them, cutting the points first when the
 * stroke is split. The group methods work on the converted attributes, so they need the conversion
 * to have run.
 */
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
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        const std::string id = ownerPage().assignAnnotationId();
        const std::string points = mergeParam["points"];
        const std::string stroke = mergeParam["stroke"];
        const std::string strokeWidth = mergeParam["stroke-width"];
        const std::string nativeTransform = mergeParam["transform"];

        // The native stroke colour feeds two attributes: its alpha becomes the opacity, and the
        // colour itself is used for both stroke and fill.
        const std::string opacity = convertAlphaColor(stroke);
        const std::string colour = DZV2WriterTools::convertRGBColorForDZV(stroke);
        OXMNumberMap box;
        ::convertRectWithPoints(points, box);
        // The points already hold page positions, so scale and move stay neutral and only the
        // rotation about the box centre remains. Points 10,20 and 30,60 turn about 20,40.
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
    });
}

bool CDZV2PolyLineWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        if (isSplit) {
            // Cuts the stored list in place, so a second call would cut the piece again. The
            // transform still comes from the whole stroke, which keeps all pieces turning about
            // one centre.
            m_attrMap["points"] = DZV2WriterTools::splitPolylinePoints(m_attrMap["points"], splitStart, splitCount);
        }
        buildElement("polyline",
            DZV2AttributeList({"id", "fill", "opacity", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin",
                "points", "transform"}));
        return true;
    });
}

bool CDZV2PolyLineWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    return OXMRaiseLogged(*this, "updateTransform", [&] { return movePointsWithGroup(groupTransform, groupCentre); });
}

OXMAttrMap CDZV2PolyLineWriter::getShapeRect()
{
    // Measured from the converted points, so a move made by updateTransform is included.
    return DZV2PointsShapeRect(m_attrMap["points"], m_attrMap["transform"]);
}
