/*
 * Checks how text boxes and links of an IWB page are read, from the XML text to runs, each a map
 * with its characters and format. The text tests mostly stop after read() and ask the text area
 * reader for its runs; the tests of native attributes go through the full conversion. Links are
 * tested on top of this, since a link takes its box and text from a text area or its box from a
 * picture.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "IwbTestSupport.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/iwb/CCFFLinkReaders.h"
#include "conversion/iwb/CCFFTextReaders.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace {

using namespace iwbtest;

// A run with the text box defaults of a box without format attributes, plus the given keys.
CFFTextRun run(const std::string& text, const OXMAttrMap& keys = {})
{
    // These keys must match what a box without format attributes hands to its text, because the
    // tests compare whole runs; a new default key in the reader has to be added here too.
    CFFTextRun result {{"CDATA", text}, {"fill", "none"}, {"color", ""}, {"fontFamily", ""}, {"fontSize", "8.000000"},
        {"fontStretch", ""}, {"fontStyle", ""}, {"fontWeight", ""}, {"textAlign", ""}};
    for (const auto& [key, value] : keys) {
        // Assignment lets a given key replace a default, which insert() would not do.
        result[key] = value;
    }
    return result;
}

// Works on the reader objects that read() leaves in the page. The document is kept as a member
// because it owns the reader that builds the runs.
class TextReaderTest : public ReaderFixture {
protected:
    // The runs of the only text box of a one-page document.
    CFFTextRunList runs(const std::string& textArea)
    {
        m_document = read(iwbDocument(iwbPage(textArea)));
        // A missing page or shape already throws in at(); the null check catches a shape that is
        // no text area.
        auto* reader = dynamic_cast<CCFFTextAreaReader*>(m_document->m_pageList.at(0)->m_shapeList.at(0).get());
        if (reader == nullptr) {
            throw std::runtime_error("no text box");
        }
        return reader->buildTextDataList();
    }
    // The attributes are appended straight after the height, so the text passed in must begin with
    // a blank.
    static std::string box(const std::string& inside, const std::string& attributes = {})
    {
        return "<svg:textarea x=\"1\" y=\"2\" width=\"100\" height=\"40\"" + attributes + ">" + inside +
            "</svg:textarea>";
    }

    std::unique_ptr<CXMLDocument> m_document;
};

// A break directly in the box copies just what the span before it set itself, here the fill, and
// none of the box defaults. The span after it starts again from the box, so World has no red.
TEST_F(TextReaderTest, LineBreakTakesTheFormatOfTheTextBeforeIt)
{
    EXPECT_EQ(runs(box("<svg:tspan fill=\"#FF0000\">Hello</svg:tspan><svg:tbreak/><svg:tspan>World</svg:tspan>")),
        (CFFTextRunList {run("Hello", {{"fill", "#FF0000"}}), {{"CDATA", "\n"}, {"fill", "#FF0000"}}, run("World")}));
    // A first line break carries nothing but its text.
    EXPECT_EQ(runs(box("<svg:tbreak/><svg:tbreak/>")), (CFFTextRunList {{{"CDATA", "\n"}}, {{"CDATA", "\n"}}}));
}

// Hyphenated names become the run keys, and others such as id stay as they are. Size 13 snaps to
// 12 and overrides the 30 of the box, while the fill, which the span does not set, comes from the
// box.
TEST_F(TextReaderTest, SpanAttributesUseRunKeysAndSnapSizes)
{
    const auto result = runs(box("<svg:tspan font-family=\"Nowhere Sans\" font-size=\"13\" font-weight=\"bold\""
                                 " font-style=\"italic\" text-decoration=\"underline\" id=\"s\">A</svg:tspan>"
                                 "<svg:tspan font-size=\"100\" fontSize=\"12pt\">B</svg:tspan>",
        " font-size=\"30\" fill=\"#00FF00\""));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0],
        run("A",
            {{"fontFamily", "Nowhere Sans"}, {"fontSize", "12.000000"}, {"fontWeight", "bold"}, {"fontStyle", "italic"},
                {"textDecoration", "underline"}, {"id", "s"}, {"fill", "#00FF00"}}));
    // The later of "font-size" and "fontSize" wins.
    EXPECT_EQ(result[1].at("fontSize"), "12.000000");
}

// The outer span yields a run before and a run after the inner one, and bold ends with the inner
// span. A break inside a span carries the full format of that span, with the box defaults, unlike
// a break directly in the box.
TEST_F(TextReaderTest, NestedSpansInheritAndKeepTheirOwnTextInOrder)
{
    EXPECT_EQ(runs(box("<svg:tspan fill=\"#0000FF\">Hello <svg:tspan font-weight=\"bold\">big</svg:tspan>"
                       " world<svg:tbreak/></svg:tspan>")),
        (CFFTextRunList {run("Hello ", {{"fill", "#0000FF"}}),
            run("big", {{"fill", "#0000FF"}, {"fontWeight", "bold"}}), run(" world", {{"fill", "#0000FF"}}),
            run("\n", {{"fill", "#0000FF"}})}));
}

// Loose text takes the format of the box, so the part after the red span is back to the default
// fill.
TEST_F(TextReaderTest, TextStandingInTheBoxIsKept)
{
    EXPECT_EQ(runs(box("Before <svg:tspan fill=\"#FF0000\">red</svg:tspan> after")),
        (CFFTextRunList {run("Before "), run("red", {{"fill", "#FF0000"}}), run(" after")}));
    // Indentation between the spans is layout, not text; blanks inside a span stay.
    EXPECT_EQ(runs(box("\n  <svg:tspan> a </svg:tspan>\n  <svg:tspan>b</svg:tspan>\n")),
        (CFFTextRunList {run(" a "), run("b")}));
}

// The first span takes green from the box, and the second replaces it with its own red.
TEST_F(TextReaderTest, SpanWithoutAttributesInheritsInsteadOfDroppingTheRest)
{
    EXPECT_EQ(runs(box("<svg:tspan>one</svg:tspan><svg:tspan fill=\"#FF0000\">two</svg:tspan>", " fill=\"#00FF00\"")),
        (CFFTextRunList {run("one", {{"fill", "#00FF00"}}), run("two", {{"fill", "#FF0000"}})}));
}

// The angle brackets in the CDATA section must stay characters and must not be read as an element.
TEST_F(TextReaderTest, EntitiesAndCDATAArriveAsPlainCharacters)
{
    EXPECT_EQ(runs(box("<svg:tspan>a &amp; b</svg:tspan><svg:tspan><![CDATA[<c> & d]]></svg:tspan>")),
        (CFFTextRunList {run("a & b"), run("<c> & d")}));
}

TEST_F(TextReaderTest, RunColoursReachTheRichTextAsHexadecimal)
{
    CFFTextRunList result =
        runs(box("<svg:tspan fill=\"rgb(242, 242, 242)\">a</svg:tspan><svg:tspan fill=\"currentColor\">b</svg:tspan>"
                 "<svg:tspan fill=\"lime\" color=\"red\">c</svg:tspan><svg:tspan fill=\"bogus\">d</svg:tspan>"
                 "<svg:tspan>e</svg:tspan>",
            " color=\"navy\""));
    // Changes the runs in place. For the third span the fill wins over its own color attribute, so
    // lime gives #00FF00 and red is not used.
    CFFResolveRunColors(result);
    std::vector<std::string> fills;
    for (const CFFTextRun& item : result) {
        // at() would throw for a run without a fill, such as a line break at the start of a box;
        // this text has none.
        fills.push_back(item.at("fill"));
    }
    // currentColor takes the text box's "color"; unreadable and missing colours are black text ("none").
    EXPECT_EQ(fills, (std::vector<std::string> {"#F2F2F2", "#000080", "#00FF00", "none", "none"}));
}

// The native box is 5 larger than the source in both directions: 100 gives 105 and 40 gives 45.
// The fill of the box turns into bg-color with alpha ff and does not stay under its old key. A box
// without a width fails.
TEST_F(TextReaderTest, TextBoxNativeAttributes)
{
    auto document = convert(iwbDocument(iwbPage(box("<svg:tspan>x</svg:tspan>", " fill=\"#FFFF00\" infinity=\"1\""))));
    const CXMLShape& text = shape(*document, 0, 0);
    EXPECT_EQ(text.m_elementName, "zam:text");
    EXPECT_EQ(text.m_attrMap.at("width"), "105.000000");
    EXPECT_EQ(text.m_attrMap.at("height"), "45.000000");
    EXPECT_EQ(text.m_attrMap.at("x"), "1.000000");
    EXPECT_EQ(text.m_attrMap.at("bg-color"), "#ffFFFF00");
    EXPECT_EQ(text.m_attrMap.at("infinity"), "1");
    EXPECT_EQ(text.m_attrMap.at("transform"), "rotate(0.000000)");
    EXPECT_EQ(text.m_attrMap.count("fill"), 0u);
    EXPECT_THROW(convert(iwbDocument(iwbPage("<svg:textarea height=\"4\"/>"))), std::runtime_error);
}

TEST_F(TextReaderTest, DeepSpanNestingFailsTheImport)
{
    std::string open;
    std::string close;
    // One level more than the limit. The error has to come from read() already, for a box on the
    // page as well as for one inside a link.
    for (std::size_t i = 0; i < kCFFMaximumSpanDepth + 1; ++i) {
        open += "<svg:tspan>";
        close += "</svg:tspan>";
    }
    EXPECT_THROW(read(iwbDocument(iwbPage(box(open + "x" + close)))), std::runtime_error);
    EXPECT_THROW(read(iwbDocument(iwbPage("<svg:a>" + box(open + "x" + close) + "</svg:a>"))), std::runtime_error);
}

// link() returns a reference into m_document, so a shape obtained from one call must not be used
// once another call has replaced the document.
class LinkReaderTest : public ReaderFixture {
protected:
    const CXMLShape& link(const std::string& element, const std::string& records = {})
    {
        m_document = convert(iwbDocument(iwbPage(element), records));
        return shape(*m_document, 0, 0);
    }
    std::unique_ptr<CXMLDocument> m_document;
};

// With both children present the text area decides: x is 10 and not the 99 of the link, the fill
// is white and not the link's own, and the width is 100 + 5. Size 13 snaps to 12 whether it stands
// on the box or on a span, but the underline of the box does not reach the runs.
TEST_F(LinkReaderTest, TextAreaGivesBoxAndTextAndWinsOverPicture)
{
    const CXMLShape& node =
        link("<svg:a id=\"l\" xlink:href=\"http://example.org/x\" x=\"99\" fill=\"#123456\">"
             "<svg:image id=\"i\" xlink:href=\"images/l.png\" x=\"0\" y=\"0\" width=\"9\" height=\"9\"/>"
             "<svg:textarea id=\"t\" x=\"10\" y=\"20\" width=\"100\" height=\"30\" fill=\"#FFFFFF\""
             " font-size=\"13\" text-decoration=\"underline\">Go <svg:tspan fill=\"#FF0000\">here</svg:tspan>"
             "<svg:tspan font-size=\"13\">!</svg:tspan></svg:textarea></svg:a>",
            groupRecord(Spelling::plain, {"t"}));
    // The group claims the link through its text area's id.
    ASSERT_EQ(node.m_elementName, "zam:g");
    // The group holds the link, so the reader sits one level deeper than in the other link tests.
    auto* reader = dynamic_cast<CCFFLinkReader*>(dynamic_cast<const CXMLGroup&>(node).m_shapeList.at(0).get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->m_elementName, "zam:link");
    EXPECT_EQ(reader->m_attrMap.at("x"), "10.000000");
    EXPECT_EQ(reader->m_attrMap.at("width"), "105.000000");
    EXPECT_EQ(reader->m_attrMap.at("image"), "");
    EXPECT_EQ(reader->m_attrMap.at("fill"), "#ffFFFFFF");
    EXPECT_EQ(reader->m_attrMap.at("link"), "http://example.org/x");
    EXPECT_EQ(reader->m_attrMap.at("infinity"), "0");
    const CFFTextRunList text = reader->m_textArea->getTextDataList();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0].at("CDATA"), "Go ");
    EXPECT_EQ(text[0].at("fontSize"), "12.000000");
    EXPECT_EQ(text[0].count("textDecoration"), 0u);
    EXPECT_EQ(text[1].at("fill"), "#FF0000");
    EXPECT_EQ(text[2].at("fontSize"), "12.000000");
    // The picture child was never used, so nothing of it is copied.
    for (const auto& [source, destination] : m_converter.m_copyFiles) {
        // The whole list is searched for the picture instead of being expected to be empty.
        EXPECT_NE(source, "images/l.png");
    }
}

// The translation moves x from 5 to 6, and the width stays 40, without the 5 that a text area
// adds. The picture is listed for copying before the link target, and the comparison depends on
// that order.
TEST_F(LinkReaderTest, PictureLinkKeepsThePictureBox)
{
    const CXMLShape& node = link("<svg:a xlink:href=\"docs/a.pdf\"><svg:image xlink:href=\"/images/l.png\""
                                 " x=\"5\" y=\"6\" width=\"40\" height=\"30\" transform=\"translate(1,1)\"/></svg:a>");
    EXPECT_EQ(node.m_attrMap.at("image"), "images/l.png");
    EXPECT_EQ(node.m_attrMap.at("fill"), "none");
    EXPECT_EQ(node.m_attrMap.at("text"), "");
    EXPECT_EQ(node.m_attrMap.at("x"), "6.000000");
    EXPECT_EQ(node.m_attrMap.at("width"), "40");
    EXPECT_EQ(m_converter.m_copyFiles,
        (std::vector<std::pair<std::string, std::string>> {
            {"images/l.png", "images/l.png"}, {"docs/a.pdf", "docs/a.pdf"}}));
}

// A text area without any attributes is accepted and leaves the link without a size. As soon as it
// has an x it is read as a box, and the missing rest fails the conversion.
TEST_F(LinkReaderTest, EmptyLinkAndDroppedItems)
{
    const CXMLShape& empty = link("<svg:a xlink:href=\"x\"><svg:textarea/></svg:a>");
    EXPECT_EQ(empty.m_attrMap.at("width"), "");
    EXPECT_EQ(empty.m_attrMap.at("fill"), "none");
    EXPECT_EQ(empty.m_attrMap.at("link"), "x");
    EXPECT_THROW(link("<svg:a xlink:href=\"x\"><svg:textarea x=\"1\"/></svg:a>"), std::runtime_error);
}

} // namespace
