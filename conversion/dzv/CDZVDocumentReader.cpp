/*
 * Reads a parsed SVG tree into a document with a fixed page size and into pages of shapes, then
 * prepares both for native output. A page is parsed completely, definitions before graphics,
 * before its conversion builds the picture table and converts the shapes. Errors travel
 * differently at the two levels: the document reader logs them and returns false, while the page
 * reader logs and rethrows.
 */
#include "conversion/dzv/CDZVDocumentReader.h"

#include <stdexcept>

#include "conversion/dzv/CDZVDefinitionReaders.h"
#include "conversion/dzv/CDZVPathReader.h"
#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

// The native page of the old format, whatever size its SVG pages give.
const char* const kPageWidth = "1280";
const char* const kPageHeight = "800";

} // namespace

// Document

CDZVDocumentReader::~CDZVDocumentReader() = default;

// The checks run from the outside in, and each failure is thrown so that a single handler logs it
// and turns it into false.
bool CDZVDocumentReader::parse(const boost::property_tree::ptree& tree)
{
    try {
        const auto svg = findElement(tree, "svg");
        if (svg.empty()) {
            throw std::runtime_error("element not exists");
        }
        const auto attributes = findAttribute(svg);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        if (getAttribute(*attributes, "version").empty()) {
            throw std::runtime_error("version not exists");
        }
        if (!setPageSize(svg)) {
            throw std::runtime_error("pagesize error");
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parse"), error);
        return false;
    }
}

bool CDZVDocumentReader::setPageSize(const boost::property_tree::ptree& svgElement)
{
    // Defaults are set before the attributes are looked at, so even a false result leaves a valid
    // page size and a stroke scale of 1.
    m_width = kPageWidth;
    m_height = kPageHeight;
    m_strokeScale = 1.0;
    const auto attributes = findAttribute(svgElement);
    if (!attributes) {
        return false;
    }
    const double width = OXMReadNumberLenient(eraseSuffixString(getAttribute(*attributes, "width"), "pt"));
    const double height = OXMReadNumberLenient(eraseSuffixString(getAttribute(*attributes, "height"), "pt"));
    const double widthScale = width / 1280.0;
    const double heightScale = height / 800.0;
    // The smaller ratio wins, so strokes follow the tighter dimension: "640pt" by "600pt" gives
    // 0.5 and 0.75, hence a scale of 0.5.
    m_strokeScale = widthScale < heightScale ? widthScale : heightScale;
    return true;
}

bool CDZVDocumentReader::convertToNative()
{
    m_attrMap.clear();
    return convertPagesToNativeDocument();
}

// Page

CDZVPageReader::~CDZVPageReader()
{
    CDZVPageReader::Release();
}

bool CDZVPageReader::parse(CXMLDocument*, const boost::property_tree::ptree& svgElement)
{
    const std::string name = OXMLogName(*this, "parse");
    try {
        auto& factory = CDZVReaderFactory::requiredInstance();
        // Definitions come first because a "use" in the graphics searches the page's lists at once
        // and would find nothing if they were still empty.
        for (const auto& item : findElement(svgElement, "defs")) {
            if (!factory.parseDefsItem(this, item)) {
                throw std::runtime_error("defs parse error");
            }
        }
        for (const auto& item : findElement(svgElement, "g")) {
            if (!factory.parseGraphicsItem(this, item)) {
                throw std::runtime_error("graphics parse error");
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        // Rethrown after logging, so a failed page reaches the caller as an exception and not as
        // false.
        throw;
    }
}

// Rebuilds the attributes and the picture table from scratch, so a repeated call does not pile up
// duplicate entries. The table is complete before the first shape is converted.
bool CDZVPageReader::convertToNative()
{
    m_attrMap.clear();
    m_imageTable.clear();
    m_attrMap["bg-color"] = "#FFFFFFFF";
    for (const auto& image : m_imageList) {
        m_imageTable.push_back(image->getImageAttribute());
    }
    for (const auto& pattern : m_patternList) {
        OXMAttrMap replacement = pattern->getReplaceImageAttribute();
        for (auto& entry : m_imageTable) {
            // With a picture "i1" and a pattern "p1" that uses "#i1", the entry becomes "p1" and
            // takes the pattern's transform, so a lookup by the pattern's id leads to the picture.
            if (entry["id"] == replacement["replace_id"]) {
                entry["id"] = replacement["id"];
                entry["transform"] = replacement["transform"];
            }
        }
    }
    for (const auto& shape : m_shapeList) {
        if (!shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    return true;
}

void CDZVPageReader::Release()
{
    m_imageList.clear();
    m_patternList.clear();
    m_imageTable.clear();
    resetPrePathAttribute();
    // Gives a reused reader its full allowance of instanced members again.
    m_instancedMembers = 0;
    CXMLPage::Release();
}

// Merges a file creator's results into the page attributes, a repeated name overwriting the
// earlier value. Results must arrive after convertToNative has cleared the map, or they are lost.
void CDZVPageReader::resultFileCreate(CFileCreator* creator)
{
    for (const auto& [name, value] : creator->getResultParams()) {
        m_attrMap[name] = value;
    }
}

void CDZVPageReader::addImage(std::shared_ptr<CDZVDefImageReader> image)
{
    m_imageList.push_back(std::move(image));
}

void CDZVPageReader::addPattern(std::shared_ptr<CDZVDefPatternReader> pattern)
{
    m_patternList.push_back(std::move(pattern));
}

void CDZVPageReader::addGroup(std::shared_ptr<CDZVGroupReader> group)
{
    m_groupList.push_back(std::move(group));
}

// Keeps one marker at a time. The previous one is released explicitly, which also empties it for
// anyone else still holding it.
void CDZVPageReader::setPrePathAttribute(std::shared_ptr<CDZVPathAttributeReader> marker)
{
    if (m_prePathAttribute) {
        m_prePathAttribute->Release();
    }
    m_prePathAttribute = std::move(marker);
}

// Drops the page's reference without calling Release on the marker, unlike the setter.
void CDZVPageReader::resetPrePathAttribute()
{
    m_prePathAttribute.reset();
}

void CDZVPageReader::countInstancedMembers(std::size_t members)
{
    // Comparing with the remaining allowance avoids the overflow that adding first could cause;
    // the subtraction cannot wrap because the count never passes the limit. With a limit of 100
    // and 90 used, 10 more are accepted and 11 throw, leaving the count at 90.
    if (members > kMaxInstancedMembers - m_instancedMembers) {
        throw std::runtime_error("page element limit exceeded");
    }
    m_instancedMembers += members;
}
