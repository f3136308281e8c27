/*
 * Reads the "iwb" tree of a package into element records, group records and a page list, and
 * settles the page size for the native document. parse() checks the root, hands over the root's
 * children and then reads the pages. Width and height start at "0", are raised by
 * updatePageSize(), fall back to other sources in endParse() and are fitted by setupPageSize()
 * when conversion starts. Records are looked up by id through index maps that catch up with the
 * record lists at lookup time.
 */
#include "conversion/iwb/CCFFDocumentReader.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <boost/property_tree/exceptions.hpp>

#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CCFFReaderServices.h"
#include "conversion/native/CNativeNumberCheck.h"

namespace pt = boost::property_tree;

namespace {

// The page size of a document that gives none: the display's when it is known, else 1280 by 800.
std::pair<std::string, std::string> defaultPageSize()
{
    const std::string width = CFFReaderDisplayWidth();
    const std::string height = CFFReaderDisplayHeight();
    // Both display values must be usable, or neither is taken, so a display width is not paired
    // with the fixed height 800.
    if (CCFFDocumentReader::isUsablePageSize(width) && CCFFDocumentReader::isUsablePageSize(height)) {
        return {width, height};
    }
    return {"1280", "800"};
}

// The first child of that name, as the property-tree library's lookup would raise for a missing one.
const pt::ptree& requireChild(const pt::ptree& tree, const std::string& name)
{
    for (const auto& [key, child] : tree) {
        if (key == name) {
            return child;
        }
    }
    CCFFDocumentReader::throwMissingNode(name);
}

} // namespace

CCFFDocumentReader::~CCFFDocumentReader()
{
    m_elements.clear();
    m_groups.clear();
}

bool CCFFDocumentReader::parse(const pt::ptree& tree)
{
    return OXMRaiseLogged(*this, "parse", [&] {
        beginParse();
        const pt::ptree& iwb = requireChild(tree, "iwb");
        parseIwb(iwb);
        const pt::ptree& svg = requireChild(iwb, "svg:svg");
        parseSvgSvg(svg);
        // The direct children go to the factory whatever their name, and one refusal ends the
        // parse with that child's name in the message.
        for (const auto& child : iwb) {
            if (!CCFFReaderFactory::current().parseIwb(this, child)) {
                throw std::runtime_error(OXMFormat("%1% parse error", child.first));
            }
        }
        // Pages come last on purpose: records that stand after "svg:svg" in the file have been
        // handed over by then and can be found while a page is read.
        parseSvgPageset(requireChild(svg, "svg:pageset"));
        return endParse();
    });
}

void CCFFDocumentReader::beginParse()
{
    // The text "0" marks a dimension as not yet given; fallBackDimension() compares with exactly
    // this text.
    m_width = "0";
    m_height = "0";
}

bool CCFFDocumentReader::endParse()
{
    if (m_pageList.empty()) {
        throw std::runtime_error("no page error");
    }
    const auto [defaultWidth, defaultHeight] = defaultPageSize();
    // Both dimensions are settled before either result is tested, so one missing value does not
    // stop the parse. With width "1024", no usable height and no known display size, the page
    // becomes 1024 by 800 and a note is made; only when both are missing is an error raised.
    const bool widthGiven = fallBackDimension(m_width, m_rootWidth, m_viewBoxWidth, defaultWidth);
    const bool heightGiven = fallBackDimension(m_height, m_rootHeight, m_viewBoxHeight, defaultHeight);
    if (!widthGiven && !heightGiven) {
        throw std::runtime_error("no usable page size");
    }
    if (!widthGiven || !heightGiven) {
        CFFReaderNoteReplacement("svg:svg",
            OXMFormat("IWB import: the document gives no usable page %1%; the default page size stands in",
                widthGiven ? "height" : "width"),
            true);
    }
    return true;
}

void CCFFDocumentReader::throwMissingNode(const std::string& name)
{
    // The separator '\0' keeps the name a single path element; the default separator would split a
    // name that contains a dot.
    throw pt::ptree_bad_path("No such node", pt::ptree::path_type(name, '\0'));
}

