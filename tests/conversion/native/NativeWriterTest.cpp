/*
 * Checks the text the native writers make of reader documents, from the root element down to
 * single attributes. Tests build a reader document by hand or read the fixture, send it through
 * the native writer factory inside a CXMLFactoryScope, and compare the resulting content file with
 * expected text. Writing a whole tree and writing page by page are held to the same text, so a
 * difference between the two paths shows. Elements left out for lack of usable values are reported
 * through the tools object. Shape writers are also run alone, without the factory's decision to
 * leave elements out.
 */
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeTestSupport.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/native/CNativeReaderFactory.h"
#include "conversion/native/CNativeShapeWriters.h"
#include "conversion/native/CNativeWriterFactory.h"
#include "conversion/testkit/ConversionTest.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/ScopedLocale.h"
#include <boost/property_tree/xml_parser.hpp>

namespace {

namespace pt = boost::property_tree;
using nativetest::parseXML;
using testkit::groupNode;
using testkit::shapeNode;

class NativeWriterTest : public testkit::ConversionTest {
protected:
    // The "content.xml" that the native writer factory makes of a reader document, written as the
    // conversion drivers write it.
    std::string writtenContent(CXMLDocument& reader)
    {
        // The scope must be built before the shared factory is fetched and must last while the
        // writer document is made. Every call writes the same "content.xml" in the test folder, so
        // compare the returned text and not the file when a test calls this twice.
        CXMLFactoryScope scope(
            std::make_unique<CNativeReaderFactory>(), std::make_unique<CNativeWriterFactory>(), nullptr);
        const auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(&reader);
        const auto file = folder() / "content.xml";
        writeXMLFile(file, writer->m_ptree);
        return testkit::readFile(file);
    }
    // The same written page by page, as an import writes it; the factory's file names are kept.
    std::string writtenPageByPage(CXMLDocument& reader)
    {
        CXMLFactoryScope scope(
            std::make_unique<CNativeReaderFactory>(), std::make_unique<CNativeWriterFactory>(), nullptr);
        // A cast to a reference throws std::bad_cast if another kind of factory is installed, so a
        // wrong set-up ends here and not in a call through null.
        auto& factory = dynamic_cast<CNativeWriterFactory&>(*CXMLWriterFactory::sharedWriterFactory());
        const auto file = folder() / "content.xml";
        factory.writeDocument(&reader, file);
        // The names are copied out while the scope still holds the factory. They replace those of
        // an earlier call.
        m_fileNames = factory.fileNames();
        return testkit::readFile(file);
    }
    // The element a shape writer makes of the attributes.
    static std::string writtenElement(CXMLShape& writer, const OXMAttrMap& attributes)
    {
        // The reader node has no element name, so the tag in the result can only come from the
        // writer's own m_elementName.
        const auto reader = shapeNode("", attributes);
        writer.readerToWriter(reader.get());
        std::ostringstream text;
        // This Boost function writes a single element without the XML declaration, and the indent
        // of 0 keeps it on one line.
        pt::xml_parser::write_xml_element(text, writer.m_elementName, static_cast<const pt::ptree&>(writer.m_ptree), 0,
            pt::xml_writer_make_settings<std::string>(' ', 0));
        return text.str();
    }
    std::vector<std::string> m_fileNames;

