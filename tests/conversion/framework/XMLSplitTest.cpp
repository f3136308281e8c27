// The split of an XML text into its root's children, each to be parsed on its own: where it splits, each piece
// is exactly one child as the XML parser sees it; anything it does not understand is refused, never split.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/framework/OXMXMLSplit.h"

namespace {

using frameworktest::TemporaryFolder;
using frameworktest::writeFile;

std::optional<OXMXMLSplit> splitOf(const std::string& text)
{
    std::istringstream stream(text);
    return OXMSplitXML(stream);
}

// The element ends the XML parser hears in a text.
struct EndCount : OXMXMLListener {
    void startElement(std::string_view, const Attributes&) override {}
    void endElement(std::string_view) override { ++ends; }
    void comment(std::string_view) override {}
    bool hearsAttributes() const override { return false; }
    std::uintmax_t ends = 0;
};

std::uintmax_t parsedEnds(const std::string& text)
{
    std::istringstream stream(text);
    EndCount count;
    OXMParseWellFormedXML(stream, count);
    return count.ends;
}

std::string textOf(const std::string& text, OXMByteRange range)
{
    return text.substr(range.begin, range.end - range.begin);
}

// Checks a split against the parser: the count of element ends, each child parsing on its own, and the text
// outside the children parsing as a root without children.
void expectSplitAgreesWithTheParser(const std::string& text, const OXMXMLSplit& split)
{
    EXPECT_EQ(split.size, text.size());
    EXPECT_EQ(split.elementEnds, parsedEnds(text));
    std::uintmax_t childEnds = 0;
    for (const auto& child : split.children) {
        const std::string piece = textOf(text, child.range);
        EXPECT_EQ(piece.substr(1, child.name.size()), child.name);
        EXPECT_NO_THROW(childEnds += parsedEnds(piece)) << piece;
    }
    std::string outside;
    for (const OXMByteRange range : split.outsideChildren())
        outside += textOf(text, range);
    EXPECT_NO_THROW(EXPECT_EQ(parsedEnds(outside) + childEnds, split.elementEnds)) << outside;
}

TEST(XMLSplit, ChildrenAreFoundPastEverythingThatLooksLikeMarkup)
{
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> children;
        std::uintmax_t ends;
    };
    const Case cases[] = {
        {"declaration, attributes, text and an empty child",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\">\n<p b='2'>x &amp; y</p>\n<p/>\n</r>\n",
            {"<p b='2'>x &amp; y</p>", "<p/>"}, 3},
        {"a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r><p/></r>", {"<p/>"}, 2},
        {"markup inside values, comments, instructions and character data",
            "<r><!-- <p> --><?pi <p>?><p a=\"a>b\" b='c/>' c=\"/>\"><![CDATA[</p><q>]]><!-- </p> --><?x </p>?>"
            "<q/></p><!--c--> <?y?>\t<p\n></p\n></r>",
            {"<p a=\"a>b\" b='c/>' c=\"/>\"><![CDATA[</p><q>]]><!-- </p> --><?x </p>?><q/></p>", "<p\n></p\n>"}, 4},
        {"a child of the child's own name", "<r><p><p><p/></p>t</p><s></s></r>", {"<p><p><p/></p>t</p>", "<s></s>"}, 5},
        {"comments and instructions around the root", "<!-- a --><?b c?>\n<r><p/></r><!-- d -->\n<?e?>\n", {"<p/>"}, 2},
        {"an empty root", "<r/>", {}, 1},
        {"a root without children", "<r>\n  <!-- none -->\n</r>", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto split = splitOf(c.text);
        ASSERT_TRUE(split);
        EXPECT_EQ(split->rootName, "r");
        std::vector<std::string> children;
        for (const auto& child : split->children)
            children.push_back(textOf(c.text, child.range));
        EXPECT_EQ(children, c.children);
        EXPECT_EQ(split->elementEnds, c.ends);
        expectSplitAgreesWithTheParser(c.text, *split);
    }
}

TEST(XMLSplit, TextsItDoesNotUnderstandAreNotSplit)
{
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no markup", "hello"},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"document type", "<!DOCTYPE r [<!ENTITY e \"<p/>\">]><r>&e;<p/></r>"},
        {"text beside the children", "<r>x<p/></r>"},
        {"a reference beside the children", "<r>&amp;<p/></r>"},
        {"character data beside the children", "<r><![CDATA[x]]><p/></r>"},
        {"a second declaration", "<r><?xml version=\"1.0\"?><p/></r>"},
        {"a declaration inside a child", "<r><p><?XML version=\"1.0\"?></p></r>"},
        {"mismatched end tag", "<r><p></q></r>"},
        {"mismatched root end tag", "<r><p/></s>"},
        {"unclosed child", "<r><p><q/></r>"},
        {"unclosed root", "<r><p/>"},
        {"unclosed value", "<r><p a=\"x></p></r>"},
        {"unclosed comment", "<r><p/><!-- </r>"},
        {"unclosed character data", "<r><p><![CDATA[</p></r>"},
        {"markup inside a tag", "<r><p <q/>></p></r>"},
        {"a second root", "<r><p/></r><s/>"},
        {"text after the root", "<r><p/></r>x"},
        {"an end tag first", "</r>"},
        {"a nameless element", "<r>< p/></r>"},
        {"other markup declaration", "<r><p><!ELEMENT p ANY></p></r>"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(splitOf(text));
    }
}

// Many children in a text of several blocks, with comments, character data and long values across the
// block boundaries, split as the parser sees them.
TEST(XMLSplit, ATextOfManyBlocksSplitsAsTheParserSeesIt)
{
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 6000; ++i) {
        std::string child;
        switch (i % 4) {
        case 0: child = "<page n=\"" + std::to_string(i) + "\" v=\"" + std::string(i % 997, 'v') + "\"/>"; break;
        case 1: child = "<page><!-- " + std::string(i % 1013, '.') + " </page> --><a/></page>"; break;
        case 2: child = "<page><![CDATA[" + std::string(i % 1019, '<') + "]]><b c='>'>t</b></page>"; break;
        default: child = "<page><c d=\"" + std::string(3000, 'd') + "\"><c/></c></page>"; break;
        }
        expected.push_back(child);
        text += child + (i % 7 == 0 ? "<!-- between -->\n" : "\n");
    }
    // One value longer than a block.
    const std::string longChild = "<page v=\"" + std::string(3u << 20, 'x') + "\"/>";
    expected.push_back(longChild);
    text += longChild + "</root>\n";
    const auto split = splitOf(text);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(textOf(text, split->children[i].range), expected[i]) << i;
    EXPECT_EQ(split->elementEnds, parsedEnds(text));
}

