#include "conversion/framework/OXMXMLSplit.h"

#include "conversion/framework/OXMStringUtility.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <string_view>

namespace {

// The first block is small (most texts are); a text that goes on is read in large blocks.
constexpr std::size_t kFirstScanBlockSize = std::size_t {64} << 10;
constexpr std::size_t kScanBlockSize = std::size_t {1} << 20;

// What a scan step answers: go on, or the text cannot be split.
struct CannotSplit {};

// Bytes that end a name in a tag.
bool endsName(char c)
{
    return OXMIsXMLSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '?' || c == '"' || c == '\'';
}

// The text in blocks: a window over the stream that keeps the bytes not yet consumed when it moves on.
class BlockReader {
public:
    explicit BlockReader(std::istream& stream) : m_stream(stream), m_buffer(kFirstScanBlockSize) {}

    // The offset of the next byte from the start of the text.
    std::uintmax_t offset() const { return m_bufferOffset + m_position; }

    // Makes at least `count` bytes available; false when the text ends before.
    bool ensure(std::size_t count)
    {
        while (m_end - m_position < count) {
            if (m_atEnd)
                return false;
            refill();
        }
        return true;
    }

    bool atEnd() { return !ensure(1); }
    char peek(std::size_t ahead = 0) const { return m_buffer[m_position + ahead]; }
    void advance(std::size_t count) { m_position += count; }
    char get()
    {
        if (!ensure(1))
            throw CannotSplit {};
        return m_buffer[m_position++];
    }
    bool startsWith(std::string_view text)
    {
        return ensure(text.size()) && std::memcmp(current(), text.data(), text.size()) == 0;
    }

    // Moves to the next `c` (not past it); false when the text ends first.
    bool skipTo(char c)
    {
        for (;;) {
            if (m_position < m_end) {
                const void* found = std::memchr(current(), c, m_end - m_position);
                if (found) {
                    m_position = static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer.data());
                    return true;
                }
                m_position = m_end;
            }
            if (m_atEnd)
                return false;
            refill();
        }
    }

    // Moves just past the next `text`; cannot split when the text ends first.
    void skipPast(std::string_view text)
    {
        for (;;) {
            if (!skipTo(text.front()))
                throw CannotSplit {};
            if (!ensure(text.size()))
                throw CannotSplit {};
            if (std::memcmp(current(), text.data(), text.size()) == 0) {
                advance(text.size());
                return;
            }
            advance(1);
        }
    }

    // White space; anything else in the way cannot be split.
    void skipSpaceTo(char c)
    {
        while (ensure(1) && OXMIsXMLSpace(peek()))
            advance(1);
        if (!ensure(1) || peek() != c)
            throw CannotSplit {};
    }

    std::uintmax_t size()
    {
        while (!m_atEnd)
            refill();
        return m_bufferOffset + m_end;
    }

private:
    const char* current() const { return m_buffer.data() + m_position; }

    void refill()
    {
        // The bytes not yet consumed move to the front. The buffer grows to a large block once the text goes on
        // past the first, and beyond for a look-ahead longer than it.
        if (m_position > 0) {
            std::memmove(m_buffer.data(), current(), m_end - m_position);
            m_bufferOffset += m_position;
            m_end -= m_position;
            m_position = 0;
        }
        if (m_end == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        else if (m_bufferOffset > 0 && m_buffer.size() < kScanBlockSize)
            m_buffer.resize(kScanBlockSize);
        m_stream.read(m_buffer.data() + m_end, static_cast<std::streamsize>(m_buffer.size() - m_end));
        const auto count = static_cast<std::size_t>(m_stream.gcount());
        if (m_stream.bad())
            throw CannotSplit {};
        m_end += count;
        if (count == 0 || m_stream.eof())
            m_atEnd = true;
    }

    std::istream& m_stream;
    std::vector<char> m_buffer;
    std::uintmax_t m_bufferOffset = 0;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
};

class Splitter {
public:
    explicit Splitter(std::istream& stream) : m_text(stream) {}

    OXMXMLSplit split()
    {
        // A byte-order mark, then the XML declaration only as the very first markup.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_text.advance(3);
        if (m_text.startsWith("<?xml") && m_text.ensure(6) && (OXMIsXMLSpace(m_text.peek(5)) || m_text.peek(5) == '?'))
            m_text.skipPast("?>");
        // Comments, processing instructions and white space, then the root.
        while (misc()) {}
        if (m_text.peek() != '<' || !m_text.ensure(2) || endsName(m_text.peek(1)) || m_text.peek(1) == '!' ||
            m_text.peek(1) == '?')
            throw CannotSplit {};
        m_text.advance(1);
        m_split.rootName = name();
        if (startTagEndsElement()) {
            ++m_split.elementEnds;
        } else {
            children();
        }
        // After the root only comments, processing instructions and white space.
        while (!m_text.atEnd())
            if (!misc())
                throw CannotSplit {};
        m_split.size = m_text.size();
        return std::move(m_split);
    }

private:
    // One comment, processing instruction or run of white space before or after the root; false (nothing
    // consumed) at other markup.
    bool misc()
    {
        if (m_text.atEnd())
            throw CannotSplit {};
        const char c = m_text.peek();
        if (OXMIsXMLSpace(c)) {
            m_text.advance(1);
            return true;
        }
        if (c != '<')
            throw CannotSplit {};
        return commentOrInstruction();
    }

