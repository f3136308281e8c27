/*
 * Converts the picture and video elements of a page into native ones. Both conversions clear the
 * element name first and set it again only once the file is found and the box is placed, so an
 * early return of true drops the element without failing the page. A background picture takes
 * another path: it becomes no element of its own but is handed to the owner page, which asks for
 * it after its shapes are converted. An exception ends in convertFailed, whose result becomes the
 * result of the conversion.
 */
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFPageReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFReaderTools.h"

#include <stdexcept>

// Image

bool CCFFImageReader::convertToNative()
{
    try {
        // A picture that is no file of the package leaves the element (or the background) out.
        m_elementName.clear();
        CCFFReaderFactory& factory = CCFFReaderFactory::current();
        if (isBackground()) {
            const std::string posture = recordAttr("background-posture");
            const bool known = posture == "stretched-to-fill" || posture == "repeated" || posture == "scaled-to-fit" ||
                posture == "by-position" || posture.empty();
            // An unknown posture skips the file lookup, so it leaves the background out without a
            // note about the file. The file is only looked up here and not queued for copying,
            // because the page decides later whether to use it as it is or to draw it into another
            // picture.
            const auto href = known ? factory.packageFile(attr("xlink:href"), "svg:image") : std::nullopt;
            if (!href) {
                return true;
            }
            if (posture == "stretched-to-fill") {
                convertToBGStretchedImage(*href);
            } else if (posture == "repeated") {
                convertToBGRepeatedImage(*href);
            } else if (posture == "scaled-to-fit") {
                // The picture is fitted into the size of the document, which is also the size the
                // page uses when it requests the background.
                CCFFDocumentReader* document = ownerDocument();
                OXMAttrMap placement;
                if (!CFFTools::calculateScaledToFitRect(
                        document->m_width, document->m_height, attr("width"), attr("height"), placement)) {
                    // Without usable sizes the picture keeps the element's own box.
                    placement = {
                        {"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}};
                }
                convertToBGImage(*href, placement);
            } else {
                // Reached for "by-position" and for an element without a posture: the picture
                // keeps the box it was written with.
                convertToBGImage(
                    *href, {{"x", attr("x")}, {"y", attr("y")}, {"width", attr("width")}, {"height", attr("height")}});
            }
            return true;
        }
        const auto href = factory.copiedPackageFile(attr("xlink:href"), "svg:image");
        if (!href) {
            return true;
        }
        setPlacement(attr("transform"), attr("x"), attr("y"), attr("width"), attr("height"), attr("infinity"));
        m_attrMap["image"] = *href;
        m_elementName = "zam:image";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

bool CCFFImageReader::convertToBGStretchedImage(const std::string& href)
{
    ownerPage()->setBackgroundPicture(CCFFPageReader::BackgroundPosture::stretched, href);
    return true;
}

bool CCFFImageReader::convertToBGRepeatedImage(const std::string& href)
{
    ownerPage()->setBackgroundPicture(CCFFPageReader::BackgroundPosture::repeated, href);
    return true;
}

bool CCFFImageReader::convertToBGImage(const std::string& href, const OXMAttrMap& placement)
{
    // Only the four box values travel on, whatever else the placement holds.
    OXMAttrMap box;
    for (const char* key : {"x", "y", "width", "height"}) {
        box[key] = OXMAttrValue(placement, key);
    }
    ownerPage()->setBackgroundPicture(CCFFPageReader::BackgroundPosture::placed, href, box);
    return true;
}

// Video

bool CCFFVideoReader::convertToNative()
{
    try {
        // A video that is neither a web address nor a file of the package leaves the element out.
        m_elementName.clear();
        std::string href = attr("xlink:href");
        // A web address, which includes a link that starts with "#", is kept as written and
        // nothing is copied. Any other link must name a file of the package, which is queued for
        // copying and replaced by its path in the package.
        if (!CCFFReaderFactory::isWebAddress(href)) {
            const auto file = CCFFReaderFactory::current().copiedPackageFile(href, "svg:video");
            if (!file) {
                return true;
            }
            href = *file;
        }
        setPlacement(attr("transform"), attr("x"), attr("y"), attr("width"), attr("height"), attr("infinity"));
        m_attrMap["link"] = href;
        m_elementName = "zam:video";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}
