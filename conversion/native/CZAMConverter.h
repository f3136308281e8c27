#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/engine/ZipDeflate.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMXMLCheck.h"

// Converter of the ".zam" archive: a zip file whose folder "data" holds a native document folder.
// Opening unpacks the archive (no password) and hands its "data" folder on as the native folder. Saving
// rebuilds "content.xml" element by element from the native folder, leaving out link and video elements and
// the five line-style attributes (except on pictures), copies the pictures it references and packs the
// result with entries named "data/...". The rebuilt text is deflated while it is written, on threads of its own,
// and packed from there.
//
// A save fails (the target stays as it was) when a page or an element cannot be carried over, a picture
// cannot be copied, or the file system refuses a folder; only link and video elements are left out on
// purpose.
class CZAMConverter : public CBaseConverter {
public:
    CZAMConverter();
    ~CZAMConverter() override;

    bool unzip() override;
    bool convertToZAM() override;
    bool convertFromZAM() override;
    bool zip() override;

    // The archive's "content.xml" is built in one pass over the native one, element by element as the parser
    // meets them, without a tree: each operation below writes the text of what it builds into `out`. A page
    // or group start tag is left open ("<zam:page a=\"b\"") for its children; elements that cannot hold
    // children are written whole.
    using Attributes = OXMXMLListener::Attributes;
    // The root's start tag with all its attributes.
    bool parserForElementZam(const Attributes& attributes, std::string& out);
    // A page's start tag with all its attributes; its background pictures are copied.
    bool parserForElementZamPage(const Attributes& attributes, std::string& out);
    // One child of a page or group: a group's open start tag, another element whole, nothing for links and
    // videos, an empty element for other names. False (and nothing written) when it cannot be carried over.
    bool convertElements(std::string_view name, const Attributes& attributes, std::string& out);
    bool copyGroupElement(const Attributes& attributes, std::string& out);
    bool copyElement(std::string_view name, const Attributes& attributes, std::string& out);
    bool copyImageElement(const Attributes& attributes, std::string& out);

private:
    class ArchiveContentFilter;

    // Copies a picture that an attribute of the native folder names into the archive's "data" folder.
    bool copyReferencedImage(std::string_view reference);

    // The rebuilt "content.xml" deflated while it was written, until it is packed.
    std::vector<ZipDeflatedFile> m_deflatedAhead;
    // The names of the operations in the log, made once.
    std::string m_convertElementsName;
    std::string m_copyGroupElementName;
    std::string m_copyElementName;
    std::string m_copyImageElementName;
};

// Registers CZAMConverter as the engine's converter of the extension ".zam"; called once at start-up.
void CZAMRegisterConverter();
