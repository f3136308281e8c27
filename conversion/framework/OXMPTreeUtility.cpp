/*
 * Looks up and sets attributes in property trees, and reads and writes XML files. The attributes
 * of an element live in a child under kOXMAttributeKey, and single lookups go through firstChild,
 * so the first of equal names is found. Reading runs the size and well-formedness checks before
 * the parser. Writing alternates between writeXMLElement and writeXMLContent down the tree, with
 * texts and attribute values passed through OXMEncodeXMLValue. hasXMLTag scans the raw bytes
 * without parsing them.
 */
#include "conversion/framework/OXMPTreeUtility.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/framework/OXMXMLCheck.h"

namespace pt = boost::property_tree;

namespace {

// The first child with the key in the order of the children (the tree's own lookup does not promise which
// of several equal keys it finds).
template <typename Tree>
auto firstChild(Tree& tree, const std::string& key) -> decltype(tree.begin())
{
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (it->first == key) {
            return it;
        }
    }
    return tree.end();
}

// Sets an attribute in place when the element has it, otherwise appends it (and "<xmlattr>" on first need).
void putAttribute(pt::ptree& element, const std::string& name, std::string value)
{
    auto attributes = firstChild(element, kOXMAttributeKey);
    pt::ptree* attributeTree = nullptr;
    if (attributes == element.end()) {
        attributeTree = &element.push_back(pt::ptree::value_type(kOXMAttributeKey, pt::ptree()))->second;
    } else {
        attributeTree = &attributes->second;
    }
    auto existing = firstChild(*attributeTree, name);
    if (existing != attributeTree->end()) {
        // Only the text changes, so the attribute keeps its place in the written order.
        existing->second.data() = std::move(value);
    } else {
        attributeTree->push_back(pt::ptree::value_type(name, pt::ptree()))->second.data() = std::move(value);
    }
}

} // namespace

pt::ptree findElement(const pt::ptree& tree, const std::string& name)
{
    const auto found = firstChild(tree, name);
    // The caller gets a copy, and a missing element looks the same as an empty one.
    return found == tree.end() ? pt::ptree() : found->second;
}

boost::optional<const pt::ptree&> findAttribute(const pt::ptree& element)
{
    const auto found = firstChild(element, kOXMAttributeKey);
    if (found == element.end()) {
        return boost::none;
    }
    // The reference points into element, which must outlive it.
    return boost::optional<const pt::ptree&>(found->second);
}

std::string getAttribute(const pt::ptree& node, const std::string& name)
{
    // Searches the direct children of node, so node has to be the attribute child that
    // findAttribute gives, not the element itself.
    const auto found = firstChild(node, name);
    return found == node.end() ? std::string() : found->second.data();
}

OXMAttrMap getAttrMap(const pt::ptree& element)
{
    OXMAttrMap map;
    if (const auto attributes = findAttribute(element)) {
        for (const auto& [name, value] : *attributes) {
            // Of equal names the last one wins here, unlike in getAttribute, which answers the
            // first.
            map[name] = value.data();
        }
    }
    return map;
}

std::size_t makeAttrTree(pt::ptree& element, const OXMAttrList& list, const OXMAttrMap& values, bool writeEmpty)
{
    for (const auto& [name, defaultValue] : list) {
        const auto found = values.find(name);
        // An entry in values beats the default even when it is empty: default "1" with an entry ""
        // writes nothing unless writeEmpty is set. Names that are not in list are ignored, and new
        // attributes are appended in the order of list.
        const std::string& value = found == values.end() ? defaultValue : found->second;
        if (writeEmpty || !value.empty()) {
            putAttribute(element, name, value);
        }
    }
    // The length of the list, not the number of attributes written.
    return list.size();
}

