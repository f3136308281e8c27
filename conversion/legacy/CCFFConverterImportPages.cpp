// Direct IWB import: the document check, the page set, page sizes, the page walk and the page collector
// with its groups.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// Records are accepted with and without the namespace prefix, because the tree keeps the names as
// the document wrote them.
bool isElementRecord(const std::string& name)
{
    return name == "element" || name == "iwb:element";
}

bool isGroupRecord(const std::string& name)
{
    return name == "group" || name == "iwb:group";
}

// The "ref" of a record; nothing when it has none.
boost::optional<std::string> recordRef(const pt::ptree& record)
{
    // Having no ref differs from having an empty one: a ref that is present but empty comes back
    // as an empty string and can match an empty id.
    const auto attributes = findAttribute(record);
    if (!attributes) {
        return boost::none;
    }
    const auto found = attributes->find("ref");
    if (found == attributes->not_found()) {
        return boost::none;
    }
    return found->second.data();
}

} // namespace

// Checks the document and converts nothing. It needs an iwb element with a version and an svg
// namespace, both with a value.
bool CCFFConverter::parserForElementIwb(const ptree& document)
{
    return OXMGuardedStep(OXMLogName(*this, "parserForElementIwb"), [&] {
        const pt::ptree iwb = findElement(document, "iwb");
        // A property tree is empty when it has no children, and attributes count as children, so
        // an iwb element with neither is treated like a missing one.
        if (iwb.empty()) {
            throw std::runtime_error("element not exists");
        }
        const auto attributes = findAttribute(iwb);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        for (const char* name : {"version", "xmlns:svg"}) {
            // An attribute that is present with an empty value is refused like a missing one.
            if (getAttribute(*attributes, name).empty()) {
                throw std::runtime_error(OXMFormat("%s%s", name, " not exists."));
            }
        }
        return true;
    });
}

// Runs the import of all pages in a fixed order: reset, page size, group lists, then the pages.
// The converters rely on the earlier steps for the page size and for the group of an element.
bool CCFFConverter::parserForElementSvgPageset(const ptree& pageSet, const ptree& iwb, ptree& root)
{
    m_groupTrees.clear();
    m_groupRefs.clear();
    m_rootPage.clear();
    // False is also returned when no page size was found or one page failed, although the
    // remaining pages are still converted and added to root.
    bool result = false;
    if (setupPageSize(pageSet, iwb)) {
        legacy::setAttribute(root, "width", getPageWidth());
        legacy::setAttribute(root, "height", getPageHeight());
        result = true;
    }
    for (const auto& [name, record] : iwb) {
        if (!isGroupRecord(name)) {
            continue;
        }
        // The position of a list in m_groupRefs is the group's index, the number that
        // detectGroupElement hands out. A group without any ref still gets its empty list.
        std::vector<std::string> refs;
        for (const auto& [memberName, member] : record) {
            if (isElementRecord(memberName)) {
                if (const auto ref = recordRef(member)) {
                    refs.push_back(*ref);
                }
            }
        }
        m_groupRefs.push_back(std::move(refs));
    }
    // One tree is made for each list, so that the same index is valid in m_groupTrees and
    // m_groupRefs. Each starts with a zero rotation, as its members carry their own.
    for (std::size_t i = 0; i < m_groupRefs.size(); ++i) {
        pt::ptree group;
        legacy::setAttribute(group, "transform", convertTransformToRotate(""));
        m_groupTrees.push_back(std::move(group));
    }
    for (const auto& [name, child] : pageSet) {
        // The collector starts empty for every page, so that what a failed page left does not join the next.
        m_rootPage.clear();
        pt::ptree page;
        // The converters write background attributes into page directly, while elements gather in
        // m_rootPage. On failure neither is taken over, and the loop goes on with the next page.
        if (!parserForElementSvgPage(child, iwb, page)) {
            result = false;
            continue;
        }
        // The elements are appended in the order in which they were collected, behind whatever the
        // converters have already set on the page.
        for (const auto& element : m_rootPage) {
            page.push_back(element);
        }
        m_rootPage.clear();
        // add_child appends even when the name exists already, so each page becomes a further
        // zam:page. put_child would replace the one before.
        root.add_child("zam:page", page);
    }
    return result;
}

