/*
 * Takes a "path" element apart into text: its style declarations, the number tokens of "d" and its
 * "transform". Parsing only stores these strings; the derived readers turn them into native
 * attributes and a rectangle on convertToNative, and their updateTransform then works on what that
 * wrote. mergeStyleMap fills in values of a marker path, so it has to run after parse, which would
 * overwrite them, and before convertToNative, which reads them.
 */
#include "conversion/dzv/CDZVPathReader.h"

#include <algorithm>
#include <string_view>

#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

// An element without attributes and one that lacks this name both answer none; an attribute that
// is present but empty answers an empty string.
boost::optional<std::string> attributeOf(const CXMLShape::Element& item, const std::string& name)
{
    const auto attributes = findAttribute(item.second);
    if (!attributes) {
        return boost::none;
    }
    const auto found = attributes->find(name);
    if (found == attributes->not_found()) {
        return boost::none;
    }
    return found->second.data();
}

// A number token of "d": what remains after taking out the first ".", then the first "-", then the
// first "e" holds nothing but ASCII digits.
bool isNumberToken(std::string token)
{
    // Only one of each mark is taken out, wherever it stands: "1.5e-3" becomes "153" and passes,
    // while "M10" keeps its letter and fails.
    for (const char mark : {'.', '-', 'e'}) {
        if (const auto at = token.find(mark); at != std::string::npos) {
            token.erase(at, 1);
        }
    }
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

CDZVPathReader::~CDZVPathReader()
{
    CDZVPathReader::Release();
}

void CDZVPathReader::Release()
{
    m_styleMap.clear();
    m_pointList.clear();
    m_transform.clear();
    m_rect.clear();
    CXMLShape::Release();
}

bool CDZVPathReader::parse(CXMLPage*, const Element& item)
{
    m_styleMap = parseStyleMap(item);
    m_pointList = parsePointList(item);
    m_transform = parseTransform(item);
    return true;
}

bool CDZVPathReader::convertToNative()
{
    return true;
}

bool CDZVPathReader::updateTransform(const std::string&, StringMap&)
{
    return true;
}

// A derived kind that does not override this is copied as a plain CDZVPathReader, whose
// convertToNative writes nothing.
std::shared_ptr<CDZVPathReader> CDZVPathReader::clone() const
{
    return cloneAs<CDZVPathReader>();
}

CDZVPathReader::StringMap CDZVPathReader::parseStyleMap(const Element& item)
{
    StringMap styles;
    auto text = attributeOf(item, "style");
    if (!text) {
        return styles;
    }
    // Blanks go from inside the values too, so "rgb(30%, 0%, 30%)" becomes "rgb(30%,0%,30%)", the
    // spelling the reader factory compares with.
    text->erase(std::remove(text->begin(), text->end(), ' '), text->end());
    for (const auto& piece : splitWithSeparator(*text, ";")) {
        if (piece.empty()) {
            continue;
        }
        const auto parts = splitWithSeparator(piece, ":");
        if (parts.size() == 2) {
            styles.emplace(parts[0], parts[1]);
        }
    }
    return styles;
}

CDZVPathReader::StringList CDZVPathReader::parsePointList(const Element& item)
{
    StringList points;
    for (const auto& token : splitWithSeparator(attributeOf(item, "d").value_or(std::string()), " ")) {
        if (token.empty() || token == "M" || token == "L" || token == "C") {
            continue;
        }
        // What follows the first closed outline is ignored: "M 0 0 L 9 0 L 9 5 Z M 0 0" keeps 0 0
        // 9 0 9 5, and the last move adds no point.
        if (token == "Z") {
            break;
        }
        if (isNumberToken(token)) {
            points.push_back(token);
        }
    }
    return points;
}

std::string CDZVPathReader::parseTransform(const Element& item)
{
    return attributeOf(item, "transform").value_or(std::string());
}

CDZVPathReader::StringMap CDZVPathReader::parseDMap(const Element& item)
{
    const auto text = attributeOf(item, "d");
    if (!text) {
        return {};
    }
    const auto countOf = [](std::string_view part, char command) {
        return std::to_string(std::count(part.begin(), part.end(), command));
    };
    std::string_view commands(*text);
    // Every "Z" has to be counted before the cut, since the text that is left holds none. "M 0 0 L
    // 9 0 L 9 5 Z M 0 0" gives NumM 1, NumL 2, NumC 0, NumZ 1 and NumP 3.
    const std::string numZ = countOf(commands, 'Z');
    commands = commands.substr(0, commands.find('Z'));
    const auto numM = std::count(commands.begin(), commands.end(), 'M');
    const auto numL = std::count(commands.begin(), commands.end(), 'L');
    return {{"NumM", std::to_string(numM)}, {"NumL", std::to_string(numL)}, {"NumC", countOf(commands, 'C')},
        {"NumZ", numZ}, {"NumP", std::to_string(numM + numL)}};
}

void CDZVPathReader::mergeStyleMap(const StringMap& attributes)
{
    StringMap merged = m_styleMap;
    // The marker's "fill-rule" is not taken over, so the path's own rule decides below whether an
    // inherited fill stays.
    for (const char* key : {"fill", "fill-opacity", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap"}) {
        if (merged.count(key) == 0) {
            if (const auto found = attributes.find(key); found != attributes.end()) {
                merged.emplace(key, found->second);
            }
        }
    }
    const auto valueOf = [&merged](const char* key) { return OXMAttrValue(merged, key); };
    const std::string fill = valueOf("fill");
    const std::string fillRule = valueOf("fill-rule");
    const std::string fillOpacity = valueOf("fill-opacity");
    // Without a "nonzero" rule of its own the path ends unfilled, even when the marker gave a
    // colour.
    if (fillRule == "nonzero" && fill != "none") {
        merged["fill"] = fill;
        merged["fill-opacity"] = fillOpacity;
    } else {
        merged["fill"] = "none";
    }
    m_styleMap = std::move(merged);
}

CDZVPathReader::StringMap CDZVPathReader::getRect() const
{
    return m_rect;
}

// Native attributes and the element name are copied as well, so a clone of a converted path can be
// moved on its own. A new field of parsed or converted state has to be added here.
void CDZVPathReader::copyPathState(const CDZVPathReader& other)
{
    m_parentPage = other.m_parentPage;
    m_attrMap = other.m_attrMap;
    m_elementName = other.m_elementName;
    m_ptree = other.m_ptree;
    m_styleMap = other.m_styleMap;
    m_pointList = other.m_pointList;
    m_transform = other.m_transform;
    m_rect = other.m_rect;
}

std::string CDZVPathReader::style(const std::string& name) const
{
    return OXMAttrValue(m_styleMap, name);
}

CDZVPageReader* CDZVPathReader::pageReader() const
{
    return dynamic_cast<CDZVPageReader*>(m_parentPage);
}

CXMLDocument* CDZVPathReader::ownerDocument() const
{
    return m_parentPage == nullptr ? nullptr : m_parentPage->m_parentDocument;
}

double CDZVPathReader::strokeScale() const
{
    const auto* document = ownerDocument();
    return document == nullptr ? 1.0 : document->m_strokeScale;
}

CDZVPathAttributeReader::~CDZVPathAttributeReader() = default;

CDZVPathReader::StringMap CDZVPathAttributeReader::getPathAttribute() const
{
    return m_styleMap;
}