    // A reader document of one page holding the items.
    std::string pageWithItems(std::vector<std::shared_ptr<CXMLShape>> items, OXMAttrMap pageAttributes = {})
    {
        // The result runs from the first page tag to the last "</zam>", which cuts off the
        // declaration and the root. "</zam:page>" does not match that end, as it has a colon where
        // the search text has '>'. If no page was written, find() gives npos and substr() throws
        // std::out_of_range, which fails the test.
        CXMLDocument reader;
        auto page = std::make_shared<CXMLPage>();
        page->m_attrMap = std::move(pageAttributes);
        page->m_shapeList = std::move(items);
        reader.addPage(page);
        const std::string content = writtenContent(reader);
        const auto begin = content.find("<zam:page");
        return content.substr(begin, content.rfind("</zam>") - begin);
    }
};

TEST_F(NativeWriterTest, NativeDocumentWrittenBackMatchesTheGoldenText)
{
    const auto source = parseXML(testkit::readFile(testkit::fixturePath("native/document.xml")));
    // The source is read anew for each of the two paths, so neither sees nodes the other has
    // already written.
    EXPECT_TRUE(
        testkit::matchesGolden(writtenContent(*nativetest::readNativeDocument(source)), "native/written-content.xml"));
    // Page by page, the same text, with the files it names.
    EXPECT_TRUE(testkit::matchesGolden(
        writtenPageByPage(*nativetest::readNativeDocument(source)), "native/written-content.xml"));
    // Without this check an empty list would let the loop below pass with nothing compared.
    EXPECT_FALSE(m_fileNames.empty());
    const std::string golden = testkit::readFile(testkit::fixturePath("native/written-content.xml"));
    for (std::string name : m_fileNames) {
        // The factory gives plain names while the golden file holds escaped text. For "a&b" the
        // first hit is at 1, the insertion makes "a&amp;b", and the search goes on from 2.
        // Starting again at 1 would find the same '&' for ever. Only '&' is escaped here, so a
        // fixture name with a quote or '<' would need more.
        for (std::size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at + 1)) {
            name.insert(at + 1, "amp;");
        }
        // With the equals sign and both quotes in the search text, a name has to be a whole
        // attribute value and not just part of one.
        EXPECT_NE(golden.find("=\"" + name + "\""), std::string::npos) << name;
    }
    CXMLDocument empty;
    EXPECT_EQ(writtenPageByPage(empty), writtenContent(empty));
}

// A stream that stops before its end (a later page failed to convert) takes back the pages it wrote: no part of
// a content file stays; one that finishes leaves the whole text.
TEST_F(NativeWriterTest, AContentStreamThatDoesNotFinishLeavesNoFile)
{
    CXMLFactoryScope scope(std::make_unique<CNativeReaderFactory>(), std::make_unique<CNativeWriterFactory>(), nullptr);
    auto& factory = dynamic_cast<CNativeWriterFactory&>(*CXMLWriterFactory::sharedWriterFactory());
    const auto file = folder() / "content.xml";
    // The unfinished round must come first: no file exists yet, so its absence afterwards means
    // something. The finished round then leaves the file that the last check reads.
    for (const bool finishes : {false, true}) {
        // A reader node is written once: each round has its own.
        CXMLDocument reader;
        for (int count = 0; count < 2; ++count) {
            auto page = std::make_shared<CXMLPage>();
            page->m_shapeList = {shapeNode("zam:polyline", {{"points", "1,2,3,4"}})};
            reader.addPage(page);
        }
        {
            // The inner block ends the stream's life before the file is looked for, since an
            // unfinished stream takes its pages back when it is destroyed.
            CNativeWriterFactory::ContentStream stream(factory, reader, file);
            stream.writePage(*reader.m_pageList[0]);
            if (finishes) {
                stream.writePage(*reader.m_pageList[1]);
                stream.finish();
            }
        }
        EXPECT_EQ(boost::filesystem::exists(file), finishes);
    }
    const std::string page = "<zam:page bg-color=\"#FFFFFFFF\"><zam:polyline points=\"1,2,3,4\"/></zam:page>";
    // Both pages are alike, so the text must hold them back to back, followed at once by the end
    // of the root.
    EXPECT_NE(testkit::readFile(file).find(page + page + "</zam>"), std::string::npos) << testkit::readFile(file);
}

