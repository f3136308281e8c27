#include "conversion/iwb/CCFFPictureShapeReaders.h"

#include <stdexcept>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace {

CCFFReaderFactory& factory()
{
    CCFFReaderFactory* factory = CCFFReaderFactory::sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("iwb reader factory missing");
    }
    return *factory;
}

void takeResults(OXMAttrMap& attributes, const CFileCreator& creator)
{
    for (const auto& [key, value] : creator.getResultParams()) {
        attributes[key] = value;
    }
}

} // namespace

// Polygon

bool CCFFPolygonReader::convertToNative()
{
    try {
        const std::string transform = attr("transform");
        const std::string points = CFFTools::convertTransformToTranslate(transform, attr("points"));
        // A polygon needs two corners to be drawn at all.
        if (splitWithSeparator(points, " ").size() < 3) {
            throw std::runtime_error("polygon points error");
        }
        factory().requestPolygonImage(this, {{"points", points},
                                             {"stroke", attr("stroke")},
                                             {"stroke-opacity", attr("stroke-opacity", "1.0")},
                                             {"stroke-width", attr("stroke-width")},
                                             {"stroke-dasharray", attr("stroke-dasharray")},
                                             {"stroke-linejoin", attr("stroke-linejoin", "miter")},
                                             {"fill", attr("fill", "none")},
                                             {"fill-opacity", attr("fill-opacity", "1.0")}});
        m_attrMap["transform"] = CFFTools::convertTransformToRotate(transform);
        m_attrMap["infinity"] = attr("infinity", "0");
        m_elementName = "zam:image";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

void CCFFPolygonReader::resultFileCreate(CFileCreator* creator)
{
    takeResults(m_attrMap, *creator);
}

// Circle and ellipse

void CCFFCircleImageReader::Release()
{
    m_isCircle = false;
    CCFFShapeReader::Release();
}

bool CCFFCircleImageReader::convertToNative()
{
    try {
        const std::string radiusX = m_isCircle ? attr("r") : attr("rx");
        const std::string radiusY = m_isCircle ? attr("r") : attr("ry");
        const std::string x = convertEllipseX(radiusX, attr("cx"));
        const std::string y = convertEllipseY(radiusY, attr("cy"));
        const std::string width = convertEllipseWidth(radiusX);
        const std::string height = convertEllipseHeight(radiusY);
        factory().requestEllipseImage(this, {{"x", x},
                                             {"y", y},
                                             {"width", width},
                                             {"height", height},
                                             {"stroke", attr("stroke")},
                                             {"stroke-opacity", attr("stroke-opacity", "1.0")},
                                             {"stroke-width", attr("stroke-width")},
                                             {"stroke-dasharray", attr("stroke-dasharray")},
                                             {"fill", attr("fill", "none")},
                                             {"fill-opacity", attr("fill-opacity", "1.0")}});
        // The picture holds the stroke outside the shape's box.
        const double stroke = OXMReadNumberLenient(attr("stroke-width"));
        const std::string grownWidth = OXMDecimalText(OXMReadNumberLenient(width) + 2.0 * stroke);
        const std::string grownHeight = OXMDecimalText(OXMReadNumberLenient(height) + 2.0 * stroke);
        const std::string transform = attr("transform");
        const OXMAttrMap moved = CFFTools::convertTransformToTranslate(
            transform, OXMDecimalText(OXMReadNumberLenient(x) - stroke),
            OXMDecimalText(OXMReadNumberLenient(y) - stroke), grownWidth, grownHeight);
        m_attrMap["x"] = moved.at("x");
        m_attrMap["y"] = moved.at("y");
        m_attrMap["width"] = grownWidth;
        m_attrMap["height"] = grownHeight;
        m_attrMap["transform"] = CFFTools::convertTransformToRotate(transform);
        m_attrMap["infinity"] = attr("infinity", "0");
        m_elementName = "zam:image";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

void CCFFCircleImageReader::resultFileCreate(CFileCreator* creator)
{
    takeResults(m_attrMap, *creator);
}
