/*
 * Gives the conversion routines shared helpers for reading and writing element attributes,
 * resolving package pictures and parsing leading integers. The largest, makeBackgroundPicture,
 * chains several others: existingFileBelow resolves the reference, using isWebAddress to turn away
 * web addresses, imagesFolderOf provides the target folder, and setAttribute records the result on
 * the page. The helpers keep no state between calls; the picture counter belongs to the caller.
 */
#include "conversion/legacy/LegacySupport.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include <boost/filesystem/operations.hpp>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace legacy {

std::string elementAttribute(const pt::ptree& element, const std::string& name)
{
    const auto attributes = findAttribute(element);
    return attributes ? getAttribute(*attributes, name) : std::string();
}

AttributeReader::AttributeReader(const pt::ptree& element) : m_values(getAttrMap(element))
{
}

std::string AttributeReader::operator()(const std::string& name, const std::string& fallback) const
{
    const auto found = m_values.find(name);
    return found == m_values.end() || found->second.empty() ? fallback : found->second;
}

OXMAttrMap ellipseBox(
    const std::string& radiusX, const std::string& radiusY, const std::string& centerX, const std::string& centerY)
{
    return {{"x", convertEllipseX(radiusX, centerX)}, {"y", convertEllipseY(radiusY, centerY)},
        {"width", convertEllipseWidth(radiusX)}, {"height", convertEllipseHeight(radiusY)}};
}

void setAttribute(pt::ptree& element, const std::string& name, const std::string& value)
{
    // The final true asks for empty values to be written as well, so an attribute can be set to
    // the empty text.
    makeAttrTree(element, {{name, value}}, {}, true);
}

bool isWebAddress(const std::string& reference)
{
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    const auto colon = reference.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(reference.front())) {
        return false;
    }
    // Only the part before the first colon is tested. In "images/a:b.png" the "/" ends the test
    // with false, so it stays a file reference, whereas "c:/a.png" passes with the single letter
    // "c" and counts as a web address.
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = reference[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::optional<fs::path> existingFileBelow(const fs::path& folder, const std::string& reference)
{
    if (isWebAddress(reference)) {
        return std::nullopt;
    }
    auto file = confinedJoin(folder, reference);
    boost::system::error_code ignored;
    // symlink_status does not follow a link, so a symbolic link as the last path element is
    // refused even when it points to a regular file. A failed lookup yields a type other than
    // regular_file, which is why the error code needs no check of its own.
    if (!file || fs::symlink_status(*file, ignored).type() != fs::regular_file) {
        return std::nullopt;
    }
    return file;
}

fs::path imagesFolderOf(const fs::path& folder)
{
    const fs::path images = folder / "images";
    if (!fs::exists(images)) {
        fs::create_directories(images);
    }
    return images;
}

bool makeBackgroundPicture(CBaseConverter& converter, const char* operation, const std::string& reference,
    std::int32_t& counter, pt::ptree& page, const std::function<bool(const fs::path&, const OXMAttrMap&)>& draw)
{
    const auto source = existingFileBelow(converter.getUnzipDstPath(), reference);
    if (!source) {
        OXMLogError(OXMLogName(converter, operation) + " picture refused or missing, left out:" + reference);
        return true;
    }
    // The counter is raised only once a source is found, so refused pictures use up no number; a
    // failed copy or drawing does. A counter of 0 gives "bgImage_1.png".
    const std::string name = "bgImage_" + std::to_string(++counter) + ".png";
    const fs::path target = imagesFolderOf(converter.getConvertToZAMDstPath()) / name;
    // The copy must come first because draw works on the target file. The page gets its "bg-image"
    // only after both succeed, so a failure leaves that attribute untouched.
    if (!converter.copyFile(*source, target) ||
        !draw(target, {{"imageWidth", converter.getPageWidth()}, {"imageHeight", converter.getPageHeight()}})) {
        return false;
    }
    setAttribute(page, "bg-image", "./images/" + name);
    return true;
}

pt::ptree elementWithAttributes(const OXMAttrList& attributes, bool writeEmpty)
{
    pt::ptree element;
    makeAttrTree(element, attributes, {}, writeEmpty);
    return element;
}

std::int32_t leadingInteger(const std::string& text)
{
    std::size_t position = text.find_first_not_of(" \t\n\v\f\r");
    if (position == std::string::npos) {
        throw std::invalid_argument("stoi");
    }
    // std::from_chars accepts "-" but not "+", so a plus is skipped here: " +12px" gives 12. In
    // "+-5" the plus is kept, so that the text is rejected rather than read as -5.
    if (text[position] == '+' && position + 1 < text.size() && text[position + 1] != '-') {
        ++position;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + position, text.data() + text.size(), value);
    if (error == std::errc::invalid_argument) {
        throw std::invalid_argument("stoi");
    }
    if (error == std::errc::result_out_of_range) {
        throw std::out_of_range("stoi");
    }
    return value;
}

} // namespace legacy