// A page of more elements than the writer gathers at once, and of one longer than that, comes out whole and in
// order, its start tag once.
TEST_F(NativeWriterTest, APageLongerThanAWriteBlockIsWrittenWhole)
{
    std::string longPoints = "1,2";
    // The limit is 3 * 1048576 = 3145728 characters. Each step adds 11 characters and two numbers,
    // so the count of numbers stays even; the writer would leave out a polyline with an odd count.
    while (longPoints.size() < (std::size_t {3} << 20)) {
        longPoints += ",12.5,-3.25";
    }
    std::vector<std::shared_ptr<CXMLShape>> items;
    std::string expected = "<zam:page bg-color=\"#FFFFFFFF\">";
    for (int index = 0; index < 40000; ++index) {
        // The long element sits in the middle, with short ones before and after it. The remainder
        // keeps the first number between 0 and 999: a plain index would reach 39999, and points
        // beyond 32767 make the writer leave the element out.
        const std::string points = index == 20000 ? longPoints : std::to_string(index % 1000) + ",1,2,3";
        items.push_back(shapeNode("zam:polyline", {{"points", points}}));
        expected += "<zam:polyline points=\"" + points + "\"/>";
    }
    expected += "</zam:page></zam>";
    CXMLDocument reader;
    auto page = std::make_shared<CXMLPage>();
    page->m_shapeList = std::move(items);
    reader.addPage(page);
    const std::string content = writtenPageByPage(reader);
    const auto begin = content.find("<zam:page");
    ASSERT_NE(begin, std::string::npos);
    // The comparison runs to the end of the text, so anything after the root's end tag fails it
    // too. Wrapped in EXPECT_TRUE, a mismatch does not print megabytes of text, and the size check
    // below hints at whether text is missing or extra.
    EXPECT_TRUE(content.compare(begin, std::string::npos, expected) == 0);
    EXPECT_EQ(content.size() - begin, expected.size());
}

TEST_F(NativeWriterTest, SameBytesUnderACommaDecimalLocale)
{
    // The object must stay in scope for the whole test, as reading and writing both have to happen
    // under the changed locale. A decimal comma would do particular harm in points, where the
    // comma separates the numbers.
    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    const auto source = parseXML(testkit::readFile(testkit::fixturePath("native/document.xml")));
    const auto reader = nativetest::readNativeDocument(source);
    EXPECT_TRUE(testkit::matchesGolden(writtenContent(*reader), "native/written-content.xml"));
}

// One root element: the attributes given to the reader and the element expected after the
// declaration line. The title only labels a failure.
struct RootCase {
    const char* title;
    OXMAttrMap attributes;
    const char* root;
};

TEST_F(NativeWriterTest, RootTakesTheReaderValuesOrTheDefaults)
{
    // An entry in the reader's map beats the default even when it is empty, and an empty value is
    // then not written: {"version", ""} gives a root with no version, although the default is
    // "1.0". Names outside the writer's list, such as "extra", are dropped. The output follows the
    // order of that list, whatever order the map was filled in.
    const RootCase cases[] = {
        {"defaults without tools texts", {},
            "<zam version=\"1.0\" xmlns:zam=\"http://www.w3.org/2001/XMLSchema-instance\" file-type=\"zam-data\" "
            "screen=\"1\" width=\"0\" height=\"0\"/>"},
        {"empty reader value wins over a default", {{"version", ""}, {"date", "2024/01/02 03:04:05"}},
            "<zam xmlns:zam=\"http://www.w3.org/2001/XMLSchema-instance\" file-type=\"zam-data\" "
            "date=\"2024/01/02 03:04:05\" screen=\"1\" width=\"0\" height=\"0\"/>"},
        {"reader values in the list's places",
            {{"height", "800"}, {"screen", "2"}, {"file-type", "other"}, {"xmlns:zam", "urn:x"}, {"os", "Linux"},
                {"application", "Tavorin"}, {"version", "1.1"}, {"width", "1280"}, {"extra", "dropped"}},
            "<zam version=\"1.1\" xmlns:zam=\"urn:x\" application=\"Tavorin\" file-type=\"other\" os=\"Linux\" "
            "screen=\"2\" width=\"1280\" height=\"800\"/>"},
    };
    for (const auto& testCase : cases) {
        CXMLDocument reader;
        reader.m_attrMap = testCase.attributes;
        const std::string content = writtenContent(reader);
        // No case has pages, so the root closes itself and the whole file can be compared.
        EXPECT_EQ(content, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + testCase.root)
            << testCase.title;
    }
}