// Finds one size for all pages, the largest width and the largest height met, and then brings it
// into the allowed proportions.
bool CCFFConverter::setupPageSize(const ptree& pageSet, const ptree& iwb)
{
    return OXMGuardedStep(OXMLogName(*this, "setupPageSize"), [&] {
        bool found = false;
        // Starting at zero lets updatePageSize work as a running maximum and removes the size of
        // an earlier import.
        setPageWidth("0");
        setPageHeight("0");
        for (const auto& [pageName, page] : pageSet) {
            std::string width;
            std::string height;
            if (getPageSizeFromSvgPage(page, width, height)) {
                // The call stands before the "or" so that it runs for every page; with found in
                // front, the sizes after the first would be skipped.
                found = updatePageSize(width, height) || found;
                continue;
            }
            // A page without its own width and height is measured by its first rectangle or
            // picture that is a background and has both values.
            for (const auto& [name, child] : page) {
                if (name != "svg:rect" && name != "svg:image") {
                    continue;
                }
                if (getPageSize(child, iwb, width, height)) {
                    found = updatePageSize(width, height) || found;
                    break;
                }
            }
        }
        if (!found) {
            return false;
        }
        double pageWidth = OXMReadNumberLenient(getPageWidth());
        double pageHeight = OXMReadNumberLenient(getPageHeight());
        const double displayHeight = OXMReadNumberLenient(OXMToolsGetDisplayHeight());
        if (pageWidth > pageHeight) {
            // At least the height of a 16:9 page of that width.
            const double height = std::round(0.03125 * pageWidth * 9);
            pageHeight = std::max(pageHeight, height);
        } else {
            // Square pages come here too. With a display height of 1000, a page of 800 by 3000 is
            // cut to a height of 2000 and then widened to 1000, half of that. The cut must come
            // first, or the width would follow the uncut height.
            if (2 * displayHeight < pageHeight) {
                pageHeight = std::round(2 * displayHeight);
            }
            pageWidth = std::max(pageWidth, std::round(pageHeight * 0.5));
        }
        setPageWidth(OXMDecimalText(pageWidth));
        setPageHeight(OXMDecimalText(pageHeight));
        return true;
    });
}

// Both outputs are written even when the result is false, so one of them may hold a value; the
// caller must go by the result.
bool CCFFConverter::getPageSizeFromSvgPage(const ptree& page, std::string& width, std::string& height)
{
    return OXMGuardedStep(OXMLogName(*this, "getPageSizeFromSvgPage"), [&] {
        const auto attributes = findAttribute(page);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        width = getAttribute(*attributes, "width");
        height = getAttribute(*attributes, "height");
        return !width.empty() && !height.empty();
    });
}

bool CCFFConverter::getPageSize(const ptree& element, const ptree& iwb, std::string& width, std::string& height)
{
    return OXMGuardedStep(OXMLogName(*this, "getPageSize"), [&] {
        const auto attributes = findAttribute(element);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        // Ordinary shapes must not decide the page size, so their values are not read and the
        // outputs stay as they were.
        if (!isBackgroundElement(iwb, getAttribute(*attributes, "id"))) {
            return false;
        }
        width = getAttribute(*attributes, "width");
        height = getAttribute(*attributes, "height");
        return !width.empty() && !height.empty();
    });
}

bool CCFFConverter::isBackgroundElement(const ptree& iwb, const std::string& id)
{
    return OXMGuardedStep(OXMLogName(*this, "isBackgroundElement"), [&] {
        pt::ptree record;
        return getElementTree(id, iwb, record) && legacy::elementAttribute(record, "background") == "true";
    });
}

// Width and height grow independently: pages of 800 by 600 and 600 by 900 give 800 by 900, a size
// that neither page has.
bool CCFFConverter::updatePageSize(const std::string& width, const std::string& height)
{
    return OXMGuardedStep(OXMLogName(*this, "updatePageSize"), [&] {
        const double newWidth = OXMReadNumberLenient(width);
        const double newHeight = OXMReadNumberLenient(height);
        if (newWidth > OXMReadNumberLenient(getPageWidth())) {
            setPageWidth(OXMDecimalText(newWidth));
        }
        if (newHeight > OXMReadNumberLenient(getPageHeight())) {
            setPageHeight(OXMDecimalText(newHeight));
        }
        return true;
    });
}

