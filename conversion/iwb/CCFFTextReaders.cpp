/*
 * Turns the text content of an IWB text area into a native "zam:text" element. Parsing builds a
 * tree in which each leaf span holds its attributes under run keys and its text under "CDATA", and
 * a parent span holds only the attributes its children may inherit. Converting flattens that tree
 * into a list of runs, filling gaps from the enclosing spans first and from the area's own
 * attributes last. Colours are resolved once the runs are complete, and the list is then encoded
 * as the element's "text". Font sizes are converted in place and the text is moved out of the
 * spans, so the tree serves one conversion.
 */
#include "conversion/iwb/CCFFTextReaders.h"

#include <stdexcept>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFReaderServices.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace pt = boost::property_tree;

namespace {

bool isSpanName(const std::string& name)
{
    return name == "svg:tspan" || name == "svg:tbreak";
}

bool hasSpanChild(const pt::ptree& element)
{
    for (const auto& child : element) {
        if (isSpanName(child.first)) {
            return true;
        }
    }
    return false;
}

// Wraps loose text as a span without formats, so it keeps its place among real spans and inherits
// everything from its parent.
std::shared_ptr<CCFFTspanReader> textPiece(CXMLPage* page, const std::string& text)
{
    auto piece = std::make_shared<CCFFTspanReader>();
    piece->m_parentPage = page;
    piece->m_attrs["CDATA"] = text;
    return piece;
}

// emplace leaves a key that is already there, so the inner value wins: a run with fill "red" under
// a parent with fill "blue" and fontSize "12" keeps "red" and gains "12".
void addMissing(CFFTextRun& run, const OXMAttrMap& defaults)
{
    for (const auto& [key, value] : defaults) {
        run.emplace(key, value);
    }
}

// The run's format keys without its text.
CFFTextRun formatsOf(const CFFTextRun& run)
{
    CFFTextRun formats;
    for (const auto& [key, value] : run) {
        if (key != "CDATA") {
            formats.emplace_hint(formats.end(), key, value);
        }
    }
    return formats;
}

} // namespace

std::string CFFTextRunKey(const std::string& attribute)
{
    static const OXMAttrMap keys {{"font-family", "fontFamily"}, {"fill", "fill"}, {"text-align", "textAlign"},
        {"font-style", "fontStyle"}, {"font-weight", "fontWeight"}, {"font-stretch", "fontStretch"},
        {"font-size", "fontSize"}, {"text-decoration", "textDecoration"}};
    const auto found = keys.find(attribute);
    // Names outside the table pass through unchanged, such as "color", which CFFResolveRunColors
    // looks up later.
    return found == keys.end() ? attribute : found->second;
}

void CFFResolveRunColors(CFFTextRunList& runs)
{
    for (CFFTextRun& run : runs) {
        const auto fill = run.find("fill");
        // A run without "fill" is left as it is; the run's "color" is only handed over along with
        // an existing fill.
        if (fill != run.end()) {
            fill->second = CFFTools::convertRGBColor(CFFCheckedColor(fill->second, OXMAttrValue(run, "color")));
        }
    }
}

// Appends text pieces and spans to children in document order. The first span that fails ends the
// reading, and what was gathered stays in children. The result is then true only if a span had
// been read before: with text, a good span and a bad span it is true, with text and a bad span it
// is false.
bool CFFReadTextChildren(CXMLPage* page, const pt::ptree& element,
    std::vector<std::shared_ptr<CCFFTspanReader>>& children, const std::string& logName)
{
    CCFFReaderFactory* factory = CCFFReaderFactory::sharedInstance();
    // Whitespace that only lays out the markup must not become a run of its own.
    if (!element.data().empty() && !CFFTools::isLayoutWhitespace(element.data())) {
        children.push_back(textPiece(page, element.data()));
    }
    bool readSpan = false;
    for (const auto& child : element) {
        // The property tree's XML parser gives text this key when it is told to keep text apart
        // from the element's data, which preserves its position between spans.
        if (child.first == "<xmltext>") {
            const std::string& text = child.second.data();
            if (!text.empty() && !CFFTools::isLayoutWhitespace(text)) {
                children.push_back(textPiece(page, text));
            }
            continue;
        }
        if (!isSpanName(child.first)) {
            continue;
        }
        try {
            if (factory == nullptr) {
                throw std::runtime_error("tspan create error");
            }
            std::shared_ptr<CCFFTspanReader> span;
            if (!factory->createTspan(page, child, span)) {
                throw std::runtime_error("tspan parse error");
            }
            if (span) {
                children.push_back(std::move(span));
                readSpan = true;
            }
        } catch (const std::exception& error) {
            OXMLogException(logName, error);
            return readSpan;
        }
    }
    return true;
}

// Span

CCFFTspanReader::~CCFFTspanReader()
{
    // Virtual dispatch in a destructor stops at this class, and the qualified name makes that
    // plain.
    CCFFTspanReader::Release();
}

void CCFFTspanReader::Release()
{
    m_attrs.clear();
    m_tspans.clear();
    CXMLPageItem::Release();
}

bool CCFFTspanReader::parse(CXMLPage* page, const Element& element)
{
    m_attrs.clear();
    m_tspans.clear();
    if (element.first == "svg:tbreak") {
        // buildTextDataList recognises a line break by exactly this text.
        m_attrs["CDATA"] = "\n";
        return true;
    }
    if (element.first != "svg:tspan") {
        return true;
    }
    // A span without attributes inherits everything from its enclosing elements.
    if (const auto attributes = findAttribute(element.second)) {
        for (const auto& [name, value] : *attributes) {
            m_attrs[CFFTextRunKey(name)] = value.data();
        }
    }
    // Without nested spans the text belongs to this span itself. With them, each piece of text
    // becomes a child, so that text and spans stay in order. An empty span gets no "CDATA", and
    // its run is dropped later.
    if (!hasSpanChild(element.second)) {
        std::string text = CFFTools::ownText(element.second);
        if (!text.empty()) {
            m_attrs["CDATA"] = std::move(text);
        }
        return true;
    }
    return CFFReadTextChildren(page, element.second, m_tspans, OXMLogName(*this, "parse"));
}

