/*
 * Turns a circle or ellipse element into the attributes of a native "zam:ellipse". `m_isCircle`
 * decides which radii are read and which "ellipse-type" is written, and `Release` clears it along
 * with the base reader's state.
 */
#include "conversion/legacy/CCFFCircleReader.h"

#include "conversion/framework/OXMLog.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/legacy/LegacySupport.h"

CCFFCircleReader::~CCFFCircleReader()
{
    m_isCircle = false;
}

void CCFFCircleReader::Release()
{
    m_isCircle = false;
    CCFFShapeReader::Release();
}

bool CCFFCircleReader::convertToNative()
{
    return OXMGuardedStep(OXMLogName(*this, "convertToNative"), [this] {
        // A circle passes its one radius "r" for both half-axes.
        const OXMAttrMap box =
            legacy::ellipseBox(attr(m_isCircle ? "r" : "rx"), attr(m_isCircle ? "r" : "ry"), attr("cx"), attr("cy"));
        // Both colours are converted before the placement and the map are written, so an opacity
        // that is no number raises while they are still unchanged.
        const std::string stroke = CFFTools::convertARGBColor(attr("stroke"), attr("stroke-opacity", "1.0"));
        const std::string fill = CFFTools::convertFillColor(attr("fill"), attr("fill-opacity", "1.0"));
        setPlacement(attr("transform"), box.at("x"), box.at("y"), box.at("width"), box.at("height"), attr("infinity"));
        m_attrMap["stroke"] = stroke;
        m_attrMap["stroke-width"] = attr("stroke-width");
        m_attrMap["stroke-dasharray"] = attr("stroke-dasharray");
        m_attrMap["stroke-linecap"] = attr("stroke-linecap");
        m_attrMap["fill"] = fill;
        m_attrMap["ellipse-type"] = m_isCircle ? "circle" : "ellipse";
        m_attrMap["isNative"] = "1";
        m_elementName = "zam:ellipse";
        return true;
    });
}