TEST_F(NativeWriterTest, RootDefaultsComeFromTheToolsObject)
{
    tools().setAppName("Tavorin Board");
    tools().setOSVersion("Debian 12(1)");
    CXMLDocument reader;
    EXPECT_EQ(writtenContent(reader),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam version=\"1.0\" "
        "xmlns:zam=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "application=\"Tavorin Board\" file-type=\"zam-data\" os=\"Debian 12(1)\" "
        "screen=\"1\" width=\"0\" height=\"0\"/>");
    // The empty "os" hides the tools text "Debian 12(1)" and does not fall back to it, so the
    // attribute disappears, while "application" shows the reader's text in place of the tools'
    // one.
    reader.m_attrMap = {{"application", "Tavorin Other"}, {"os", ""}};
    EXPECT_EQ(writtenContent(reader),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam version=\"1.0\" "
        "xmlns:zam=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "application=\"Tavorin Other\" file-type=\"zam-data\" "
        "screen=\"1\" width=\"0\" height=\"0\"/>");
}

TEST_F(NativeWriterTest, PageWritesOnlyBackgroundColourAndFirstPicture)
{
    // A page without a colour gets the default "#FFFFFFFF". A given value is copied as it stands,
    // so "none" in the next case is not replaced.
    EXPECT_EQ(pageWithItems({}), "<zam:page bg-color=\"#FFFFFFFF\"/>");
    EXPECT_EQ(pageWithItems({},
                  {{"bg-type", "music-score"}, {"bg-image2", "./images/b.png"}, {"bg-image", "./images/a.png"},
                      {"bg-color", "none"}}),
        "<zam:page bg-color=\"none\" bg-image=\"./images/a.png\"/>");
}

TEST_F(NativeWriterTest, UnknownNamesAreLeftOutAndTheirNeighboursKeepTheirOrder)
{
    const OXMAttrMap box {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}};
    // The map is taken by value, so the lambda can add the box and return it without touching the
    // caller's data.
    const auto with = [&box](OXMAttrMap attributes) {
        attributes.insert(box.begin(), box.end());
        return attributes;
    };
    // Names are matched exactly: "ZAM:LINE" and "zam:Text" differ in case, and "zam:rect" is not
    // "zam:rectangle". The last inner group holds only an unnamed shape, so it goes as well, while
    // the group with the video stays. Of the outer group's attributes only the transform is
    // written.
    const auto content = pageWithItems({
        shapeNode("zam:line", {{"x1", "1"}, {"y1", "1"}, {"x2", "2"}, {"y2", "2"}}),
        shapeNode("ZAM:LINE", {{"x1", "2"}}),
        shapeNode("zam:rect", {{"x", "3"}}),
        groupNode({{"transform", "rotate(5)"}, {"stroke-linecap", "round"}},
            {shapeNode("zam:text", with({{"text", "t"}})), shapeNode("zam:Text", {}),
                groupNode({}, {shapeNode("zam:video", with({{"link", "v.mov"}}))}),
                groupNode({}, {shapeNode("", {})})}),
        shapeNode("", {}),
        shapeNode("zam:video", with({{"link", "w.mov"}})),
    });
    EXPECT_EQ(content,
        "<zam:page bg-color=\"#FFFFFFFF\">"
        "<zam:line x1=\"1\" x2=\"2\" y1=\"1\" y2=\"2\"/>"
        "<zam:g transform=\"rotate(5)\">"
        "<zam:text x=\"1\" y=\"2\" width=\"3\" height=\"4\" text=\"t\"/>"
        "<zam:g><zam:video x=\"1\" y=\"2\" width=\"3\" height=\"4\" link=\"v.mov\"/></zam:g>"
        "</zam:g>"
        "<zam:video x=\"1\" y=\"2\" width=\"3\" height=\"4\" link=\"w.mov\"/>"
        "</zam:page>");
}