std::size_t makeAttrTree(pt::ptree& element, const OXMAttrList& list, OXMAttrMap&& values, bool writeEmpty)
{
    for (const auto& [name, defaultValue] : list) {
        const auto found = values.find(name);
        // Values are moved out of the map, so the caller must not rely on the used entries
        // afterwards.
        std::string value = found == values.end() ? defaultValue : std::move(found->second);
        if (writeEmpty || !value.empty()) {
            putAttribute(element, name, std::move(value));
        }
    }
    return list.size();
}

void mergeMap(OXMAttrMap& target, const OXMAttrMap& source)
{
    for (const auto& [key, value] : source) {
        // An empty key is skipped, but an empty value does overwrite the target's.
        if (!key.empty()) {
            target[key] = value;
        }
    }
}

void mergeMap(OXMAttrList& list, const OXMAttrMap& values)
{
    for (auto& [name, value] : list) {
        const auto found = values.find(name);
        // Names that only the map holds are dropped, so the list keeps its length and order.
        if (found != values.end()) {
            value = found->second;
        }
    }
}

namespace {

constexpr std::size_t kTagScanBlock = std::size_t {64} << 10;

// The offsets of the first "<?" and of the first "?>" of the file, each none when it is missing; read in blocks.
std::pair<std::optional<std::uintmax_t>, std::optional<std::uintmax_t>> tagMarks(std::istream& stream)
{
    std::optional<std::uintmax_t> open;
    std::optional<std::uintmax_t> close;
    std::vector<char> block(kTagScanBlock);
    // Kept across blocks, so a mark split between two of them is still found.
    char previous = 0;
    for (std::uintmax_t offset = 0; stream && (!open || !close);) {
        stream.read(block.data(), static_cast<std::streamsize>(block.size()));
        // A short last read puts the stream in a failed state, yet the characters it delivered are
        // still scanned before the loop ends.
        const auto count = static_cast<std::size_t>(stream.gcount());
        for (std::size_t i = 0; i < count; ++i, ++offset) {
            const char c = block[i];
            if (!open && previous == '<' && c == '?') {
                open = offset - 1;
            } else if (!close && previous == '?' && c == '>') {
                close = offset - 1;
            }
            previous = c;
        }
    }
    return {open, close};
}

} // namespace

bool hasXMLTag(const boost::filesystem::path& file)
{
    try {
        boost::filesystem::ifstream stream(file, std::ios::binary);
        if (!stream) {
            throw std::runtime_error(OXMFormat("readfile not found:%1%", file.string()));
        }
        const auto [open, close] = tagMarks(stream);
        if (!open || !close) {
            throw std::runtime_error("<?~?>tag not found");
        }
        // The text after "<?" up to the first "?>", or to the end when that stands before it; a piece between
        // blanks that is exactly "xml" answers true.
        const std::uintmax_t begin = *open + 2;
        // In "<?xml version="1.0"?>" open is 0, begin 2 and close 19, so 17 characters are left.
        // In "<?>" both marks share the question mark: begin 2 lies past close 1, and reading goes
        // on to the end.
        std::uintmax_t left = *close >= begin ? *close - begin : std::numeric_limits<std::uintmax_t>::max();
        // The scan may have run into the end of the file, and seekg does nothing while that
        // failure is set.
        stream.clear();
        stream.seekg(static_cast<std::streamoff>(begin));
        std::vector<char> block(kTagScanBlock);
        std::string piece;
        bool pieceTooLong = false;
        const auto isXML = [&] { return !pieceTooLong && piece == "xml"; };
        while (left > 0 && stream) {
            stream.read(block.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(block.size(), left)));
            const auto count = static_cast<std::size_t>(stream.gcount());
            left -= count;
            for (std::size_t i = 0; i < count; ++i) {
                if (block[i] == ' ') {
                    if (isXML()) {
                        return true;
                    }
                    piece.clear();
                    pieceTooLong = false;
                } else if (piece.size() < 4) {
                    // Four characters are enough to tell "xml" from a longer piece, so a long run
                    // without blanks takes no memory.
                    piece += block[i];
                } else {
                    pieceTooLong = true;
                }
            }
            if (count == 0) {
                break;
            }
        }
        // The last piece has no blank after it, as in "<?xml?>".
        return isXML();
    } catch (const std::exception&) {
        return false;
    }
}

