// Direct IWB export: the view box, the page loop with the page backgrounds, the element dispatch with the
// native groups, and the identifiers and records shared with the element converters.

#include <functional>
#include <map>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// A background colour that a page can be filled with ("none" and empty texts are no colour).
bool isColor(const boost::optional<std::string>& color)
{
    return color && !color->empty() && *color != "none";
}

// Gives none both when the element has no attributes at all and when the name is not among them,
// so callers can tell a missing attribute from an empty one.
boost::optional<std::string> optionalAttribute(const pt::ptree& element, const std::string& name)
{
    const auto attributes = findAttribute(element);
    if (!attributes) {
        return boost::none;
    }
    const auto found = attributes->find(name);
    return found == attributes->not_found() ? boost::none : boost::optional<std::string>(found->second.data());
}

// The "images" folder of the package folder, made when missing.
fs::path packageImagesFolder(const CCFFConverter& converter)
{
    return legacy::imagesFolderOf(converter.getConvertFromZAMDstPath() / "data");
}

// The file name doubles as the id, which is what backgroundRecord refers to. Callers add the
// element only after the picture has been written to the images folder.
void addBackgroundImage(pt::ptree& page, const std::string& name, const std::string& width, const std::string& height)
{
    page.add_child("svg:image",
        legacy::elementWithAttributes({{"id", name}, {"xlink:href", "images/" + name}, {"x", "0"}, {"y", "0"},
                                          {"width", width}, {"height", height}},
            true));
}

pt::ptree backgroundRecord(const std::string& name)
{
    return legacy::elementWithAttributes({{"ref", name}, {"background", "true"}}, true);
}

} // namespace

// A width of 1280 and a height of 720 give "0 0 1280 720". If either attribute is missing, svg is
// left unchanged.
bool CCFFConverter::parserForElementZam(const ptree& root, ptree& svg)
{
    const auto width = optionalAttribute(root, "width");
    const auto height = optionalAttribute(root, "height");
    if (!width || !height) {
        return false;
    }
    legacy::setAttribute(svg, "viewbox", "0 0 " + *width + " " + *height);
    return true;
}

bool CCFFConverter::parserForElementZamPages(const ptree& document, ptree& pageSet)
{
    // get_child throws when the document has no "zam" root, so the caller must have a native
    // document at hand.
    const pt::ptree& root = document.get_child("zam");
    const std::string width = optionalAttribute(root, "width").value_or("");
    const std::string height = optionalAttribute(root, "height").value_or("");
    const auto screenText = optionalAttribute(root, "screen");
    // A missing "screen" counts as 1; the value is only used for drawing background patterns.
    const std::int32_t screen = screenText ? legacy::leadingInteger(*screenText) : 1;
    std::int32_t number = 0;
    // Remains false if the root has no "zam:page", so a document without pages is reported as a
    // failure.
    bool result = false;
    for (const auto& [childName, nativePage] : root) {
        if (childName != "zam:page") {
            continue;
        }
        // Numbers start at 0, and the background names build on the id: "page0.svg" has
        // "page0.svg_BG_Image.png" or "page0.svg_BG_Rect".
        const std::string id = "page" + std::to_string(number++) + ".svg";
        pt::ptree page;
        std::string background;
        const auto image = optionalAttribute(nativePage, "bg-image");
        const auto type = optionalAttribute(nativePage, "bg-type");
        const auto color = optionalAttribute(nativePage, "bg-color");
        result = true;
        // A failed picture doesn't end the page: the condition is then false, the pattern branch
        // is barred because image is set, and the colour is tried next.
        if (image && convertToCffBGImage(erasePrefixString(*image, "./"), id + "_BG_Image.png", width, height, page)) {
            background = id + "_BG_Image.png";
        } else if (!image && type) {
            background = id + "_BG_Image.png";
            // In contrast to a failed picture, a pattern that can't be made sets result to false
            // and ends the export.
            result = convertToCffBGPatternImage(*type, screen, background, width, height, page);
        } else if (isColor(color)) {
            // Also the colour behind a background picture that is refused or missing.
            background = id + "_BG_Rect";
            pt::ptree rect;
            // Only id, box and fill are given; the empty stroke and transform values are dropped
            // by the builder. An empty page width or height makes it refuse.
            result = makeSvgRectPTree(
                rect, background, "0", "0", width, height, convertRGBColor(*color), "", "", "", "", "", "", "", "");
            if (result) {
                page.add_child("svg:rect", rect);
            }
        }
        // A page without a background is exported without one, and without a background record.
        result = result && parserForElementZamPage(nativePage, page);
        // The background was added to the page before the native elements, so it lies beneath them
        // in SVG drawing order. The page and its background record are stored only when all of its
        // elements succeeded.
        if (result) {
            // Has to precede add_child, which copies the page.
            legacy::setAttribute(page, "id", id);
            pageSet.add_child("svg:page", page);
            if (!background.empty()) {
                m_elementRecords.push_back(backgroundRecord(background));
            }
        }
        // The first failed page ends the loop; pages finished before it stay in pageSet although
        // false is returned.
        if (!result) {
            break;
        }
    }
    return result;
}