// Sends each child of the page to the converter for its tag. The table is made anew for each page
// because its entries refer to this page's tree.
bool CCFFConverter::parserForElementSvgPage(const ptree& page, const ptree& iwb, ptree& nativePage)
{
    using Converter = std::function<bool(const pt::ptree&)>;
    const std::map<std::string, Converter> converters {
        {"svg:rect", [&](const pt::ptree& e) { return convertToRect(e, iwb, nativePage); }},
        {"svg:polyline", [&](const pt::ptree& e) { return convertToPolyLine(e, iwb, nativePage); }},
        {"svg:polygon", [&](const pt::ptree& e) { return convertToPolygon(e, iwb, nativePage); }},
        {"svg:video", [&](const pt::ptree& e) { return convertToVideo(e, iwb, nativePage); }},
        {"svg:a", [&](const pt::ptree& e) { return convertToLink(e, iwb, nativePage); }},
        {"svg:circle", [&](const pt::ptree& e) { return convertToCircleImage(e, iwb, nativePage, true); }},
        {"svg:ellipse", [&](const pt::ptree& e) { return convertToCircleImage(e, iwb, nativePage, false); }},
        {"svg:image", [&](const pt::ptree& e) { return convertToImage(e, iwb, nativePage); }},
        {"svg:line", [&](const pt::ptree& e) { return convertToLine(e, iwb, nativePage); }},
        {"svg:textarea", [&](const pt::ptree& e) { return convertToText(e, iwb, nativePage); }},
    };
    for (const auto& [name, child] : page) {
        const auto found = converters.find(name);
        // A tag that is not in the table is passed over without failing. The first converter that
        // returns false ends the walk, and the elements after it are not tried.
        if (found != converters.end() && !found->second(child)) {
            return false;
        }
    }
    return true;
}

// Looks among the direct children of iwb and copies the first record whose ref equals the id.
// Without a match the output is left untouched, so callers hand in an empty tree.
bool CCFFConverter::getElementTree(const std::string& id, const ptree& iwb, ptree& record)
{
    for (const auto& [name, child] : iwb) {
        if (!isElementRecord(name)) {
            continue;
        }
        const auto ref = recordRef(child);
        if (ref && *ref == id) {
            record = child;
            return true;
        }
    }
    return false;
}

// Page collector and groups

void CCFFConverter::detectGroupElement(const std::string& id, std::int32_t* index)
{
    if (index == nullptr) {
        return;
    }
    *index = -1;
    // The first group that lists the id wins. The lists shrink while elements are placed, so an id
    // already struck off is no longer found there.
    for (std::size_t i = 0; i < m_groupRefs.size(); ++i) {
        const auto& refs = m_groupRefs[i];
        if (std::find(refs.begin(), refs.end(), id) != refs.end()) {
            *index = static_cast<std::int32_t>(i);
            return;
        }
    }
}

// Puts an element on the page collector, or gathers it in its group until the group is complete.
void CCFFConverter::addElementToRootPage(
    std::int32_t index, const std::string& name, const ptree& element, const std::string& id)
{
    // The index must fit both lists; minus one and any index beyond either of them mean the page
    // itself.
    if (index < 0 || static_cast<std::size_t>(index) >= m_groupTrees.size() ||
        static_cast<std::size_t>(index) >= m_groupRefs.size()) {
        m_rootPage.add_child(name, element);
        return;
    }
    pt::ptree& group = m_groupTrees[static_cast<std::size_t>(index)];
    auto& refs = m_groupRefs[static_cast<std::size_t>(index)];
    group.add_child(name, element);
    const auto found = std::find(refs.begin(), refs.end(), id);
    if (found == refs.end()) {
        return;
    }
    // With the refs "a" and "b", placing "a" leaves "b" and the group waits; placing "b" empties
    // the list and the group joins the page at that point, behind the elements collected so far.
    refs.erase(found);
    if (refs.empty()) {
        m_rootPage.add_child("zam:g", group);
    }
}

bool CCFFConverter::convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    return CFFTools::convertRectWithPoints(points, rect);
}

// Copies a package file to the same relative path in the output, so that a reference from the
// document stays valid without being rewritten.
bool CCFFConverter::copyImageToZAM(const std::string& relativePath)
{
    const std::string name = OXMLogName(*this, "copyImageToZAM");
    const auto source = legacy::existingFileBelow(getUnzipDstPath(), relativePath);
    const auto target = confinedJoin(getConvertToZAMDstPath(), relativePath);
    if (!source || !target || legacy::isWebAddress(relativePath)) {
        OXMLogError(name + " refused or missing:" + relativePath);
        return false;
    }
    const fs::path folder = target->parent_path();
    // create_directories returns false when there was nothing to create, so the existing folder is
    // tested first; otherwise the second picture in a folder would fail.
    if (!fs::exists(folder) && !fs::create_directories(folder)) {
        return false;
    }
    return copyFile(*source, *target);
}
