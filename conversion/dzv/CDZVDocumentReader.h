#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMTypes.h"

class CDZVDefImageReader;
class CDZVDefPatternReader;
class CDZVGroupReader;
class CDZVPathAttributeReader;

// The document of an old-format package, read from its first page file. The native page is always 1280 by
// 800 points; the SVG size only gives the factor by which stroke widths are scaled.
class CDZVDocumentReader : public CXMLDocument {
public:
    ~CDZVDocumentReader() override;

    // Reads the root "svg" of the first page file: it must have attributes with a non-empty "version".
    // Failures are logged and answered with false.
    bool parse(const boost::property_tree::ptree& tree) override;
    // Converts every page ("page convert error") and sets the native document attributes.
    bool convertToNative() override;
    // Page size 1280 by 800; stroke scale from "width" and "height" (a "pt" suffix allowed). False when
    // the element has no attributes.
    virtual bool setPageSize(const boost::property_tree::ptree& svgElement);
};

// One page file of an old-format package. Its "defs" hold pictures, patterns that show pictures and groups;
// its page group holds paths and references to definitions.
class CDZVPageReader : public CXMLPage, public CFileCreatorDelegate {
public:
    // Members that the references of one page may place on it in all, so that a page of many references
    // to a large group cannot exhaust memory.
    static constexpr std::size_t kMaxInstancedMembers = 100000;

    ~CDZVPageReader() override;

    // Reads every definition of the first "defs", then every item of the first "g" ("defs parse error",
    // "graphics parse error"). Errors are logged and passed on.
    bool parse(CXMLDocument* document, const boost::property_tree::ptree& svgElement) override;
    // Builds the picture table (patterns renaming the pictures they show) and converts every element
    // ("shape convert error"). The page background is white.
    bool convertToNative() override;
    void Release() override;
    // A background creator's result ("bg-image") becomes a page attribute.
    void resultFileCreate(CFileCreator* creator) override;

    void addImage(std::shared_ptr<CDZVDefImageReader> image);
    void addPattern(std::shared_ptr<CDZVDefPatternReader> pattern);
    void addGroup(std::shared_ptr<CDZVGroupReader> group);

    // The marker path waiting for the next path of the page.
    void setPrePathAttribute(std::shared_ptr<CDZVPathAttributeReader> marker);
    void resetPrePathAttribute();

    // Accounts for members placed by one more reference; raises when the page would exceed its limit.
    void countInstancedMembers(std::size_t members);

    std::vector<std::shared_ptr<CDZVDefImageReader>> m_imageList;
    std::vector<std::shared_ptr<CDZVDefPatternReader>> m_patternList;
    std::vector<std::shared_ptr<CDZVGroupReader>> m_groupList;
    // One attribute map per picture definition ("id", "width", "height", "xlink_href", "template" and,
    // after a pattern renamed it, "transform"); read by the rectangle readers' pattern fills.
    std::vector<OXMAttrMap> m_imageTable;
    std::shared_ptr<CDZVPathAttributeReader> m_prePathAttribute;

private:
    std::size_t m_instancedMembers = 0;
};
