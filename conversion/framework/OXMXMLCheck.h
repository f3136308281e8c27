#pragma once

// Checks every XML file of a package before the property-tree reader sees it. That reader does not check
// closing tags, a single root element, the encoding or the characters, so a broken file would otherwise
// be read as if whole. The check streams the text once through expat (no tree is built), with no network
// access, no external entities and no entities beyond the five predefined ones. Its time grows with the
// length of the text alone, also for a text of one huge token (a comment, a long attribute value).

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

// The largest XML file of a package that is read: far above any real document (a heavy whiteboard's
// "content.xml" is a few megabytes), far below the memory its tree would take.
inline constexpr std::uintmax_t kOXMMaximumXMLFileSize = std::uintmax_t {256} << 20;

// The block in which a text is handed to the parser; a longer token waiting unparsed makes the next block larger.
inline constexpr std::size_t kOXMXMLBlockSize = std::size_t {64} << 10;

inline constexpr std::size_t kOXMUnlimitedXMLDepth = std::numeric_limits<std::size_t>::max();

// Raises std::runtime_error("xml not well-formed:<reason>") unless the text from the stream's position to
// its end is well-formed XML 1.0 in UTF-8 (a byte-order mark allowed): matching tags, one root element,
// valid UTF-8 and characters, no entity declaration and no reference to an entity other than the five
// predefined ones; "xml nesting too deep" when elements nest deeper than maximumDepth; "xml file too
// large" after kOXMMaximumXMLFileSize bytes. The stream is put back where it began.
void OXMCheckWellFormedXML(std::istream& stream, std::size_t maximumDepth = kOXMUnlimitedXMLDepth);

// Hears the elements, comments and (when it asks for it) the text of a text while OXMParseWellFormedXML checks
// it. Attribute values and texts are those the property-tree reader gives: entities and character references
// decoded, white space and line breaks kept as written (the XML parser would turn tabs and line breaks into
// blanks in values, and line breaks into line feeds). An error raised by a handler stops the parse and is raised
// again by OXMParseWellFormedXML.
class OXMXMLListener {
public:
    using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;
    virtual ~OXMXMLListener() = default;
    // The element's name and its attributes in document order; the views last until the handler returns.
    virtual void startElement(std::string_view name, const Attributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    // The comment's text (line breaks as line feeds); the view lasts until the handler returns.
    virtual void comment(std::string_view text) = 0;
    // False when the listener has no use for attributes at the time: its element starts then come with none.
    virtual bool hearsAttributes() const { return true; }
    // True when the listener hears the text inside elements, in pieces as the property-tree reader makes its
    // text nodes: every run of character data between two pieces of markup (white space too), and every CDATA
    // section on its own.
    virtual bool hearsText() const { return false; }
    // False while the listener has no use for the text it would hear: the text up to the next piece of markup
    // is then neither collected nor handed over, so that a long text that is dropped takes no memory.
    virtual bool keepsTextHere() const { return true; }
    virtual void text(std::string_view piece) { static_cast<void>(piece); }
    // The piece handed over to be kept: a listener may take the text out of `piece` instead of copying it.
    virtual void takeText(std::string& piece) { text(piece); }
};

// OXMCheckWellFormedXML that hands the text's elements and comments to the listener as it goes: one pass
// over the text, no tree. What the listener heard before an error was raised is not taken back.
void OXMParseWellFormedXML(
    std::istream& stream, OXMXMLListener& listener, std::size_t maximumDepth = kOXMUnlimitedXMLDepth);

// Raises std::runtime_error("xml file too large:<path>") when the file holds kOXMMaximumXMLFileSize bytes
// or more, before anything of it is read.
void OXMCheckXMLFileSize(const boost::filesystem::path& file);

// The size check and the well-formedness check of a file; "readfile not found:<path>" when it cannot be
// opened.
void OXMCheckXMLFile(const boost::filesystem::path& file, std::size_t maximumDepth = kOXMUnlimitedXMLDepth);
