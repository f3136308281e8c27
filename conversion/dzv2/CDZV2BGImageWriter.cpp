/*
 * Produces the "image" element that lies behind a page's content, and requests the files that
 * belong to it. convertFromNative must run before generate: it fills m_attrMap, from which the
 * element is then built. pageName has to be set before the conversion, because the picture's file
 * name comes from it.
 */
#include "conversion/dzv2/CDZV2BGImageWriter.h"

#include <stdexcept>

#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"

CDZV2BGImageWriter::~CDZV2BGImageWriter() = default;

std::string CDZV2BGImageWriter::getElementId() const
{
    return OXMFormat("%1%_BG_Image.png", pageName);
}

bool CDZV2BGImageWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        CDZV2PageWriter& page = ownerPage();
        CXMLDocument* document = page.m_parentDocument;
        CDZV2WriterFactory* factory = CDZV2WriterFactory::sharedInstance();
        // Checked before an id is assigned or a file requested, so a failure here leaves neither
        // behind.
        if (document == nullptr || factory == nullptr) {
            throw std::runtime_error("background writer needs a document and a factory");
        }
        // The same name goes into the picture request and into "xlink:href", so the element points
        // at the requested file.
        const std::string fileName = getElementId();
        const std::string id = page.assignBackgroundId();
        const std::string width = document->m_width;
        const std::string height = document->m_height;
        const std::string idText = "BackgroundId:" + std::to_string(6);

        factory->requestBGPatternImage(
            this, fileName, {{"imageWidth", width}, {"imageHeight", height}}, document->m_screenCount, "white");
        factory->requestBGIDTextfile(this, idText);

        m_attrMap["id"] = id;
        m_attrMap["x"] = "0";
        m_attrMap["y"] = "0";
        // The attributes take the size converted by convertIntFromDouble, while the picture
        // request above gets the document's texts unchanged.
        m_attrMap["width"] = DZV2WriterTools::convertIntFromDouble(width);
        m_attrMap["height"] = DZV2WriterTools::convertIntFromDouble(height);
        m_attrMap["xlink:href"] = fileName;
        m_attrMap["transform"] = "matrix(1,0,0,1,0,0)";
        return true;
    });
}

bool CDZV2BGImageWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        // These are the seven keys that convertFromNative sets; a new attribute has to be added in
        // both places.
        buildElement("image", DZV2AttributeList({"id", "x", "y", "width", "height", "xlink:href", "transform"}));
        return true;
    });
}

// The delegate interface asks for this method, but the element needs nothing from the finished
// file.
void CDZV2BGImageWriter::resultFileCreate(CFileCreator*)
{
}
