/*
 * Turns polygons, circles and ellipses into native images. Each conversion collects style and
 * geometry into a parameter map, queues a drawing request at the factory with itself as the
 * receiver, and fills in its own native attributes. The finished picture reports back through
 * resultFileCreate, whose values win over attributes of the same key. A polygon depends on that
 * report for its box, while a circle or ellipse works its box out itself.
 */
#include "conversion/iwb/CCFFPictureShapeReaders.h"

#include <stdexcept>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace {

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
        // The points are moved by the transform before they are drawn, so the picture already lies
        // where the transform puts it.
        const std::string points = CFFTools::convertTransformToTranslate(transform, attr("points"));
        // A polygon needs two corners to be drawn at all.
        if (splitWithSeparator(points, " ").size() < 3) {
            throw std::runtime_error("polygon points error");
        }
        OXMAttrMap params = pictureStyle();
        params["points"] = points;
        params["stroke-linejoin"] = attr("stroke-linejoin", "miter");
        CCFFReaderFactory::current().requestPolygonImage(this, params);
        // The shift is already part of the points; only the rotation is left for the image, or the
        // shift would count twice.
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
    // The flag goes back to its default so that a released reader does not treat the next shape as
    // a circle.
    m_isCircle = false;
    CCFFShapeReader::Release();
}

bool CCFFCircleImageReader::convertToNative()
{
    try {
        // A circle has one radius, "r", which serves both axes; an ellipse has "rx" and "ry".
        const std::string radiusX = m_isCircle ? attr("r") : attr("rx");
        const std::string radiusY = m_isCircle ? attr("r") : attr("ry");
        const std::string x = convertEllipseX(radiusX, attr("cx"));
        const std::string y = convertEllipseY(radiusY, attr("cy"));
        const std::string width = convertEllipseWidth(radiusX);
        const std::string height = convertEllipseHeight(radiusY);
        OXMAttrMap params = pictureStyle();
        params.insert({{"x", x}, {"y", y}, {"width", width}, {"height", height}});
        CCFFReaderFactory::current().requestEllipseImage(this, params);
        // The picture holds the stroke outside the shape's box.
        const double stroke = OXMReadNumberLenient(attr("stroke-width"));
        // The request above gets the box without the stroke, the image the grown one. With x 30,
        // width 40 and stroke 4 the image starts at 26 and is 48 wide, so it reaches 4 beyond the
        // shape on both sides.
        const std::string grownWidth = OXMDecimalText(OXMReadNumberLenient(width) + 2.0 * stroke);
        const std::string grownHeight = OXMDecimalText(OXMReadNumberLenient(height) + 2.0 * stroke);
        setPlacement(attr("transform"), OXMDecimalText(OXMReadNumberLenient(x) - stroke),
            OXMDecimalText(OXMReadNumberLenient(y) - stroke), grownWidth, grownHeight, attr("infinity"));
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