bool CCFFDocumentReader::parseIwb(const pt::ptree& iwb)
{
    return OXMRaiseLogged(*this, "parseIwb", [&] {
        const OXMAttrMap attributes = getAttrMap(iwb);
        // Only the presence of the two attributes is tested, not their values. Failure is raised,
        // so a return from this method means success.
        if (attributes.count("version") == 0 || attributes.count("xmlns:svg") == 0) {
            throw std::runtime_error("invalid iwb error");
        }
        return true;
    });
}

bool CCFFDocumentReader::parseSvgSvg(const pt::ptree& svg)
{
    return OXMRaiseLogged(*this, "parseSvgSvg", [&] {
        const OXMAttrMap attributes = getAttrMap(svg);
        const auto viewBox = attributes.find("viewbox");
        if (viewBox == attributes.end()) {
            throw std::runtime_error("invalid svg:svg error");
        }
        // The box must be four fields split at blanks: "0 0 1280 800" gives width "1280" and
        // height "800", while "0,0,1280,800" is one field and raises. The sizes are only stored
        // here; endParse() uses them if the pages gave none.
        const auto fields = splitWithSeparator(viewBox->second, " ");
        if (fields.size() != 4) {
            throw std::runtime_error("invalid viewbox error");
        }
        m_viewBoxWidth = fields[2];
        m_viewBoxHeight = fields[3];
        m_rootWidth = OXMAttrValue(attributes, "width");
        m_rootHeight = OXMAttrValue(attributes, "height");
        return true;
    });
}

bool CCFFDocumentReader::parseSvgPageset(const pt::ptree& pageset)
{
    return OXMRaiseLogged(*this, "parseSvgPageset", [&] {
        for (const auto& [name, child] : pageset) {
            // Text between the pages is no page.
            if (name == "<xmltext>") {
                continue;
            }
            if (!CCFFReaderFactory::current().parsePage(this, child)) {
                throw std::runtime_error("parsePage error");
            }
        }
        return true;
    });
}

bool CCFFDocumentReader::convertToNative()
{
    m_attrMap.clear();
    setupPageSize();
    return convertPagesToNativeDocument();
}

bool CCFFDocumentReader::convertToNative(const PagesConversion& convertPages)
{
    m_attrMap.clear();
    setupPageSize();
    // The root gets its attributes, with the fitted page size, before the first page is converted,
    // because the callback may write pages while it is still converting others. Errors of the
    // callback must be raised, as it has no result to test.
    setNativeRootAttributes();
    convertPages(m_pageList);
    return true;
}

void CCFFDocumentReader::Release()
{
}

void CCFFDocumentReader::updatePageSize(const std::string& width, const std::string& height)
{
    const double w = OXMReadNumberLenient(width);
    const double h = OXMReadNumberLenient(height);
    // Each dimension grows on its own, so the result may match no single page: 1024 by 768
    // followed by 800 by 1200 gives 1024 by 1200. An unusable value leaves its dimension alone.
    if (isUsablePageSize(width) && w > OXMReadNumberLenient(m_width)) {
        m_width = OXMDecimalText(w);
    }
    if (isUsablePageSize(height) && h > OXMReadNumberLenient(m_height)) {
        m_height = OXMDecimalText(h);
    }
}

bool CCFFDocumentReader::isUsablePageSize(const std::string& size)
{
    return CNativeIsPageSize(size);
}

void CCFFDocumentReader::notePageSizeReplaced(const std::string& width, const std::string& height)
{
    // The page being read is not in the list yet.
    CFFReaderNoteReplacement("svg:page",
        OXMFormat("IWB import: page %1% has no usable size (width \"%2%\", height \"%3%\"); it takes the "
                  "document's",
            m_pageList.size() + 1, width, height),
        true);
}