namespace {

// Converts one child of a native page or group by its name; a "zam:g" goes to the group handler. Children
// of other names count as success.
bool convertNativeChild(CCFFConverter& converter, const std::string& name, const pt::ptree& child, pt::ptree& page,
    const std::function<bool(const pt::ptree&)>& group)
{
    using Converter = bool (CCFFConverter::*)(const pt::ptree&, pt::ptree&);
    // Built once, on the first call. Pictures are missing from the table because their converter
    // takes a third argument and doesn't fit the pointer type.
    static const std::map<std::string, Converter> converters {{"zam:polyline", &CCFFConverter::convertToCffPolyLine},
        {"zam:video", &CCFFConverter::convertToCffVideo}, {"zam:link", &CCFFConverter::convertToCffLink},
        {"zam:ellipse", &CCFFConverter::convertToCffCircle}, {"zam:line", &CCFFConverter::convertToCffLine},
        {"zam:rectangle", &CCFFConverter::convertToCffPolygon}, {"zam:triangle", &CCFFConverter::convertToCffPolygon},
        {"zam:text", &CCFFConverter::convertToCffText}};
    if (name == "zam:g") {
        return group(child);
    }
    if (name == "zam:image") {
        return converter.convertToCffImage(child, page, false);
    }
    const auto found = converters.find(name);
    return found == converters.end() || (converter.*(found->second))(child, page);
}

} // namespace

bool CCFFConverter::parserForElementZamPage(const ptree& nativePage, ptree& page)
{
    // Used only for groups directly on the page. All elements converted while m_inGroup is set are
    // collected in m_groupMembers by appendGroupElementTree and become one record at the end.
    const auto topLevelGroup = [&](const pt::ptree& group) {
        m_inGroup = true;
        const bool result = convertToCffGroup(group, page);
        // Runs after a failed conversion too, so the member list and the flag are reset in either
        // case. A group that produced no element leaves no record.
        if (!m_groupMembers.empty()) {
            pt::ptree record;
            for (const auto& member : m_groupMembers) {
                record.add_child("element", member);
            }
            m_groupRecords.push_back(std::move(record));
            // Without this the members would turn up again in the record of the next group.
            m_groupMembers.clear();
        }
        m_inGroup = false;
        return result;
    };
    for (const auto& [name, child] : nativePage) {
        // The first child that fails ends the page; the caller then doesn't add it to the page
        // set.
        if (!convertNativeChild(*this, name, child, page, topLevelGroup)) {
            return false;
        }
    }
    return true;
}

// Groups are flattened: the children go straight onto the page, and no group element is written.
bool CCFFConverter::convertToCffGroup(const ptree& group, ptree& page)
{
    // A nested group recurses here and not through the top-level handler, so its members join the
    // outer record. A group of one line and a nested group of two lines gives a single record with
    // three elements.
    const auto nestedGroup = [&](const pt::ptree& nested) { return convertToCffGroup(nested, page); };
    for (const auto& [name, child] : group) {
        if (!convertNativeChild(*this, name, child, page, nestedGroup)) {
            return false;
        }
    }
    return true;
}

