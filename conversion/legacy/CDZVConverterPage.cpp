// Direct old-format translation of one page: the page check and size, the walk over "defs" and "g", the
// picture, pattern and group definitions, the uses of them, and the classification of paths.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/legacy/LegacySupport.h"

namespace pt = boost::property_tree;

namespace {

// A number of the path data: what remains after taking out the first ".", the first "-" and the first "e"
// is one digit or more.
bool isCoordinate(std::string piece)
{
    // Only the first of each mark is taken out. "-1.5e3" becomes "153" and is accepted, "1.2.3"
    // keeps a point and is refused, and a lone "-" leaves nothing and is refused as well.
    for (const char mark : {'.', '-', 'e'}) {
        if (const auto at = piece.find(mark); at != std::string::npos) {
            piece.erase(at, 1);
        }
    }
    return !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Errors are logged and turned into false here, so the caller gets a plain yes or no for the page.
// Nothing is drawn at this stage.
bool CDZVConverter::parserForElementSvg(const boost::property_tree::ptree& document)
{
    const std::string name = OXMLogName(*this, "parserForElementSvg");
    bool result = true;
    try {
        const pt::ptree svg = findElement(document, "svg");
        if (svg.empty()) {
            throw std::runtime_error("element not exists");
        }
        const auto attributes = findAttribute(svg);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        // A missing version makes the result false, but the size is still read, so the page scale
        // is set in that case too.
        if (getAttribute(*attributes, "version").empty()) {
            result = false;
        }
        if (!setPageSize(svg)) {
            result = false;
        }
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        result = false;
    }
    return result;
}

// The page is always 1280 by 800; the size in the drawing only gives the scale that
// convertStrokeWidth uses later. This must therefore run before any shape is converted.
bool CDZVConverter::setPageSize(const boost::property_tree::ptree& svg)
{
    // The fixed size is set before the attributes are looked at, so it holds even when the error
    // below is raised.
    setPageWidth("1280");
    setPageHeight("800");
    const auto attributes = findAttribute(svg);
    if (!attributes) {
        throw std::runtime_error("attribute not exists");
    }
    const double width = OXMReadNumberLenient(eraseSuffixString(getAttribute(*attributes, "width"), "pt")) / 1280;
    const double height = OXMReadNumberLenient(eraseSuffixString(getAttribute(*attributes, "height"), "pt")) / 800;
    // The smaller ratio is the scale. A drawing of 2560 by 1200 gives 2 and 1.5, so the scale is
    // 1.5. If either ratio is not a number, the height ratio is taken as it is, since the result
    // of std::min would then depend on the order of its arguments.
    m_pageScale = std::isnan(width) || std::isnan(height) ? height : std::min(width, height);
    return true;
}

// Goes through the page in document order. Definitions have to come before the groups that use
// them, because a use looks up what has been stored up to that point.
bool CDZVConverter::parserForElementSvgSub(const boost::property_tree::ptree& svg, boost::property_tree::ptree& page)
{
    // All of this belongs to a single page. Without the reset, a marker, picture or group
    // definition from the page before could be picked up by an equal id or by the next shape.
    m_carriedAttributes.clear();
    m_imageSettings.clear();
    m_groupBuffer = pt::ptree();
    m_groupTemplates.clear();
    m_groupRects.clear();
    m_inGroupDefinition = false;
    bool result = true;
    for (const auto& [name, child] : svg) {
        if (name == "defs") {
            // Only the definitions can end the walk: a false from here stops the page, while the
            // result of a drawn group is not looked at.
            result = parserForElementSvgDefs(child, page);
        } else if (name == "g") {
            parserForElementSvgGraphic(child, page);
            result = true;
        }
        if (!result) {
            break;
        }
    }
    return result;
}

bool CDZVConverter::parserForElementSvgDefs(const boost::property_tree::ptree& defs, boost::property_tree::ptree& page)
{
    bool result = true;
    for (const auto& [name, child] : defs) {
        if (name == "image") {
            // The result is ignored on purpose of the flow: a thumbnail that is passed over must
            // not end the definitions. Pictures have to be stored before the patterns that refer
            // to them, since a pattern changes an entry that is already there.
            makeImageSettingsFromImageTag(child);
        } else if (name == "pattern") {
            result = parserForElementPattern(child);
        } else if (name == "g") {
            result = parserForElementGroup(child, page);
        }
        if (!result) {
            break;
        }
    }
    return result;
}

// Serves page groups and group definitions alike; the flag set by parserForElementGroup decides
// where the shapes end up. The results of the single elements are ignored, so a shape that cannot
// be converted is left out and the rest goes on.
bool CDZVConverter::parserForElementSvgGraphic(
    const boost::property_tree::ptree& group, boost::property_tree::ptree& page)
{
    for (const auto& [name, child] : group) {
        if (name == "path") {
            parserForElementPath(child, page);
        } else if (name == "use") {
            parserForElementUse(child, page);
        }
    }
    return true;
}

bool CDZVConverter::makeImageSettingsFromImageTag(const boost::property_tree::ptree& image)
{
    std::string href = legacy::elementAttribute(image, "xlink:href");
    // Thumbnails get no entry, so a pattern that refers to one finds nothing to update.
    if (href.find("ThumbnailCache") != std::string::npos) {
        return false;
    }
    std::string isTemplate = "false";
    if (const auto cache = href.find("cache_"); cache != std::string::npos) {
        // The 6 is the length of "cache_". From "images/cache_a.png" the name "a.png" remains and
        // the entry is marked as a template, which later makes it a page background instead of a
        // picture.
        href = href.substr(cache + 6);
        isTemplate = "true";
    }
    m_imageSettings.push_back(
        {{"id", legacy::elementAttribute(image, "id")}, {"width", legacy::elementAttribute(image, "width")},
            {"height", legacy::elementAttribute(image, "height")}, {"xlink_href", href}, {"template", isTemplate}});
    return true;
}

bool CDZVConverter::parserForElementPattern(const boost::property_tree::ptree& pattern)
{
    return updateImageSettingsFromPatternTag(
        pattern, legacy::elementAttribute(pattern, "id"), legacy::elementAttribute(pattern, "patternTransform"));
}

// Links a pattern to its picture. A shape names the pattern in its fill, so the entry takes over
// the pattern's id and transform. With picture "im1" and pattern "p1" using "#im1", the entry is
// found under "p1" from then on and no longer under "im1".
bool CDZVConverter::updateImageSettingsFromPatternTag(
    const boost::property_tree::ptree& pattern, const std::string& id, const std::string& transform)
{
    std::string ref;
    for (const auto& [name, use] : pattern) {
        if (name != "use") {
            continue;
        }
        const auto attributes = findAttribute(use);
        if (attributes && attributes->find("xlink:href") != attributes->not_found()) {
            const std::string href = getAttribute(*attributes, "xlink:href");
            // Cuts the leading "#". If a pattern holds several uses with a reference, the last one
            // counts.
            ref = href.empty() ? href : href.substr(1);
        }
    }
    for (auto& entry : m_imageSettings) {
        if (entry["id"] == ref) {
            entry["id"] = id;
            entry["transform"] = transform;
            // Only the first entry with this id is changed. A pattern without a matching picture
            // changes nothing and still counts as read.
            break;
        }
    }
    return true;
}

// Reads a group definition by sending its members through the normal drawing path with the output
// turned to a buffer. Nothing appears on the page until a use refers to the id.
bool CDZVConverter::parserForElementGroup(const boost::property_tree::ptree& group, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "parserForElementGroup"), [&] {
        if (!findAttribute(group)) {
            throw std::runtime_error("attribute not exists");
        }
        const std::string id = legacy::elementAttribute(group, "id");
        // From here on the shape converters add to the buffer and widen the bounds, so both are
        // emptied before the members are read.
        m_inGroupDefinition = true;
        m_groupBuffer = pt::ptree();
        m_groupBounds = zeroRect();
        parserForElementSvgGraphic(group, page);
        pt::ptree definition = m_groupBuffer;
        legacy::setAttribute(definition, "id", id);
        // emplace keeps an existing entry, so the first definition of an id wins. The bounds are
        // stored the same way and thus still belong to the stored members.
        m_groupTemplates.emplace(id, std::move(definition));
        m_groupRects.emplace(id, m_groupBounds);
        m_inGroupDefinition = false;
        return true;
    });
}