// Overwrites "fontSize" with the converted value, so a second call would convert it again.
bool CCFFTspanReader::convertToNative()
{
    const auto size = m_attrs.find("fontSize");
    if (size != m_attrs.end()) {
        size->second = convertFontSizeToZAM(size->second);
    }
    for (const auto& child : m_tspans) {
        child->convertToNative();
    }
    return true;
}

void CCFFTspanReader::addTspan(std::shared_ptr<CCFFTspanReader> span)
{
    m_tspans.push_back(std::move(span));
}

// Copies the runs and leaves the span unchanged, unlike takeTextDataList.
CFFTextRunList CCFFTspanReader::getTextDataList() const
{
    if (m_tspans.empty()) {
        return {m_attrs};
    }
    CFFTextRunList runs;
    for (const auto& child : m_tspans) {
        for (CFFTextRun run : child->getTextDataList()) {
            // Recursion returns from the innermost span outwards, so the nearest ancestor that has
            // a key supplies it.
            addMissing(run, m_attrs);
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

// Builds the same runs as getTextDataList but moves the text out. The formats stay behind, because
// a parent still needs them for its children's runs.
CFFTextRunList CCFFTspanReader::takeTextDataList()
{
    if (m_tspans.empty()) {
        CFFTextRun run = formatsOf(m_attrs);
        const auto text = m_attrs.find("CDATA");
        if (text != m_attrs.end()) {
            run.emplace("CDATA", std::move(text->second));
            m_attrs.erase(text);
        }
        return {std::move(run)};
    }
    CFFTextRunList runs;
    for (const auto& child : m_tspans) {
        // The returned list lives until the loop ends, so its runs can be moved from.
        for (CFFTextRun& run : child->takeTextDataList()) {
            addMissing(run, m_attrs);
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

// Text area

CCFFTextAreaReader::~CCFFTextAreaReader()
{
    CCFFTextAreaReader::Release();
}

void CCFFTextAreaReader::Release()
{
    m_tspans.clear();
    CCFFShapeReader::Release();
}

bool CCFFTextAreaReader::parse(CXMLPage* page, const Element& element)
{
    if (!CCFFShapeReader::parse(page, element)) {
        OXMLogError(OXMLogName(*this, "parse") + " e:parse error");
        return false;
    }
    // The result is not passed on: the area still counts as parsed, with the children read before
    // a failing span.
    CFFReadTextChildren(page, element.second, m_tspans, OXMLogName(*this, "parse"));
    return true;
}

void CCFFTextAreaReader::addTspan(std::shared_ptr<CCFFTspanReader> span)
{
    m_tspans.push_back(std::move(span));
}

CFFTextRunList CCFFTextAreaReader::buildTextDataList()
{
    // The font size is converted here because the spans convert theirs before the merge, so both
    // sources are in the same unit.
    const OXMAttrMap defaults {{"fill", attr("fill", "none")}, {"color", attr("color")},
        {"fontFamily", attr("font-family")}, {"fontSize", convertFontSizeToZAM(attr("font-size"))},
        {"fontStretch", attr("font-stretch")}, {"fontStyle", attr("font-style")}, {"fontWeight", attr("font-weight")},
        {"textAlign", attr("text-align")}};
    CFFTextRunList result;
    OXMAttrMap previous;
    for (const auto& span : m_tspans) {
        if (!span->convertToNative()) {
            throw std::runtime_error("tspan convert error");
        }
        CFFTextRunList runs = span->takeTextDataList();
        if (runs.size() == 1) {
            CFFTextRun& run = runs.front();
            const auto text = run.find("CDATA");
            if (text != run.end() && text->second == "\n") {
                // A line break takes the format of the text before it.
                addMissing(run, previous);
            } else {
                // Saved before the defaults are added, so a following break receives only the
                // formats that came from the span.
                previous = formatsOf(run);
                addMissing(run, defaults);
            }
        } else {
            for (CFFTextRun& run : runs) {
                addMissing(run, defaults);
            }
        }
        for (CFFTextRun& run : runs) {
            // Runs without text served only to carry formats and are left out.
            if (run.count("CDATA") != 0) {
                result.push_back(std::move(run));
            }
        }
    }
    return result;
}

bool CCFFTextAreaReader::convertToNative()
{
    try {
        const std::string fill = colorAttr("fill");
        // Both sides grow by 5, so a width of "100" is placed as 105.
        const std::string width = OXMDecimalText(OXMReadNumberStrict(attr("width")) + 5.0);
        const std::string height = OXMDecimalText(OXMReadNumberStrict(attr("height")) + 5.0);
        CFFTextRunList runs = buildTextDataList();
        // Must follow the merge, since a run's fill and color may come from an enclosing span or
        // from the area.
        CFFResolveRunColors(runs);
        const std::string transform = attr("transform");
        setPlacement(transform, attr("x"), attr("y"), width, height, attr("infinity"));
        // The runs are given away here, so nothing after this may use them.
        m_attrMap["text"] = CFFReaderCreateBase64TextData(std::move(runs));
        m_attrMap["bg-color"] = CFFTools::convertFillColor(fill, "1.00");
        m_elementName = "zam:text";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}
