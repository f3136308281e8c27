// libFuzzer target of the split of an XML text into its root's children. Every input is split and parsed whole;
// where it splits, the text outside the children and each child are parsed on their own. Findings: pieces that
// all parse while the whole text does not (a malformed document would be read as whole), pieces whose events
// differ from the whole text's (a wrong split), a count of element ends that differs from the parser's, and
// crashes, leaks and undefined behaviour.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/framework/OXMXMLSplit.h"

namespace {

// The events of a parse as texts: element starts with their attributes, element ends.
class Events : public OXMXMLListener {
public:
    void startElement(std::string_view name, const Attributes& attributes) override
    {
        std::string event = "<" + std::string(name);
        for (const auto& [attributeName, value] : attributes)
            event += " " + std::string(attributeName) + "=" + std::string(value);
        heard.push_back(std::move(event));
    }
    void endElement(std::string_view name) override { heard.push_back("/" + std::string(name)); }
    void comment(std::string_view) override {}

    std::vector<std::string> heard;
};

// The events of a text; none when it is not well-formed.
bool parse(const std::string& text, std::vector<std::string>& heard)
{
    std::istringstream stream(text);
    Events events;
    try {
        OXMParseWellFormedXML(stream, events);
    } catch (const std::runtime_error&) {
        return false;
    }
    heard = std::move(events.heard);
    return true;
}

std::string textOf(const std::string& text, OXMByteRange range)
{
    return text.substr(range.begin, range.end - range.begin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(text);
    const auto split = OXMSplitXML(stream);
    if (!split)
        return 0;
    if (split->size != text.size())
        std::abort();

    std::vector<std::string> whole;
    const bool wholeParses = parse(text, whole);
    std::string outsideText;
    for (const OXMByteRange range : split->outsideChildren())
        outsideText += textOf(text, range);
    std::vector<std::string> outside;
    bool piecesParse = parse(outsideText, outside);
    std::vector<std::string> pieces;
    for (const auto& child : split->children) {
        std::vector<std::string> heard;
        if (!piecesParse || !parse(textOf(text, child.range), heard)) {
            piecesParse = false;
            break;
        }
        pieces.insert(pieces.end(), heard.begin(), heard.end());
    }
    if (piecesParse != wholeParses)
        std::abort();
    if (!wholeParses)
        return 0;
    // The root's start, the children's events in order, the root's end: the whole text's events.
    if (outside.size() != 2)
        std::abort();
    pieces.insert(pieces.begin(), outside.front());
    pieces.push_back(outside.back());
    std::size_t ends = 0;
    for (const auto& event : whole)
        ends += event.front() == '/' ? 1 : 0;
    if (pieces != whole || ends != split->elementEnds)
        std::abort();
    return 0;
}
