#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"

// Small pieces shared by the direct conversion routines of this folder.
class CBaseConverter;

namespace legacy {

// The element's attribute, or the empty text when it has none of that name.
std::string elementAttribute(const boost::property_tree::ptree& element, const std::string& name);

// The attributes of an element, read once.
class AttributeReader {
public:
    explicit AttributeReader(const boost::property_tree::ptree& element);
    // The attribute, or the fallback when the element lacks it or it is empty.
    std::string operator()(const std::string& name, const std::string& fallback = {}) const;

private:
    OXMAttrMap m_values;
};

// "x", "y", "width", "height" of the box of an ellipse with its centre and radii (read strictly:
// std::invalid_argument for a text that is no number).
OXMAttrMap ellipseBox(
    const std::string& radiusX, const std::string& radiusY, const std::string& centerX, const std::string& centerY);

// Sets the attribute where the element has it, else appends it to the attribute record.
void setAttribute(boost::property_tree::ptree& element, const std::string& name, const std::string& value);

// True for a reference with a scheme ("http://...", "mailto:..."): it names no file of a package.
bool isWebAddress(const std::string& reference);

// The regular file that the reference names below the folder; nothing when the reference is a web address,
// would leave the folder (see confinedJoin) or names no regular file.
std::optional<boost::filesystem::path> existingFileBelow(
    const boost::filesystem::path& folder, const std::string& reference);

// folder / "images", made with its parents when missing.
boost::filesystem::path imagesFolderOf(const boost::filesystem::path& folder);

// The page background of a picture of the unpacked package: copies it to the next "bgImage_<n>.png" (the
// counter is raised) in "images" of the native build, lets draw turn the copy into the page background with
// the page size ("imageWidth", "imageHeight" of the converter's page size), and sets the page's "bg-image" to
// "./images/bgImage_<n>.png". A picture that is refused or missing is left out (logged under the
// operation) and the result is true; false when the copy or the drawing fails.
bool makeBackgroundPicture(CBaseConverter& converter, const char* operation, const std::string& reference,
    std::int32_t& counter, boost::property_tree::ptree& page,
    const std::function<bool(const boost::filesystem::path&, const OXMAttrMap&)>& draw);

// An element whose attribute record holds the attributes in list order; empty values are written only with
// writeEmpty.
boost::property_tree::ptree elementWithAttributes(const OXMAttrList& attributes, bool writeEmpty);

// The integer that the text begins with (after blanks; a sign allowed); std::invalid_argument when it
// begins with no digit, std::out_of_range when the number does not fit.
std::int32_t leadingInteger(const std::string& text);

} // namespace legacy
