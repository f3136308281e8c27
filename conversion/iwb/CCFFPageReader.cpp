/*
 * Reads one page and turns it into native attributes in two passes. parse keeps the size, reports
 * it to the owner document and sends each child through the shared reader factory, which places
 * the shapes. convertToNative then drops what parse stored and converts the shapes; a background
 * picture met on the way is only remembered and is requested after the last shape. When a drawn
 * picture is finished, resultFileCreate merges its results into the page. Element and group
 * records belong to the owner document, so the page passes lookups on to it.
 */
#include "conversion/iwb/CCFFPageReader.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFShapeReader.h"

namespace {

// One check covers both a page without a document and a document of another kind, since the cast
// gives null for either.
CCFFDocumentReader* iwbDocument(CXMLDocument* document)
{
    auto* reader = dynamic_cast<CCFFDocumentReader*>(document);
    if (reader == nullptr) {
        throw std::runtime_error("page without iwb document");
    }
    return reader;
}

} // namespace

CCFFPageReader::~CCFFPageReader() = default;

// The document argument is ignored and m_parentDocument is used, so the owner must be set before
// the page is parsed.
bool CCFFPageReader::parse(CXMLDocument*, const boost::property_tree::ptree& pageElement)
{
    const OXMAttrMap attributes = getAttrMap(pageElement);
    const auto width = attributes.find("width");
    const auto height = attributes.find("height");
    if (width != attributes.end()) {
        m_attrMap["width"] = width->second;
    }
    if (height != attributes.end()) {
        m_attrMap["height"] = height->second;
    }
    // hasUsableSize looks at m_attrMap, so the two values must be stored first. When it holds,
    // both were found above, which is what makes the use of both iterators valid.
    if (hasUsableSize()) {
        iwbDocument(m_parentDocument)->updatePageSize(width->second, height->second);
    } else if (width != attributes.end() || height != attributes.end()) {
        iwbDocument(m_parentDocument)
            ->notePageSizeReplaced(width != attributes.end() ? width->second : std::string(),
                height != attributes.end() ? height->second : std::string());
    }
    // sharedInstance gives null where current would throw, which lets a missing factory raise the
    // same "parsePageItem error" as a child that fails.
    CCFFReaderFactory* factory = CCFFReaderFactory::sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("parsePageItem error");
    }
    for (const auto& child : pageElement) {
        if (!factory->parsePageItem(this, child)) {
            throw std::runtime_error("parsePageItem error");
        }
    }
    return true;
}

