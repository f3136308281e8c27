#pragma once

#include <functional>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CBaseConverter.h"

// Converter of the ".zam" archive: a zip file whose folder "data" holds a native document folder.
// Opening unpacks the archive (no password) and hands its "data" folder on as the native folder. Saving
// rebuilds "content.xml" element by element from the native folder, leaving out link and video elements and
// the five line-style attributes (except on pictures), copies the pictures it references and packs the
// result with entries named "data/...".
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

    // Builds the archive's root from the native root: its attributes, then the pages. False when a page
    // could not be carried over completely (it is then left out).
    bool parserForElementZam(const ptree& source, ptree& root);
    // Builds one page: its attributes (copying the background pictures), then its elements.
    bool parserForElementZamPage(const ptree& source, ptree& page);
    // Converts one child of a page or group and appends it to the parent; links and videos append nothing.
    bool convertElements(const std::string& name, const ptree& source, ptree& parent);
    bool copyGroupElement(const ptree& source, ptree& group);
    bool copyElement(const ptree& source, ptree& element);
    bool copyImageElement(const ptree& source, ptree& element);

private:
    using AttributeHandler = std::function<void(const std::string& name, const ptree& value)>;

    // Hands each attribute of a page or group to the handler and converts its other children into the target;
    // false when a child could not be carried over.
    bool copyContents(const ptree& source, ptree& target, const AttributeHandler& onAttribute);
    // Copies a picture that an attribute of the native folder names into the archive's "data" folder.
    bool copyReferencedImage(const std::string& reference);
};

// Registers CZAMConverter as the engine's converter of the extension ".zam"; called once at start-up.
void CZAMRegisterConverter();