// The application's reader drops an element without what it needs to show it, so the writers leave it out, and
// the host hears of it; so is a group left without members.
TEST_F(NativeWriterTest, ElementsTheApplicationCannotReadAreLeftOut)
{
    // Negative positions and a height of 0 are accepted for an image, but a link needs more: with
    // this height it is refused, and with height 1 it is written.
    const OXMAttrMap box {{"x", "1"}, {"y", "-2.5"}, {"width", "3"}, {"height", "0"}};
    // insert() does not replace existing keys, so a value from the row wins: {"height", "4px"}
    // stays "4px" although the box has "0". The erase comes last, otherwise the box would put the
    // attribute back.
    const auto with = [&box](OXMAttrMap attributes, const char* leftOut = "") {
        attributes.insert(box.begin(), box.end());
        attributes.erase(leftOut);
        return attributes;
    };
    // Each row breaks one need of its element. Points must come in pairs, so "1,2,3" is refused; a
    // number may have no exponent ("1e2"), no plus sign ("+2") and no bare dot at its end ("5."),
    // and may not pass 32767 in either direction ("32767.01", "-40000"). A missing or empty
    // picture, text or link refuses the element too.
    const struct {
        const char* element;
        OXMAttrMap attributes;
    } refused[] = {
        {"zam:polyline", {}},
        {"zam:polyline", {{"points", ""}}},
        {"zam:polyline", {{"points", "1,2,3"}}},
        {"zam:polyline", {{"points", "1,2,3,x"}}},
        {"zam:polyline", {{"points", "1,2,,4"}}},
        {"zam:polyline", {{"points", "1e2,2"}}},
        {"zam:polyline", {{"points", "1,2,32767.01,4"}}},
        {"zam:polyline", {{"points", "1,-40000"}}},
        {"zam:polyline", {{"points", "5.,1"}}},
        {"zam:polyline", {{"points", "1,2,-,4"}}},
        {"zam:line", {{"x1", "1"}, {"y1", "1"}, {"x2", "2"}}},
        {"zam:line", {{"x1", "1"}, {"y1", "1"}, {"x2", "2"}, {"y2", "+2"}}},
        {"zam:rectangle", with({}, "width")},
        {"zam:rectangle", with({{"height", "4px"}})},
        {"zam:ellipse", with({}, "x")},
        {"zam:triangle", with({{"y", ".5."}})},
        {"zam:image", with({})},
        {"zam:image", with({{"image", "a.png"}}, "height")},
        {"zam:text", with({{"text", ""}})},
        {"zam:link", with({{"link", "a.pdf"}})},
        {"zam:link", with({{"height", "1"}})},
        {"zam:video", with({{"link", ""}, {"height", "1"}})},
    };
    for (const auto& item : refused) {
        // The element is the only member of a group, so refusing it must remove the group as well
        // and leave an empty page.
        EXPECT_EQ(pageWithItems({groupNode({}, {shapeNode(item.element, item.attributes)})}),
            "<zam:page bg-color=\"#FFFFFFFF\"/>")
            << item.element;
        // Exactly one name is expected in every round, so the call has to empty the list as it
        // returns it. The group that vanished along with its member is not reported.
        EXPECT_EQ(tools().takePartlyReadElements(), std::vector<std::string> {item.element}) << item.element;
    }
    EXPECT_EQ(pageWithItems({shapeNode("zam:polyline", {{"points", "1,-2.5,1.2.3,4"}}),
                  shapeNode("zam:link", with({{"link", "a.pdf"}, {"height", "1"}})),
                  shapeNode("zam:image", with({{"image", "a.png"}}))}),
        "<zam:page bg-color=\"#FFFFFFFF\"><zam:polyline points=\"1,-2.5,1.2.3,4\"/>"
        "<zam:link x=\"1\" y=\"-2.5\" width=\"3\" height=\"1\" link=\"a.pdf\"/>"
        "<zam:image x=\"1\" y=\"-2.5\" width=\"3\" height=\"0\" image=\"a.png\"/></zam:page>");
    // The limit itself is allowed on both sides. Numbers are checked but copied as text, so
    // "00012" keeps its zeros and "-32767.0" its decimal.
    EXPECT_EQ(pageWithItems({shapeNode("zam:polyline", {{"points", "-9999.999,32767,-32767.0,00012"}})}),
        "<zam:page bg-color=\"#FFFFFFFF\"><zam:polyline points=\"-9999.999,32767,-32767.0,00012\"/></zam:page>");
}