// The file is copied before the element is added, so a false return leaves the page as it was and
// the page loop can fall back to the colour.
bool CCFFConverter::convertToCffBGImage(const std::string& source, const std::string& name, const std::string& width,
    const std::string& height, ptree& page)
{
    const auto picture = legacy::existingFileBelow(getWriteSrcPath(), source);
    if (!picture) {
        OXMLogError(OXMLogName(*this, "convertToCffBGImage") + " picture refused or missing:" + source);
        return false;
    }
    if (!copyFile(*picture, packageImagesFolder(*this) / name)) {
        return false;
    }
    addBackgroundImage(page, name, width, height);
    return true;
}

// Combines several pictures into one background file. One missing picture refuses the whole
// background, before anything is drawn.
bool CCFFConverter::convertToCffBGImages(const std::vector<std::string>& sources, const std::string& name,
    const std::string& width, const std::string& height, ptree& page)
{
    const fs::path folder = packageImagesFolder(*this);
    OXMPathList pictures;
    for (const auto& source : sources) {
        const auto picture = legacy::existingFileBelow(getWriteSrcPath(), source);
        if (!picture) {
            OXMLogError(OXMLogName(*this, "convertToCffBGImages") + " picture refused or missing:" + source);
            return false;
        }
        // The order of the sources is kept in the list handed to the drawing tool.
        pictures.push_back(*picture);
    }
    if (!OXMToolsCreateBGImage(folder / name, {{"imageWidth", width}, {"imageHeight", height}}, pictures)) {
        return false;
    }
    addBackgroundImage(page, name, width, height);
    return true;
}

// The picture is drawn from the pattern type, the page size and the screen number; no file of the
// native folder is needed.
bool CCFFConverter::convertToCffBGPatternImage(const std::string& bgType, std::int32_t screen, const std::string& name,
    const std::string& width, const std::string& height, ptree& page)
{
    const fs::path folder = packageImagesFolder(*this);
    if (!OXMToolsCreateBGPatternImage(
            folder / name, {{"imageWidth", width}, {"imageHeight", height}}, screen, bgType)) {
        return false;
    }
    addBackgroundImage(page, name, width, height);
    return true;
}

// Identifiers and records

std::string CCFFConverter::getAnnotationIdentifier()
{
    // Counted up before use, so no two calls on one converter share an id. The page loop doesn't
    // reset the counter, and ids thus differ across pages as well.
    return "annotation." + std::to_string(++m_annotationCount);
}

// Does nothing outside a group, so the element converters can call it without knowing where their
// element stands.
void CCFFConverter::appendGroupElementTree(const std::string& id)
{
    if (m_inGroup) {
        m_groupMembers.push_back(legacy::elementWithAttributes({{"ref", id}}, true));
    }
}

// Builds the background rectangles of the page loop as well as the rectangles of convertToCffRect.
// Because the former have neither stroke nor transform, only id, box and fill are required, and
// the other attributes are left out when empty.
bool CCFFConverter::makeSvgRectPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& fill, const std::string& fillOpacity,
    const std::string& stroke, const std::string& strokeOpacity, const std::string& strokeWidth,
    const std::string& strokeDasharray, const std::string& strokeLinecap, const std::string& strokeLinejoin,
    const std::string& transform)
{
    if (id.empty() || x.empty() || y.empty() || width.empty() || height.empty() || fill.empty()) {
        return false;
    }
    out = legacy::elementWithAttributes(
        {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fill", fill},
            {"fill-opacity", fillOpacity}, {"stroke", stroke}, {"stroke-opacity", strokeOpacity},
            {"stroke-width", strokeWidth}, {"stroke-dasharray", strokeDasharray}, {"stroke-linecap", strokeLinecap},
            {"stroke-linejoin", strokeLinejoin}, {"transform", transform}},
        false);
    return true;
}