bool CCFFPageReader::convertToNative()
{
    // From here on the attributes are the native ones. The parsed "width" and "height" are gone,
    // so hasUsableSize answers false afterwards and the background is sized by the document.
    m_attrMap.clear();
    m_attrMap["bg-color"] = "#ffffffff";
    m_backgroundPicture.reset();
    // Over a copy, so that each shape stays alive while it converts.
    const auto shapes = m_shapeList;
    for (const auto& shape : shapes) {
        if (!shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
        // Must follow the conversion of the shape, which works from the attributes as read.
        releaseParsedAttributes(*shape);
    }
    requestBackgroundPicture();
    return true;
}

void CCFFPageReader::setBackgroundPicture(
    BackgroundPosture posture, const std::string& href, const OXMAttrMap& placement)
{
    m_backgroundPicture = BackgroundPicture {posture, href, placement};
}

std::string CCFFPageReader::pictureGroundColor() const
{
    // A page colour is "#" and the opacity and RGB digits, "#ffRRGGBB" for the opaque ones a page takes.
    const auto color = m_attrMap.find("bg-color");
    // Nine characters are "#", two for the opacity and six for the colour. "#ff3366CC" gives
    // "#3366CC", while "#ffFFFFFF" gives an empty text because it is white and "#803366CC" because
    // it is not opaque.
    if (color == m_attrMap.end() || color->second.size() != 9 || color->second.compare(0, 3, "#ff") != 0) {
        return {};
    }
    const std::string digits = color->second.substr(3);
    // The cast to unsigned char is needed because isxdigit is undefined for negative values, which
    // a plain char can hold.
    const bool hex = std::all_of(
        digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    const bool white = std::all_of(digits.begin(), digits.end(), [](char c) { return c == 'f' || c == 'F'; });
    return hex && !white ? "#" + digits : std::string();
}

void CCFFPageReader::requestBackgroundPicture()
{
    if (!m_backgroundPicture) {
        return;
    }
    // Moving the content out leaves the optional engaged, so it is reset as well; a second call
    // then finds nothing to request.
    const BackgroundPicture picture = std::move(*m_backgroundPicture);
    m_backgroundPicture.reset();
    CCFFReaderFactory& factory = CCFFReaderFactory::current();
    const CCFFDocumentReader* document = iwbDocument(m_parentDocument);
    // Read only now, when the shapes are converted and the page colour is final.
    const std::string ground = pictureGroundColor();
    OXMAttrMap size {{"imageWidth", document->m_width}, {"imageHeight", document->m_height}};
    if (!ground.empty()) {
        size["bgColor"] = ground;
    }
    switch (picture.posture) {
    case BackgroundPosture::stretched:
        // Without a ground colour nothing has to be drawn: the file itself is copied and becomes
        // the page picture, and the page colour gets opacity 00. With one, the picture is drawn
        // over that colour in a box that covers the document's size from 0,0.
        if (ground.empty()) {
            factory.addCopyFile(picture.href, picture.href);
            setBGImage(picture.href);
            setBGColor("#00FFFFFF");
        } else {
            factory.requestBGFixedImage(this, picture.href, size,
                {{"x", "0"}, {"y", "0"}, {"width", document->m_width}, {"height", document->m_height}});
        }
        break;
    // Tiles and placed pictures are drawn even over white, since the file alone does not show how
    // it lies on the page. The ground colour is then simply missing from the parameters.
    case BackgroundPosture::repeated: factory.requestBGRepeatedImage(this, picture.href, size); break;
    case BackgroundPosture::placed: factory.requestBGFixedImage(this, picture.href, size, picture.placement); break;
    }
}

void CCFFPageReader::releaseParsedAttributes(CXMLShape& shape)
{
    // A group holds no read attributes of this kind itself, so its members are visited instead,
    // down through nested groups. A shape that is neither is left as it is.
    if (auto* reader = dynamic_cast<CCFFShapeReader*>(&shape)) {
        reader->m_parsedAttrs.clear();
    } else if (auto* group = dynamic_cast<CXMLGroup*>(&shape)) {
        for (const auto& member : group->m_shapeList) {
            releaseParsedAttributes(*member);
        }
    }
}

bool CCFFPageReader::hasUsableSize() const
{
    const auto width = m_attrMap.find("width");
    const auto height = m_attrMap.find("height");
    return width != m_attrMap.end() && height != m_attrMap.end() &&
        CCFFDocumentReader::isUsablePageSize(width->second) && CCFFDocumentReader::isUsablePageSize(height->second);
}

// The list is the whole document's, not just the elements of this page, and the caller gets its
// own copy of it.
std::vector<std::shared_ptr<CCFFElementReader>> CCFFPageReader::getElements() const
{
    return iwbDocument(m_parentDocument)->m_elements;
}

std::vector<std::shared_ptr<CCFFGroupReader>> CCFFPageReader::getGroups() const
{
    return iwbDocument(m_parentDocument)->m_groups;
}

std::shared_ptr<CCFFElementReader> CCFFPageReader::elementRecordFor(std::string_view id) const
{
    return iwbDocument(m_parentDocument)->elementRecordFor(id);
}

std::shared_ptr<CCFFGroupReader> CCFFPageReader::groupRecordFor(std::string_view id) const
{
    return iwbDocument(m_parentDocument)->groupRecordFor(id);
}

void CCFFPageReader::setBGImage(const std::string& image)
{
    m_attrMap["bg-image"] = image;
}

void CCFFPageReader::setBGColor(const std::string& color)
{
    m_attrMap["bg-color"] = color;
}

// A result replaces a page attribute of the same key and leaves the others alone.
void CCFFPageReader::resultFileCreate(CFileCreator* creator)
{
    for (const auto& [key, value] : creator->getResultParams()) {
        m_attrMap[key] = value;
    }
}