void debugSavePTree(const std::string&, const pt::ptree&)
{
}

void readXMLFile(const boost::filesystem::path& file, pt::ptree& tree)
{
    boost::filesystem::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("cannot open file", file.string(), 0);
    }
    OXMCheckXMLFileSize(file);
    OXMCheckWellFormedXML(stream);
    stream.imbue(std::locale::classic());
    // Parsing uses the same stream as the check above, so it depends on the position the check
    // leaves. The old content of tree is replaced only when the parse succeeds. With no flags
    // given, comments are kept and the texts of an element are joined in its data.
    pt::read_xml(stream, tree);
}

namespace {

void writeEncoded(std::ostream& stream, std::string_view value)
{
    OXMEncodeXMLValue(value,
        [&stream](std::string_view piece) { stream.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
}

// The children of an element after its attributes: comments, texts and elements in order.
void writeXMLContent(std::ostream& stream, const pt::ptree& element)
{
    for (const auto& [key, child] : element) {
        if (key == kOXMAttributeKey) {
            continue;
        }
        if (key == "<xmlcomment>") {
            stream << "<!--" << child.data() << "-->";
        } else if (key == kOXMTextKey) {
            writeEncoded(stream, child.data());
        } else {
            writeXMLElement(stream, key, child);
        }
    }
}

} // namespace

void OXMEncodeXMLValue(std::string_view value, const std::function<void(std::string_view)>& piece)
{
    if (!value.empty() && value.find_first_not_of(' ') == std::string_view::npos) {
        // A value of blanks only starts with a character reference, so that it is not mere literal
        // white space: three blanks become "&#32;" and two blanks.
        piece("&#32;");
        piece(value.substr(1));
        return;
    }
    // The runs between markup characters go over whole.
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < value.size(); ++index) {
        const char* entity = nullptr;
        switch (value[index]) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: continue;
        }
        // "a<b" is handed over as "a", "&lt;" and "b". A run can be empty, as before a leading
        // markup character, so piece has to accept empty views.
        piece(value.substr(runStart, index - runStart));
        piece(entity);
        runStart = index + 1;
    }
    piece(value.substr(runStart));
}

void writeXMLElement(std::ostream& stream, const std::string& name, const pt::ptree& element)
{
    // Stays true when there is neither text nor a child other than the attributes; the element
    // then closes with "/>" and gets no end tag.
    bool attributesOnly = element.data().empty();
    for (const auto& [key, child] : element) {
        if (key != kOXMAttributeKey) {
            attributesOnly = false;
            break;
        }
    }
    stream << '<' << name;
    if (element.data().empty() && element.empty()) {
        stream << "/>";
        return;
    }
    const auto attributes = firstChild(element, kOXMAttributeKey);
    if (attributes != element.end()) {
        for (const auto& [attribute, value] : attributes->second) {
            stream << ' ' << attribute << "=\"";
            writeEncoded(stream, value.data());
            stream << '"';
        }
    }
    if (attributesOnly) {
        stream << "/>";
        return;
    }
    stream << '>';
    writeEncoded(stream, element.data());
    writeXMLContent(stream, element);
    stream << "</" << name << '>';
}

void writeXMLDeclaration(std::ostream& stream)
{
    stream << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
}

void writeXMLFile(const boost::filesystem::path& file, const pt::ptree& tree)
{
    boost::filesystem::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("cannot open file", file.string(), 0);
    }
    stream.imbue(std::locale::classic());
    writeXMLDeclaration(stream);
    writeEncoded(stream, tree.data());
    writeXMLContent(stream, tree);
    // Flushed before the check, because an error in writing the buffered rest would otherwise
    // surface only in the destructor, which does not report it.
    stream.flush();
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("write error", file.string(), 0);
    }
}