    // A comment or processing instruction at the reader's '<'; false (nothing consumed) at other markup.
    bool commentOrInstruction()
    {
        if (m_text.startsWith("<!--")) {
            m_text.advance(4);
            m_text.skipPast("-->");
            return true;
        }
        if (m_text.startsWith("<?")) {
            m_text.advance(2);
            // A second declaration is no instruction; its name is reserved in any case.
            const std::string target = name();
            std::string lower = target;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (lower == "xml")
                throw CannotSplit {};
            m_text.skipPast("?>");
            return true;
        }
        if (m_text.startsWith("<!"))
            throw CannotSplit {}; // a document type declaration, or character data outside an element
        return false;
    }

    // A name at the reader; cannot split without one.
    std::string name()
    {
        std::string text;
        while (m_text.ensure(1) && !endsName(m_text.peek())) {
            text += m_text.peek();
            m_text.advance(1);
        }
        if (text.empty())
            throw CannotSplit {};
        return text;
    }

    // The rest of a start tag after its name, quoted values included; true for an empty-element tag.
    bool startTagEndsElement()
    {
        char last = 0;
        for (;;) {
            const char c = m_text.get();
            if (c == '>')
                return last == '/';
            if (c == '"' || c == '\'') {
                if (!m_text.skipTo(c))
                    throw CannotSplit {};
                m_text.advance(1);
            } else if (c == '<') {
                throw CannotSplit {};
            }
            last = c;
        }
    }

    // The end tag of `expected` after its "</".
    void endTag(const std::string& expected)
    {
        if (name() != expected)
            throw CannotSplit {};
        m_text.skipSpaceTo('>');
        m_text.advance(1);
        ++m_split.elementEnds;
    }

    // The root's content up to and with its end tag: children, and white space, comments and processing
    // instructions between them.
    void children()
    {
        for (;;) {
            if (m_text.atEnd())
                throw CannotSplit {};
            const char c = m_text.peek();
            if (OXMIsXMLSpace(c)) {
                m_text.advance(1);
                continue;
            }
            if (c != '<')
                throw CannotSplit {};
            if (commentOrInstruction())
                continue;
            const std::uintmax_t begin = m_text.offset();
            m_text.advance(1);
            if (m_text.ensure(1) && m_text.peek() == '/') {
                m_text.advance(1);
                endTag(m_split.rootName);
                return;
            }
            OXMXMLSplit::Child child;
            child.name = name();
            if (startTagEndsElement())
                ++m_split.elementEnds;
            else
                content(child.name);
            child.range = {begin, m_text.offset()};
            m_split.children.push_back(std::move(child));
        }
    }

    // The content of a child up to and with its end tag, at any depth.
    void content(const std::string& childName)
    {
        m_openNames.clear();
        m_openNames.push_back(childName);
        while (!m_openNames.empty()) {
            if (!m_text.skipTo('<'))
                throw CannotSplit {};
            if (m_text.startsWith("<![CDATA[")) {
                m_text.advance(9);
                m_text.skipPast("]]>");
                continue;
            }
            if (commentOrInstruction())
                continue;
            m_text.advance(1);
            if (m_text.ensure(1) && m_text.peek() == '/') {
                m_text.advance(1);
                endTag(m_openNames.back());
                m_openNames.pop_back();
                continue;
            }
            std::string elementName = name();
            if (startTagEndsElement())
                ++m_split.elementEnds;
            else
                m_openNames.push_back(std::move(elementName));
        }
    }

    BlockReader m_text;
    OXMXMLSplit m_split;
    std::vector<std::string> m_openNames;
};

} // namespace

std::vector<OXMByteRange> OXMXMLSplit::outsideChildren() const
{
    std::vector<OXMByteRange> ranges;
    std::uintmax_t at = 0;
    for (const Child& child : children) {
        if (child.range.begin > at)
            ranges.push_back({at, child.range.begin});
        at = child.range.end;
    }
    if (size > at)
        ranges.push_back({at, size});
    return ranges;
}

std::optional<OXMXMLSplit> OXMSplitXML(std::istream& stream)
{
    try {
        return Splitter(stream).split();
    } catch (const CannotSplit&) {
        return std::nullopt;
    }
}

// --- Ranges of a file as one text ----------------------------------------------------------------------------

namespace {

constexpr std::size_t kRangeBlockSize = std::size_t {256} << 10;

} // namespace

OXMFileRangesBuffer::OXMFileRangesBuffer(const std::string& path, std::vector<OXMByteRange> ranges)
    : m_ranges(std::move(ranges))
{
    // Blocks go straight from the file into this buffer's own block.
    m_file.pubsetbuf(nullptr, 0);
    m_file.open(path, std::ios::in | std::ios::binary);
    if (!m_ranges.empty())
        m_nextByte = m_ranges.front().begin;
}

OXMFileRangesBuffer::int_type OXMFileRangesBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    while (m_rangeIndex < m_ranges.size() && m_nextByte >= m_ranges[m_rangeIndex].end) {
        if (++m_rangeIndex < m_ranges.size())
            m_nextByte = m_ranges[m_rangeIndex].begin;
    }
    if (m_rangeIndex >= m_ranges.size())
        return traits_type::eof();
    if (!m_file.is_open())
        throw std::ios_base::failure("the file cannot be read");
    const auto want = static_cast<std::streamsize>(
        std::min<std::uintmax_t>(kRangeBlockSize, m_ranges[m_rangeIndex].end - m_nextByte));
    m_block.resize(static_cast<std::size_t>(want));
    const auto position = static_cast<std::streamoff>(m_nextByte);
    if (m_file.pubseekpos(position, std::ios::in) != std::streampos(position) ||
        m_file.sgetn(m_block.data(), want) != want)
        throw std::ios_base::failure("the file cannot be read");
    m_nextByte += static_cast<std::uintmax_t>(want);
    setg(m_block.data(), m_block.data(), m_block.data() + want);
    return traits_type::to_int_type(*gptr());
}