// A reference is looked up among the group definitions first and among the template pictures
// second. If neither knows it, nothing is drawn and the step still succeeds.
bool CDZVConverter::parserForElementUse(const boost::property_tree::ptree& use, boost::property_tree::ptree& page)
{
    return OXMGuardedStep(OXMLogName(*this, "parserForElementUse"), [&] {
        if (!findAttribute(use)) {
            throw std::runtime_error("attribute not exists");
        }
        const std::string ref = erasePrefixString(legacy::elementAttribute(use, "xlink:href"), "#");
        const auto definition = m_groupTemplates.find(ref);
        if (definition != m_groupTemplates.end()) {
            // A copy is transformed, because the same definition can be used again with another
            // transform.
            pt::ptree group = definition->second;
            const auto bounds = m_groupRects.find(ref);
            OXMAttrMap rect = bounds == m_groupRects.end() ? zeroRect() : bounds->second;
            OXMAttrMap center;
            centerPointFromRect(rect, center);
            const std::string transform = legacy::elementAttribute(use, "transform");
            // The one transform text is used twice: for the geometry of the members here, and for
            // the rotation written on the surrounding "zam:g" below.
            transformGroup(transform, center, group);
            std::string rotation;
            rotateFromTransform(transform, rotation);
            pt::ptree placed;
            legacy::setAttribute(placed, "transform", rotation);
            for (const auto& member : group) {
                placed.push_back(member);
            }
            page.add_child("zam:g", placed);
            return true;
        }
        for (const auto& entry : m_imageSettings) {
            // Only template pictures are drawn from a direct use. They cover the box from 0, 0
            // with the picture's own width and height, and the transform of the use is not
            // applied.
            if (entry.at("id") == ref && entry.at("template") == "true") {
                convertToBGImage(entry.at("xlink_href"), "0", "0", entry.at("width"), entry.at("height"), page);
                break;
            }
        }
        return true;
    });
}

