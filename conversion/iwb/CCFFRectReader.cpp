/*
 * Turns a rectangle into the colour of its page or into a native rectangle, depending on whether
 * its element record marks it as background. The page size is a separate step that works on the
 * parsed attributes, so it does not need the conversion to have run.
 */
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFPageReader.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFReaderTools.h"

bool CCFFRectReader::convertToNative()
{
    try {
        const std::string fill = colorAttr("fill");
        if (isBackground()) {
            // A page colour is always opaque.
            ownerPage()->setBGColor(CFFTools::convertFillColor(fill, "1.0"));
            // With an empty name the rectangle is not written, as its colour now belongs to the
            // page.
            m_elementName.clear();
            return true;
        }
        const std::string transform = attr("transform");
        const std::string width = attr("width");
        const std::string height = attr("height");
        setPlacement(transform, attr("x"), attr("y"), width, height, attr("infinity"));
        m_attrMap["fill"] = CFFTools::convertFillColor(fill, attr("fill-opacity", "1.0"));
        // The sizes are compared as text: "100" and "100" make a square, "100" and "100.0" a
        // rectangle.
        m_attrMap["rectangle-type"] = width == height ? "square" : "rectangle";
        m_attrMap["stroke"] = CFFTools::convertARGBColor(colorAttr("stroke"), attr("stroke-opacity", "1.0"));
        m_attrMap["stroke-width"] = attr("stroke-width", "1.00");
        m_attrMap["stroke-dasharray"] = attr("stroke-dasharray");
        m_attrMap["stroke-linejoin"] = attr("stroke-linejoin");
        m_attrMap["stroke-linecap"] = attr("stroke-linecap");
        m_attrMap["isNative"] = "1";
        m_elementName = "zam:rectangle";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

void CCFFRectReader::updatePageSize()
{
    if (!isBackground()) {
        return;
    }
    // A page with a size of its own that cannot be used counts as a page without one.
    if (ownerPage()->hasUsableSize()) {
        return;
    }
    // One side alone changes nothing: the document gets both values or neither.
    if (m_parsedAttrs.contains("width") && m_parsedAttrs.contains("height")) {
        ownerDocument()->updatePageSize(
            std::string(m_parsedAttrs.get("width")), std::string(m_parsedAttrs.get("height")));
    }
}
