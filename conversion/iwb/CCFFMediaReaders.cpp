#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFPageReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFReaderTools.h"

#include <stdexcept>

namespace {

// The source of a background picture; a reference that leaves the package names no picture.
std::string backgroundSource(const std::string& href)
{
    return CCFFReaderFactory::isPackageReference(href) ? href : std::string();
}

} // namespace

// Image

bool CCFFImageReader::convertToNative()
{
    try {
        const std::string reference = attr("xlink:href");
        const std::string href = CFFTools::withoutLeadingSlash(reference);
        if (isBackground()) {
            const std::string posture = recordAttr("background-posture");
            if (posture == "stretched-to-fill") {
                convertToBGStretchedImage(href);
            } else if (posture == "repeated") {
                convertToBGRepeatedImage(href);
            } else if (posture == "scaled-to-fit") {
                CCFFDocumentReader* document = ownerDocument();
                OXMAttrMap placement;
                if (!CFFTools::calculateScaledToFitRect(
                        document->m_width, document->m_height, attr("width"), attr("height"), placement)) {
                    // Without usable sizes the picture keeps the element's own box.
                    placement = {
                        {"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}};
                }
                convertToBGImage(href, placement);
            } else if (posture == "by-position" || posture.empty()) {
                convertToBGImage(
                    href, {{"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}});
            }
            m_elementName.clear();
            return true;
        }
        const std::string transform = attr("transform");
        const std::string width = attr("width");
        const std::string height = attr("height");
        CCFFReaderFactory::current().addPackageCopy(reference);
        setPlacement(transform, attr("x"), attr("y"), width, height, attr("infinity"));
        m_attrMap["image"] = href;
        m_elementName = "zam:image";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

bool CCFFImageReader::convertToBGStretchedImage(const std::string& href)
{
    if (CCFFReaderFactory::isPackageReference(href)) {
        CCFFReaderFactory::current().addPackageCopy(href);
    }
    ownerPage()->setBGImage(href);
    ownerPage()->setBGColor("#00FFFFFF");
    return true;
}

bool CCFFImageReader::convertToBGRepeatedImage(const std::string& href)
{
    CCFFDocumentReader* document = ownerDocument();
    CCFFReaderFactory::current().requestBGRepeatedImage(
        ownerPage(), backgroundSource(href), {{"imageWidth", document->m_width}, {"imageHeight", document->m_height}});
    return true;
}

bool CCFFImageReader::convertToBGImage(const std::string& href, const OXMAttrMap& placement)
{
    CCFFDocumentReader* document = ownerDocument();
    OXMAttrMap box;
    for (const char* key : {"x", "y", "width", "height"}) {
        box[key] = OXMAttrValue(placement, key);
    }
    CCFFReaderFactory::current().requestBGFixedImage(ownerPage(), backgroundSource(href),
        {{"imageWidth", document->m_width}, {"imageHeight", document->m_height}}, box);
    return true;
}

// Video

bool CCFFVideoReader::convertToNative()
{
    try {
        const std::string href = attr("xlink:href");
        const std::string transform = attr("transform");
        const std::string width = attr("width");
        const std::string height = attr("height");
        CCFFReaderFactory::current().addPackageCopy(href);
        setPlacement(transform, attr("x"), attr("y"), width, height, attr("infinity"));
        m_attrMap["link"] = href;
        m_elementName = "zam:video";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}
