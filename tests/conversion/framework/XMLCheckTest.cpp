// The well-formedness check that every package XML file passes before the property-tree reader, which on
// its own accepts mismatched tags, a second root, broken UTF-8 and control characters.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMXMLCheck.h"

namespace {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;
using frameworktest::TemporaryFolder;
using frameworktest::writeFile;

// The message of the check's error; empty when the text passes.
std::string refusal(const std::string& text, std::size_t depth = kOXMUnlimitedXMLDepth)
{
    std::istringstream stream(text);
    try {
        OXMCheckWellFormedXML(stream, depth);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(XMLCheck, TextsThePropertyTreeReaderWouldTakeAreRefused)
{
    struct Case {
        const char* label;
        std::string text;
        const char* error; // the start of the message
    };
    const Case cases[] = {
        {"mismatched closing tag", "<a><b></a></b>", "xml not well-formed:mismatched tag at line 1"},
        {"two root elements", "<a/><b/>", "xml not well-formed:junk after document element"},
        {"invalid UTF-8", "<a>\xC3\x28</a>", "xml not well-formed:not well-formed"},
        {"a lone continuation byte", "<a t=\"\x80\"/>", "xml not well-formed:"},
        {"encoded surrogate", "<a>\xED\xA0\x80</a>", "xml not well-formed:"},
        {"a control character", "<a>x\x01y</a>", "xml not well-formed:"},
        {"a control character as reference", "<a>&#1;</a>", "xml not well-formed:reference to invalid character"},
        {"an external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
            "xml not well-formed:entity declaration"},
        {"an internal entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "xml not well-formed:entity declaration"},
        {"a parameter entity", "<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>", "xml not well-formed:entity declaration"},
        {"an entity from an external subset", "<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a>&e;</a>",
            "xml not well-formed:undefined entity"},
        {"an undeclared entity", "<a>&e;</a>", "xml not well-formed:undefined entity"},
        {"a declared other encoding does not make other bytes valid",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", "xml not well-formed:"},
        {"no element", "<?xml version=\"1.0\"?>", "xml not well-formed:no element found"},
        {"empty text", "", "xml not well-formed:no element found"},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", "xml not well-formed:duplicate attribute"},
        {"cut off", "<a><b>", "xml not well-formed:no element found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string error = refusal(c.text);
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
    }
    // The property-tree reader alone takes the first of them.
    pt::ptree tree;
    std::istringstream mismatched("<a><b></a></b>");
    EXPECT_NO_THROW(pt::read_xml(mismatched, tree));
}

TEST(XMLCheck, WholeTextsPass)
{
    const std::string texts[] = {
        "<a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<zam:page bg-color=\"#FFFFFFFF\"/>\n",
        "<a t=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;\">\xC3\xA9\xF0\x9F\x98\x80\t\r\n<![CDATA[<b>&]]><!--c--></a>",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\"><svg/>",
        "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><undeclared:prefix/></svg:svg>",
    };
    for (const auto& text : texts) {
        EXPECT_EQ(refusal(text), "") << text;
    }
}

TEST(XMLCheck, NestingBeyondTheDepthIsRefused)
{
    std::string nested;
    for (int i = 0; i < 5; ++i) {
        nested = "<g>" + nested + "</g>";
    }
    EXPECT_EQ(refusal(nested, 5), "");
    EXPECT_EQ(refusal(nested, 4), "xml nesting too deep");
    // Closed elements do not count: siblings stay at their depth.
    EXPECT_EQ(refusal("<a><b/><b/><b/></a>", 2), "");
}

TEST(XMLCheck, TheStreamIsReadFromItsPositionAndPutBack)
{
    // Longer than one block of the check, so the text is streamed in pieces.
    std::string body(200000, ' ');
    std::istringstream stream("junk<a>" + body + "</a>");
    stream.seekg(4);
    OXMCheckWellFormedXML(stream);
    EXPECT_EQ(stream.tellg(), std::streampos(4));
    pt::ptree tree;
    pt::read_xml(stream, tree);
    EXPECT_EQ(tree.count("a"), 1U);
}

TEST(XMLCheck, FilesAreCheckedBeforeTheyAreRead)
{
    TemporaryFolder folder;
    const fs::path good = folder.path() / "good.xml";
    const fs::path broken = folder.path() / "broken.xml";
    const fs::path huge = folder.path() / "huge.xml";
    writeFile(good, "<a><b x=\"1\"/></a>");
    writeFile(broken, "<a><b></a>");
    // A sparse file of the cap's size: refused by its size before a byte of it is read.
    writeFile(huge, "<a/>");
    fs::resize_file(huge, kOXMMaximumXMLFileSize);

    EXPECT_NO_THROW(OXMCheckXMLFile(good));
    pt::ptree tree;
    readXMLFile(good, tree);
    EXPECT_EQ(tree.get<std::string>("a.b.<xmlattr>.x"), "1");

    EXPECT_THROW(OXMCheckXMLFile(broken), std::runtime_error);
    try {
        readXMLFile(broken, tree);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("xml not well-formed:mismatched tag", 0), 0U) << error.what();
    }

    try {
        readXMLFile(huge, tree);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "xml file too large:" + huge.string());
    }
    fs::resize_file(huge, kOXMMaximumXMLFileSize - 1);
    EXPECT_NO_THROW(OXMCheckXMLFileSize(huge));

    EXPECT_THROW(OXMCheckXMLFile(folder.path() / "missing.xml"), std::runtime_error);
}

} // namespace

// Hears the attribute values and comments of a text.
namespace {

class HeardValues : public OXMXMLListener {
public:
    void startElement(std::string_view, const Attributes& attributes) override
    {
        for (const auto& [name, value] : attributes) {
            values.emplace_back(value);
        }
    }
    void endElement(std::string_view) override {}
    void comment(std::string_view text) override { values.emplace_back(text); }

    std::vector<std::string> values;
};

// A listener that keeps the text of its "k" elements only, taking each kept piece over; the text elsewhere
// reaches it in no form.
class KeptText : public OXMXMLListener {
public:
    bool hearsText() const override { return true; }
    bool keepsTextHere() const override { return m_inKept; }
    void startElement(std::string_view name, const Attributes&) override { m_inKept = name == "k"; }
    void endElement(std::string_view) override { m_inKept = false; }
    void comment(std::string_view) override {}
    void text(std::string_view piece) override { copied.emplace_back(piece); }
    void takeText(std::string& piece) override { taken.push_back(std::move(piece)); }

    std::vector<std::string> copied;
    std::vector<std::string> taken;

private:
    bool m_inKept = false;
};

// Long runs of text, kept or not, in and beside the kept elements: the kept ones arrive whole and are taken over,
// the others arrive not at all.
TEST(XMLCheck, OnlyTheTextAListenerKeepsIsCollected)
{
    const std::string longRun(kOXMXMLBlockSize * 5 + 3, 'x');
    const std::string text = "<r>" + longRun + "<k>kept &amp; " + longRun + "</k>" + longRun +
        "<o>dropped</o><k><![CDATA[<cdata>]]></k>tail</r>";
    std::istringstream stream(text);
    KeptText heard;
    OXMParseWellFormedXML(stream, heard);
    EXPECT_TRUE(heard.copied.empty());
    EXPECT_EQ(heard.taken, (std::vector<std::string> {"kept & " + longRun, "<cdata>"}));
}

} // namespace

// Tokens many blocks long (a comment, an attribute value) are read whole and exact, whatever block they start
// in, and an error after them is still found.
TEST(XMLCheck, TokensLongerThanManyBlocksAreReadWhole)
{
    std::string longText(kOXMXMLBlockSize * 40 + 17, 'a');
    for (std::size_t i = 0; i < longText.size(); i += 7) {
        longText[i] = static_cast<char>('b' + i % 20);
    }
    for (const std::size_t offset : {std::size_t {0}, kOXMXMLBlockSize - 3, kOXMXMLBlockSize * 3 + 1}) {
        const std::string text =
            "<r " + std::string(offset, ' ') + "a=\"" + longText + "\"><!--" + longText + "--></r>";
        std::istringstream stream(text);
        HeardValues heard;
        OXMParseWellFormedXML(stream, heard);
        EXPECT_EQ(heard.values, (std::vector<std::string> {longText, longText})) << offset;
        std::istringstream broken(text.substr(0, text.size() - 1));
        EXPECT_THROW(OXMCheckWellFormedXML(broken), std::runtime_error) << offset;
    }
}