bool CCFFDocumentReader::fallBackDimension(
    std::string& size, const std::string& root, const std::string& viewBox, const std::string& fallback) const
{
    if (size != "0") {
        return true;
    }
    // The root's own width or height is preferred to the one in the view box. A false result tells
    // endParse() that the fallback was used and the document gave nothing usable.
    for (const std::string* candidate : {&root, &viewBox}) {
        if (isUsablePageSize(*candidate)) {
            size = *candidate;
            return true;
        }
    }
    size = fallback;
    return false;
}

void CCFFDocumentReader::setupPageSize()
{
    double width = OXMReadNumberLenient(m_width);
    double height = OXMReadNumberLenient(m_height);
    const double display = OXMReadNumberLenient(CFFReaderDisplayHeight());
    if (width > height) {
        // The factor is 9/32, so a landscape page is at least that high in relation to its width:
        // 1280 by 200 becomes 1280 by 360.
        const double landscape = std::round(width * 0.03125 * 9.0);
        if (landscape > height) {
            // Rounding to a whole number happens before the comparison, and the height is only
            // raised here, not lowered.
            height = landscape;
        }
    } else if (std::round(height * 0.5) > width) {
        // Without a known display height the page keeps its height.
        if (display > 0.0 && 2.0 * display < height) {
            height = std::round(2.0 * display);
        }
        // Half is computed again because the height may just have been reduced. With a display
        // height of 400, a page of 300 by 1000 is cut to height 800 and widened to 400, while one
        // of 450 by 1000 is cut to 800 and keeps its width.
        const double half = std::round(height * 0.5);
        if (half > width) {
            width = half;
        }
    }
    m_width = OXMDecimalText(width);
    m_height = OXMDecimalText(height);
}

void CCFFDocumentReader::addElement(std::shared_ptr<CCFFElementReader> element)
{
    m_elements.push_back(std::move(element));
}

void CCFFDocumentReader::addGroup(std::shared_ptr<CCFFGroupReader> group)
{
    m_groups.push_back(std::move(group));
}

std::shared_ptr<CCFFElementReader> CCFFDocumentReader::elementRecordFor(std::string_view id)
{
    // Indexing at lookup time lets records be added between lookups; an id without a record gives
    // null, which callers must expect.
    indexNewRecords();
    const auto found = m_elementByRef.find(id);
    return found == m_elementByRef.end() ? nullptr : found->second;
}

std::shared_ptr<CCFFGroupReader> CCFFDocumentReader::groupRecordFor(std::string_view id)
{
    indexNewRecords();
    const auto found = m_groupByMember.find(id);
    return found == m_groupByMember.end() ? nullptr : found->second;
}

void CCFFDocumentReader::indexNewRecords()
{
    // The counts alone show whether there is anything new, so the lists are expected to be
    // appended to, not to have records exchanged in place.
    if (m_indexedElements == m_elements.size() && m_indexedGroups == m_groups.size()) {
        return;
    }
    // A shorter list means that records were removed, so the map is rebuilt from the start instead
    // of keeping entries for them.
    if (m_elements.size() < m_indexedElements) {
        m_elementByRef.clear();
        m_indexedElements = 0;
    }
    m_elementByRef.reserve(m_elements.size());
    // Continues where the last call stopped: with 3 records indexed and 5 in the list, just the
    // last two are added.
    for (; m_indexedElements < m_elements.size(); ++m_indexedElements) {
        const auto& record = m_elements[m_indexedElements];
        // The first record with a given "ref" wins, as try_emplace leaves an existing entry alone.
        // The attribute is read at this moment, so it must be set before the first lookup that
        // follows.
        m_elementByRef.try_emplace(record->m_parsedAttrs.get("ref"), record);
    }
    if (m_groups.size() < m_indexedGroups) {
        m_groupByMember.clear();
        m_indexedGroups = 0;
    }
    for (; m_indexedGroups < m_groups.size(); ++m_indexedGroups) {
        const auto& group = m_groups[m_indexedGroups];
        for (const std::string& member : group->m_refs) {
            // An id listed by several groups leads to the first of them. Members added to a group
            // after it was indexed are not picked up, so a group must be complete before a lookup.
            m_groupByMember.try_emplace(member, group);
        }
    }
}
