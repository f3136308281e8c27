#pragma once

// Finds where the children of an XML text's root element begin and end, so that each child can be parsed on
// its own (several at once). One streamed pass in large blocks, searching for markup at memchr speed; the
// text is never held whole. The scan is no check: it answers "cannot split" for anything it does not fully
// understand (a document type declaration, text beside the root's children, markup it cannot classify,
// nesting that does not close), and a text it splits must still be checked by parsing its pieces. Where a
// text is well-formed, its split is the split of its elements.

#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

// A range of bytes [begin, end) of a text, counted from its start.
struct OXMByteRange {
    std::uintmax_t begin = 0;
    std::uintmax_t end = 0;
};

struct OXMXMLSplit {
    struct Child {
        // From the child's '<' to just after the '>' of its end tag or of its empty-element tag.
        OXMByteRange range;
        std::string name;
    };

    std::string rootName;
    std::vector<Child> children;
    // Ends of elements (end tags and empty-element tags), the root's included.
    std::uintmax_t elementEnds = 0;
    // The bytes scanned: the whole text.
    std::uintmax_t size = 0;

    // The text without the root's children: declaration, root start tag, what lies between the children, the
    // root's end tag and what follows it. Parsed as one text, it checks everything outside the children.
    std::vector<OXMByteRange> outsideChildren() const;
};

// The split of the text from the stream's position to its end (offsets counted from that position); none
// when the text cannot be split.
std::optional<OXMXMLSplit> OXMSplitXML(std::istream& stream);

// An input buffer that gives byte ranges of a file one after the other as one text, read in blocks as it is
// consumed. A file that cannot be opened or read gives a read error (the stream's badbit) at its first read.
class OXMFileRangesBuffer : public std::streambuf {
public:
    OXMFileRangesBuffer(const std::string& path, std::vector<OXMByteRange> ranges);
    OXMFileRangesBuffer(const OXMFileRangesBuffer&) = delete;
    OXMFileRangesBuffer& operator=(const OXMFileRangesBuffer&) = delete;

protected:
    int_type underflow() override;

private:
    std::filebuf m_file;
    std::vector<OXMByteRange> m_ranges;
    std::size_t m_rangeIndex = 0;
    std::uintmax_t m_nextByte = 0;
    std::vector<char> m_block;
};