// The text a stream gives up to its end or a read error, and whether it ended in a read error.
std::pair<std::string, bool> readAll(const std::string& path, std::vector<OXMByteRange> ranges)
{
    OXMFileRangesBuffer buffer(path, std::move(ranges));
    std::istream stream(&buffer);
    std::string text;
    char block[4096];
    while (stream.read(block, sizeof block) || stream.gcount() > 0)
        text.append(block, static_cast<std::size_t>(stream.gcount()));
    return {text, stream.bad()};
}

TEST(XMLSplit, RangesOfAFileReadAsOneText)
{
    TemporaryFolder folder;
    const auto file = (folder / "text.xml").string();
    std::string bytes;
    for (int i = 0; i < 600000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    writeFile(file, bytes);
    EXPECT_EQ(readAll(file, {{5, 10}, {10, 10}, {100, 590000}, {0, 3}}),
        std::make_pair(bytes.substr(5, 5) + bytes.substr(100, 589900) + bytes.substr(0, 3), false));
    // A range beyond the file's end is a read error, not a shorter text; so is a file that is not there.
    EXPECT_TRUE(readAll(file, {{5, 10}, {599000, 600001}}).second);
    EXPECT_TRUE(readAll((folder / "missing.xml").string(), {{0, 10}}).second);
}

} // namespace