TEST_F(NativeWriterTest, GroupNameOnANodeThatIsNoGroupEndsTheConversion)
{
    CXMLDocument reader;
    auto page = std::make_shared<CXMLPage>();
    // shapeNode makes a plain shape that merely carries the group's name, so it cannot be cast to
    // a group. Unlike an unknown name, which is skipped, this stops the whole conversion.
    page->addShape(shapeNode("zam:g", {}));
    reader.addPage(page);
    // A try block is used because the message is checked as well as the type; FAIL() is reached
    // only when nothing was thrown.
    try {
        writtenContent(reader);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "group cast error");
    }
}

// One shape writer run: element picks the writer from the table in the test, attributes are what
// the reader node holds, and written is the exact element text.
struct ShapeCase {
    const char* title;
    const char* element;
    OXMAttrMap attributes;
    const char* written;
};

TEST_F(NativeWriterTest, ShapeWritersWriteTheirAttributesInTheirOrder)
{
    // Line styles depend on the presence of "isNative", not on its value: a polyline with dash
    // pattern "4,2" loses it without the marker and keeps it with an empty one. The marker itself
    // is not written. Empty values are left out, as with the image's width. Which styles pass also
    // depends on the shape: a rectangle keeps its join but no line ends, and a triangle takes no
    // line styles even with the marker.
    const ShapeCase cases[] = {
        {"empty map", "zam:line", {}, "<zam:line/>"},
        {"line ends in x1, x2, y1, y2 order", "zam:line",
            {{"y2", "4"}, {"x2", "3"}, {"y1", "2"}, {"x1", "1"}, {"fill", "none"}, {"stroke-dasharray", "1"}},
            "<zam:line x1=\"1\" x2=\"3\" y1=\"2\" y2=\"4\"/>"},
        {"line styles with the marker", "zam:line",
            {{"isNative", "1"}, {"stroke-lineshape-end", "e"}, {"stroke-lineshape-start", "s"}, {"stroke-linecap", "c"},
                {"stroke-dasharray", "d"}, {"stroke-linejoin", "j"}, {"infinity", "0"}},
            "<zam:line stroke-dasharray=\"d\" stroke-linecap=\"c\" stroke-lineshape-start=\"s\" "
            "stroke-lineshape-end=\"e\" infinity=\"0\"/>"},
        {"polyline dash pattern without the marker", "zam:polyline",
            {{"points", "1,2"}, {"stroke-dasharray", "4,2"}, {"transform", "rotate(1)"}},
            "<zam:polyline points=\"1,2\" transform=\"rotate(1)\"/>"},
        {"polyline with an empty marker", "zam:polyline",
            {{"isNative", ""}, {"stroke-width", "2"}, {"stroke-dasharray", "4,2"}, {"transform", "rotate(1)"}},
            "<zam:polyline stroke-width=\"2\" stroke-dasharray=\"4,2\" transform=\"rotate(1)\"/>"},
        {"empty dash pattern is left out", "zam:polyline",
            {{"isNative", "1"}, {"stroke-width", "2"}, {"stroke-dasharray", ""}, {"stroke-linecap", "round"}},
            "<zam:polyline stroke-width=\"2\" stroke-linecap=\"round\"/>"},
        {"rectangle joins but no line shapes", "zam:rectangle",
            {{"isNative", "1"}, {"stroke-lineshape-start", "s"}, {"stroke-linejoin", "miter"}, {"height", "4"},
                {"x", "1"}, {"rectangle-type", "square"}, {"infinity", "0"}},
            "<zam:rectangle x=\"1\" height=\"4\" rectangle-type=\"square\" stroke-linejoin=\"miter\" infinity=\"0\"/>"},
        {"ellipse dash and cap only", "zam:ellipse",
            {{"isNative", "1"}, {"stroke-linejoin", "j"}, {"stroke-linecap", "c"}, {"stroke-dasharray", "d"},
                {"ellipse-type", "circle"}, {"width", "3"}},
            "<zam:ellipse width=\"3\" ellipse-type=\"circle\" stroke-dasharray=\"d\" stroke-linecap=\"c\"/>"},
        {"triangle has no line styles", "zam:triangle",
            {{"isNative", "1"}, {"stroke-dasharray", "d"}, {"triangle-type", "upper"}, {"fill", "none"}, {"y", "2"}},
            "<zam:triangle y=\"2\" fill=\"none\" triangle-type=\"upper\"/>"},
        {"image without width", "zam:image",
            {{"image", "./images/a.png"}, {"infinity", "0"}, {"height", "4"}, {"width", ""}, {"y", "2"}, {"x", "1"},
                {"stroke", "#FF000000"}},
            "<zam:image x=\"1\" y=\"2\" height=\"4\" infinity=\"0\" image=\"./images/a.png\"/>"},
        {"text", "zam:text",
            {{"infinity", "0"}, {"transform", "rotate(0)"}, {"bg-color", "none"}, {"text", "e30="}, {"height", "4"},
                {"width", "3"}, {"y", "2"}, {"x", "1"}, {"fill", "none"}},
            "<zam:text x=\"1\" y=\"2\" width=\"3\" height=\"4\" text=\"e30=\" bg-color=\"none\" "
            "transform=\"rotate(0)\" "
            "infinity=\"0\"/>"},
        {"link", "zam:link",
            {{"link", "l"}, {"fill", "f"}, {"image", "i"}, {"text", "t"}, {"infinity", "0"}, {"transform", "r"},
                {"x", "1"}, {"stroke", "s"}},
            "<zam:link x=\"1\" transform=\"r\" infinity=\"0\" text=\"t\" image=\"i\" fill=\"f\" link=\"l\"/>"},
        {"video", "zam:video", {{"link", "a&b"}, {"infinity", "1"}, {"transform", "r"}, {"height", "4"}},
            "<zam:video height=\"4\" transform=\"r\" infinity=\"1\" link=\"a&amp;b\"/>"},
    };
    // The table holds functions and not finished writers, so every case starts with a new writer
    // and an empty m_ptree; a shared one could carry attributes from one case into the next.
    const std::map<std::string, std::function<std::shared_ptr<CXMLShape>()>> writers = {
        {"zam:polyline", [] { return std::make_shared<CNativePolyLineWriter>(); }},
        {"zam:rectangle", [] { return std::make_shared<CNativeRectWriter>(); }},
        {"zam:ellipse", [] { return std::make_shared<CNativeEllipseWriter>(); }},
        {"zam:line", [] { return std::make_shared<CNativeLineWriter>(); }},
        {"zam:triangle", [] { return std::make_shared<CNativeTriangleWriter>(); }},
        {"zam:image", [] { return std::make_shared<CNativeImageWriter>(); }},
        {"zam:text", [] { return std::make_shared<CNativeTextWriter>(); }},
        {"zam:link", [] { return std::make_shared<CNativeLinkWriter>(); }},
        {"zam:video", [] { return std::make_shared<CNativeVideoWriter>(); }},
    };
    for (const auto& testCase : cases) {
        // at() throws for an element name without a writer, so a new case with a mistyped name
        // cannot pass unnoticed.
        const auto writer = writers.at(testCase.element)();
        EXPECT_EQ(writtenElement(*writer, testCase.attributes), testCase.written) << testCase.title;
    }
}

TEST_F(NativeWriterTest, RectParamsGoInFrontOfTheList)
{
    // The list is changed in place: the four box names go in front with empty values, and the
    // existing "fill" entry keeps its value and moves to the end. The order counts because
    // attributes are written in list order.
    std::vector<std::pair<std::string, std::string>> list = {{"fill", "none"}};
    CNativeShapeWriter::insertRectParams(list);
    EXPECT_EQ(list,
        (std::vector<std::pair<std::string, std::string>> {
            {"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}, {"fill", "none"}}));
}

} // namespace