// Counts the commands of the path and picks the shape from the counts. The results of the
// converters are not passed on, so a path that cannot be drawn does not stop the page.
bool CDZVConverter::parserForElementPath(const boost::property_tree::ptree& path, boost::property_tree::ptree& page)
{
    std::string style = legacy::elementAttribute(path, "style");
    // Style names and values are later compared as exact texts, so "stroke: none" has to become
    // "stroke:none" first.
    style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
    const std::string transform = legacy::elementAttribute(path, "transform");
    std::size_t moves = 0;
    std::size_t lines = 0;
    std::size_t curves = 0;
    std::size_t closes = 0;
    std::vector<std::string> points;
    // Commands and numbers are recognised only as separate pieces between spaces. A piece such as
    // "M10" is neither and is skipped.
    for (const auto& piece : splitWithSeparator(legacy::elementAttribute(path, "d"), " ")) {
        if (piece.empty()) {
            continue;
        }
        if (piece == "M") {
            ++moves;
        } else if (piece == "L") {
            ++lines;
        } else if (piece == "C") {
            ++curves;
        } else if (piece == "Z") {
            ++closes;
            // Reading ends at the first "Z", so only the first closed outline counts.
            break;
        } else if (isCoordinate(piece)) {
            points.push_back(piece);
        }
    }
    if (moves == 0) {
        return true;
    }
    // Curves are tested first, so one "C" makes the path a circle or ellipse whether it is closed
    // or not. After that an open path is a polyline whatever its number of points.
    if (curves > 0) {
        convertToCircle(style, points, transform, page);
    } else if (closes == 0) {
        convertToPolyLine(style, points, transform, page);
    } else if (moves + lines == 2) {
        // For a closed path, moves plus lines is the number of corners. "M 0 0 L 10 0 L 10 10 Z"
        // has one move and two lines, which makes three corners and a triangle. Closed paths with
        // any number other than two, three or four draw nothing.
        convertToLine(style, points, transform, page);
    } else if (moves + lines == 3) {
        convertToTriangle(style, points, transform, page);
    } else if (moves + lines == 4) {
        convertToRectangleAndImage(style, points, transform, page);
    }
    return true;
}
