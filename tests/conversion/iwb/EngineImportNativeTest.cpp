// An IWB package opened end to end: the engine with the platform's tools and the real converter writes the
// native folder, and the application's native content reader builds the document from that folder.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMFormatConverter.h"
#include "04_Quillan/Document/ZAMNativeFormat.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "IwbFixtures.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/testkit/ConversionTest.h"
#include "conversion/testkit/GuiEnvironment.h"
#include "conversion/testkit/TestDocuments.h"
#include "platform/graphics/Image.h"

namespace {

using namespace iwbtest;
namespace pt = boost::property_tree;

// Initialised at namespace scope, so the environment is added before main runs the tests. The call
// is what counts; no test reads the pointer.
const auto* const kGuiEnvironment = testkit::addGuiEnvironment("iwbnative");

// The element names of a container's children, members of groups in parentheses after the group.
std::string outline(const pt::ptree& container)
{
    // Builds the text depth first, with one space between siblings. A group holding a polyline and
    // a line, followed by a rectangle, gives "zam:g(zam:polyline zam:line) zam:rectangle"; a
    // container without elements gives an empty string, and an empty group "zam:g()".
    std::string text;
    for (const auto& [name, child] : container) {
        // The attributes sit among the children as a node of their own and would otherwise be
        // listed as an element.
        if (name == "<xmlattr>") {
            continue;
        }
        text += (text.empty() ? "" : " ") + name;
        if (name == "zam:g") {
            text += "(" + outline(child) + ")";
        }
    }
    return text;
}

// The same outline of a page's drawing objects by class.
std::string outline(const ZAMGraphicList& graphics)
{
    std::string text;
    for (const auto& graphic : graphics) {
        text += (text.empty() ? "" : " ") + std::string(graphic->className());
        // The cast yields null for objects that are no group, so just groups get parentheses. The
        // notation matches the overload for XML, which lets a test compare the nesting in the file
        // with the nesting in the document.
        if (const auto* group = dynamic_cast<const ZAMGrouping*>(graphic.get())) {
            text += "(" + outline(group->childGraphics().list()) + ")";
        }
    }
    return text;
}

std::vector<pt::ptree> pagesOf(const pt::ptree& root)
{
    // Holds copies of the page subtrees, in document order, so the result does not depend on the
    // tree it was taken from.
    std::vector<pt::ptree> pages;
    for (const auto& [name, child] : root) {
        if (name == "zam:page") {
            pages.push_back(child);
        }
    }
    return pages;
}

// The platform's tools as the application installs them, the real IWB converter on ".iwb", and an
// engine that imports into its native folder.
class EngineImportNativeTest : public testkit::ConversionTest {
protected:
    // workingPath() comes from the base class, which is fully built before m_tools is.
    EngineImportNativeTest() : m_tools(workingPath(), std::make_shared<COXMToolsMac>())
    {
        // The import writes this name into the native root's "application" attribute, where the
        // sample test looks for it.
        m_tools.tools().setAppName("Tavorin Quillan");
        m_tools.tools().setDisplayResolution("1920", "1080");
    }

    // Imports a package of the files; answers the native folder.
    boost::filesystem::path importFiles(const std::map<std::string, std::string>& files)
    {
        // The package has the same name on each call, so a test that imports in a loop replaces
        // the package and reuses the one engine; what an earlier round left behind must not show
        // in the next.
        const auto package = folder() / "given.iwb";
        makePackage(package, files);
        m_engine.setReadSrcPath(package);
        // Not fatal, since a function that returns a value cannot use ASSERT: after a failed
        // import the path is still returned and the caller's own checks go on to fail.
        EXPECT_TRUE(m_engine.readProcess());
        return m_engine.getDataPath();
    }

    // Reads the native folder with the application's reader.
    struct Opened {
        // Outcome of one read. The result and the error are kept apart because a read can succeed
        // and still carry an error, as when pages beyond the limit are skipped.
        bool result = false;
        platform::Error error;
        std::shared_ptr<ZAMDocument> document = std::make_shared<ZAMDocument>();
        platform::Value::Dictionary userInfo;
    };
    // Needs no fixture state: the folder is the whole input, and each call uses a new converter
    // and a new document, so nothing carries over between reads.
    static Opened open(const boost::filesystem::path& data)
    {
        Opened opened;
        ZAMFormatConverter converter(std::nullopt, data.native(), nullptr);
        opened.result = converter.convertFromZAMFormat(*opened.document, &opened.error);
        // Taken after the conversion and before the converter goes out of scope, since the details
        // are asked of the converter, not of the error.
        opened.userInfo = converter.errorUserInfo();
        return opened;
    }

    // Imports the sample package; answers the native folder.
    boost::filesystem::path importSample()
    {
        auto files = samplePackageFiles(Spelling::prefixed);
        // Replaces the sample's entry with a real PNG of 32 by 24 pixels, so the picture can be
        // decoded and its bytes compared after the import.
        files["images/photo.png"] = testkit::pngBytes(32, 24);
        const auto package = folder() / "sample.iwb";
        makePackage(package, files);
        m_engine.setReadSrcPath(package);
        EXPECT_TRUE(m_engine.readProcess());
        return m_engine.getDataPath();
    }

    // The order is deliberate: the tools and the converter registration exist before the engine is
    // built and are destroyed after it.
    testkit::ScopedTools m_tools;
    COXMConverterTable::ScopedRegistration m_registration {
        ".iwb", [] { return std::unique_ptr<CBaseConverter>(std::make_unique<CCFFConverter>()); }};
    COXMEngine m_engine;
};

TEST_F(EngineImportNativeTest, SamplePackageBecomesNativeFolder)
{
    const auto data = importSample();

    // The native content: root, pages and their elements, nested as the group records say.
    pt::ptree tree;
    readXMLFile(data / "content.xml", tree);
    const pt::ptree root = tree.get_child("zam");
    const OXMAttrMap rootAttributes = getAttrMap(root);
    EXPECT_EQ(rootAttributes.at("version"), "1.0");
    EXPECT_EQ(rootAttributes.at("xmlns:zam"), "http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_EQ(rootAttributes.at("application"), "Tavorin Quillan");
    EXPECT_EQ(rootAttributes.at("file-type"), "zam-data");
    EXPECT_EQ(rootAttributes.at("width"), "1280.000000");
    EXPECT_EQ(rootAttributes.at("height"), "800.000000");

    const auto pages = pagesOf(root);
    ASSERT_EQ(pages.size(), 2u);
    // The full nesting is compared in one string, so a misplaced, missing or extra element fails
    // here before the lookups by index below.
    EXPECT_EQ(outline(pages[0]), "zam:g(zam:polyline zam:line) zam:rectangle zam:image zam:image");
    EXPECT_EQ(outline(pages[1]), "zam:image zam:g(zam:image zam:text) zam:video zam:link zam:polyline");
    // The background rectangle is the first page's colour, not a drawing element.
    EXPECT_EQ(getAttrMap(pages[0]).at("bg-color"), "#ffFFFFEE");
    EXPECT_EQ(getAttrMap(pages[1]).at("bg-color"), "#ffffffff");

    // The list is flat, with a group before its members. Page 0 fills 0 to 5: group, polyline,
    // line, rectangle and two pictures. Page 1 fills 6 to 12: picture, group with picture and
    // text, video, link and polyline.
    const auto elements = nativeElements(tree);
    ASSERT_EQ(elements.size(), 13u);
    const auto& polyline = elements[1].attributes;
    EXPECT_EQ(polyline.at("points"), "10.000000,10.000000,50.000000,60.000000,90.000000,20.000000");
    EXPECT_EQ(polyline.at("stroke"), "#ffFF0000");
    EXPECT_EQ(polyline.at("stroke-linecap"), "round");
    const auto& line = elements[2].attributes;
    EXPECT_EQ((std::vector<std::string> {line.at("x1"), line.at("y1"), line.at("x2"), line.at("y2")}),
        (std::vector<std::string> {"100.000000", "500.000000", "300.000000", "550.000000"}));
    // The alpha comes first: 80 is about half opaque, and 0000FF is blue.
    EXPECT_EQ(line.at("stroke"), "#800000FF");
    EXPECT_EQ(line.at("stroke-lineshape-end"), "arrow");
    const auto& rectangle = elements[3].attributes;
    // Compared as text: the position carries six decimals, while the width and height have none.
    EXPECT_EQ((std::vector<std::string> {
                  rectangle.at("x"), rectangle.at("y"), rectangle.at("width"), rectangle.at("height")}),
        (std::vector<std::string> {"100.000000", "100.000000", "200", "100"}));
    EXPECT_EQ(rectangle.at("transform"), "rotate(30.000000)");

    // Polygon, circle and ellipse arrive as pictures of their drawn sizes, their PNG files in "images".
    struct Picture {
        std::size_t element;
        std::string file;
        std::string width;
        std::string height;
    };
    // The polygon's exact size is not fixed in this test. Its picture has to load and be at least
    // 100 wide, and the table below takes the expected size from the element itself, so for this
    // row the real check is that the PNG file has the size the element claims.
    const auto polygonPicture = platform::Image::imageWithContentsOfFile((data / "images" / "diagram_1.png").native());
    ASSERT_TRUE(polygonPicture);
    EXPECT_GE(polygonPicture->size().width, 100.0);
    const Picture pictures[] = {
        {4, "diagram_1.png", elements[4].attributes.at("width"), elements[4].attributes.at("height")},
        {5, "diagram_2.png", "104.000000", "104.000000"},
        {6, "diagram_3.png", "160.000000", "80.000000"},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.file);
        const auto& attributes = elements[picture.element].attributes;
        EXPECT_EQ(elements[picture.element].name, "zam:image");
        EXPECT_EQ(attributes.at("image"), "./images/" + picture.file);
        EXPECT_EQ(attributes.at("width"), picture.width);
        EXPECT_EQ(attributes.at("height"), picture.height);
        const auto image = platform::Image::imageWithContentsOfFile((data / "images" / picture.file).native());
        ASSERT_TRUE(image);
        // The pixel size is turned into the file's spelling, so 104.0 becomes "104.000000". The
        // cast drops a fraction, which the comparison would therefore not notice.
        EXPECT_EQ(std::to_string(static_cast<int>(image->size().width)) + ".000000", picture.width);
        EXPECT_EQ(std::to_string(static_cast<int>(image->size().height)) + ".000000", picture.height);
    }
    // With a picture of 104 by 104, this corner puts the centre at 548 + 52 = 600 and 148 + 52 =
    // 200.
    EXPECT_EQ(elements[5].attributes.at("x"), "548.000000");
    EXPECT_EQ(elements[5].attributes.at("y"), "148.000000");

    // A file taken over from the package is named without "./", unlike the pictures the import
    // draws, whose names start with "./images/".
    EXPECT_EQ(elements[8].attributes.at("image"), "images/photo.png");
    EXPECT_EQ(testkit::readFile(data / "images" / "photo.png"), testkit::pngBytes(32, 24));
    EXPECT_EQ(elements[10].attributes.at("link"), "media/clip.mov");
    EXPECT_EQ(testkit::readFile(data / "media" / "clip.mov"), "movie bytes");
    EXPECT_EQ(elements[11].attributes.at("link"), "images/doc.pdf");
    // Elements 9 and 11 are the text and the link. Here it is enough that they carry rich text;
    // the next test reads the characters and formats of the text.
    for (const std::size_t text : {9u, 11u}) {
        EXPECT_FALSE(elements[text].attributes.at("text").empty()) << elements[text].name;
    }
}

TEST_F(EngineImportNativeTest, ApplicationReadsTheImportedFolder)
{
    const auto data = importSample();
    auto document = std::make_shared<ZAMDocument>();
    platform::Error error;
    // Built here instead of through open(), because the checks below ask the converter itself
    // which items and values it found illegal.
    ZAMFormatConverter converter(std::nullopt, data.native(), nullptr);
    ASSERT_TRUE(converter.convertFromZAMFormat(*document, &error));
    // Nothing is dropped and nothing is out of range: the second page's polyline has no stroke width
    // in the package and gets SVG's default width 1, so the valid package reads whole.
    EXPECT_TRUE(converter.illegalGraphicItems().empty());
    EXPECT_TRUE(converter.invalidSettingValues().empty());
    EXPECT_EQ(error.code, 0) << error.description;
    ASSERT_EQ(document->pages().size(), 2u);
    const ZAMGraphicList& first = document->pages()[0]->graphics();
    const ZAMGraphicList& second = document->pages()[1]->graphics();
    EXPECT_EQ(outline(first), "ZAMGrouping(ZAMBezierPath ZAMLinePath) ZAMRectanglePath ZAMImage ZAMImage");
    EXPECT_EQ(outline(second), "ZAMImage ZAMGrouping(ZAMImage ZAMText) ZAMVideo ZAMLink ZAMBezierPath");
    // Fatal, because the lookups by index below would run past the end of a shorter list.
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 5u);

    // A cast to a reference throws when the object has another class, so a wrong type fails the
    // test instead of being read as a picture.
    const auto& circle = dynamic_cast<const ZAMImage&>(*first[3]);
    ASSERT_TRUE(circle.contents());
    // The document has to show the size that the previous test finds in the file: 104 by 104 for
    // the circle and 160 by 80 for the ellipse.
    EXPECT_EQ(circle.contents()->size().width, 104.0);
    EXPECT_EQ(circle.contents()->size().height, 104.0);
    const auto& ellipse = dynamic_cast<const ZAMImage&>(*second[0]);
    ASSERT_TRUE(ellipse.contents());
    EXPECT_EQ(ellipse.contents()->size().width, 160.0);
    EXPECT_EQ(ellipse.contents()->size().height, 80.0);
    EXPECT_EQ(dynamic_cast<const ZAMLink&>(*second[3]).linkPath(), "images/doc.pdf");
    EXPECT_EQ(dynamic_cast<const ZAMLink&>(*second[2]).linkPath(), "media/clip.mov");
    EXPECT_EQ(second[4]->strokeWidth(), 1.0);

    // The text keeps each span's font family, size, traits and colour.
    const auto& group = dynamic_cast<const ZAMGrouping&>(*second[1]);
    ASSERT_EQ(group.childGraphics().size(), 2u);
    auto& text = dynamic_cast<ZAMText&>(*group.childGraphics()[1]);
    ASSERT_TRUE(text.hasContents());
    const platform::AttributedString& contents = text.contents();
    EXPECT_EQ(contents.string(), "Hello\nWorld");
    const platform::StringAttributes& hello = contents.attributesAtIndex(0);
    EXPECT_EQ(hello.font.family, "Nowhere Sans");
    EXPECT_EQ(hello.font.pointSize, 20.0);
    EXPECT_TRUE(hello.font.bold);
    EXPECT_FALSE(hello.font.italic);
    ASSERT_TRUE(hello.foregroundColor);
    EXPECT_EQ(hello.foregroundColor->redComponent(), 1.0);
    EXPECT_EQ(hello.foregroundColor->greenComponent(), 0.0);
    EXPECT_EQ(hello.foregroundColor->blueComponent(), 0.0);
    // "Hello" takes the indices 0 to 4 and the line break 5, so 6 is the "W" of "World".
    const platform::StringAttributes& world = contents.attributesAtIndex(6);
    EXPECT_EQ(world.font.family, "Nowhere Sans");
    EXPECT_EQ(world.font.pointSize, 24.0);
    EXPECT_FALSE(world.font.bold);
    EXPECT_TRUE(world.font.italic);
    EXPECT_EQ(world.underlineStyle, platform::UnderlineSingle);
    // Both a missing colour and an explicit black are accepted; a colour that is present must be
    // black.
    if (world.foregroundColor) {
        EXPECT_EQ(world.foregroundColor->redComponent(), 0.0);
        EXPECT_EQ(world.foregroundColor->greenComponent(), 0.0);
        EXPECT_EQ(world.foregroundColor->blueComponent(), 0.0);
    }
}

// Every number of the native file's elements is decimal text in the range the application reads.
void expectNumbersInRange(const pt::ptree& container)
{
    // Checks the children of the container, not its own attributes: called on the root, it covers
    // pages and elements but leaves the root's width and height alone. Attributes not named below
    // are passed over.
    for (const auto& [name, child] : container) {
        if (name == "<xmlattr>") {
            continue;
        }
        for (const auto& [attribute, value] : getAttrMap(child)) {
            // Names the element, attribute and value in a failure, since the range checks alone
            // report just true or false.
            SCOPED_TRACE(name + " " + attribute + "=" + value);
            if (attribute == "x" || attribute == "y" || attribute == "x1" || attribute == "y1" || attribute == "x2" ||
                attribute == "y2") {
                EXPECT_TRUE(ZAMNativeFormat::decimalValueInRange(value, -32767, 32767));
            } else if (attribute == "width" || attribute == "height") {
                // A size may be 0 but not negative, whereas positions reach equally far to both
                // sides of 0.
                EXPECT_TRUE(ZAMNativeFormat::decimalValueInRange(value, 0, 32767));
            } else if (attribute == "stroke-width") {
                // The lower bound is 1, so an element with the stroke width 0 or -3 would fail
                // here.
                EXPECT_TRUE(ZAMNativeFormat::decimalValueInRange(value, 1, 1000));
            } else if (attribute == "transform") {
                EXPECT_TRUE(ZAMNativeFormat::rotationValue(value));
            } else if (attribute == "points") {
                // The list mixes x and y values, and both have the same range, so "10,20,30,40"
                // can be checked as four separate numbers.
                for (const auto& number : splitWithSeparator(value, ",")) {
                    EXPECT_TRUE(ZAMNativeFormat::decimalValueInRange(number, -32767, 32767)) << number;
                }
            }
        }
        expectNumbersInRange(child);
    }
}

// NaN, infinity and numbers far beyond the page: each element that carries one stays out of the native
// file, the rest of the page opens.
TEST_F(EngineImportNativeTest, ElementsWithNumbersOutsideTheNativeRangesAreLeftOut)
{
    // Each element has one bad number, so a failure points at one attribute. Besides nan,
    // infinities and 1e308, there are negative sizes and a negative stroke width, which are finite
    // but below the range. The raw strings use "~" as delimiter because values such as
    // "rotate(inf)" contain a bracket followed by a quote, which would end a plain raw string
    // early.
    const std::string hostile[] = {
        R"~(<svg:rect x="nan" y="0" width="10" height="10" fill="#FF0000"/>)~",
        R"~(<svg:rect x="0" y="0" width="inf" height="10" fill="#FF0000"/>)~",
        R"~(<svg:rect x="0" y="0" width="1e308" height="10" fill="#FF0000"/>)~",
        R"~(<svg:rect x="0" y="0" width="-10" height="10" fill="#FF0000"/>)~",
        R"~(<svg:rect x="0" y="0" width="10" height="10" fill="#FF0000" transform="translate(-inf,0)"/>)~",
        R"~(<svg:line x1="0" y1="0" x2="10" y2="10" stroke="#000000" transform="rotate(inf)"/>)~",
        R"~(<svg:line x1="0" y1="0" x2="10" y2="10" stroke="#000000" stroke-width="-3"/>)~",
        R"~(<svg:line x1="0" y1="0" x2="10" y2="10" stroke="#000000" stroke-width="nan"/>)~",
        R"~(<svg:line x1="1e308" y1="0" x2="10" y2="10" stroke="#000000"/>)~",
        R"~(<svg:polyline points="0,0 1e308,5" stroke="#000000"/>)~",
        R"~(<svg:polyline points="0,0 nan,5" stroke="#000000"/>)~",
        R"~(<svg:textarea x="0" y="nan" width="100" height="20">x</svg:textarea>)~",
        R"~(<svg:image xlink:href="images/photo.png" x="0" y="0" width="-5" height="5"/>)~",
        R"~(<svg:video xlink:href="media/clip.mov" x="inf" y="0" width="5" height="5"/>)~",
    };
    // Follows the bad element on the same page and has to survive with its numbers unchanged,
    // which shows that one element is dropped and not the page.
    const std::string good = R"~(<svg:rect x="10" y="20" width="30" height="40" fill="#00FF00"/>)~";
    for (const std::string& element : hostile) {
        SCOPED_TRACE(element);
        // The picture and the movie are in the package, so the image and video cases are left out
        // because of their numbers and not because a file is missing.
        const auto data = importFiles({{"content.xml", iwbDocument(iwbPage(element + good))},
            {"images/photo.png", testkit::pngBytes(4, 4)}, {"media/clip.mov", "movie"}});
        pt::ptree tree;
        readXMLFile(data / "content.xml", tree);
        const auto pages = pagesOf(tree.get_child("zam"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(outline(pages[0]), "zam:rectangle");
        // Checks the file itself, so a bad number that the reader would tolerate or correct still
        // fails.
        expectNumbersInRange(tree.get_child("zam"));

        const Opened opened = open(data);
        EXPECT_TRUE(opened.result);
        // The bad element has to be gone before the application reads the folder, so the reader
        // has nothing left to report.
        EXPECT_EQ(opened.error.code, 0) << opened.error.description;
        ASSERT_EQ(opened.document->countPages(), 1u);
        ASSERT_EQ(opened.document->pages()[0]->graphics().size(), 1u);
        EXPECT_EQ(opened.document->pages()[0]->graphics()[0]->bounds(), platform::Rect(10, 20, 30, 40));
    }
}

TEST_F(EngineImportNativeTest, ATextTurnedBackwardsOpensTurnedForwards)
{
    const auto data = importFiles({{"content.xml",
        iwbDocument(iwbPage(R"~(<svg:textarea x="100" y="100" width="200" height="40" transform="rotate(-15)">)~"
                            "Turned</svg:textarea>"))}});
    pt::ptree tree;
    readXMLFile(data / "content.xml", tree);
    const auto elements = nativeElements(tree);
    ASSERT_EQ(elements.size(), 1u);
    // The file keeps the negative angle; it is the application's reader that turns it into a
    // positive one.
    EXPECT_EQ(elements[0].attributes.at("transform"), "rotate(-15.000000)");

    const Opened opened = open(data);
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, 0) << opened.error.description;
    ASSERT_EQ(opened.document->pages()[0]->graphics().size(), 1u);
    const auto& text = *opened.document->pages()[0]->graphics()[0];
    EXPECT_EQ(text.className(), "ZAMText");
    // -15 degrees is the same direction as 360 - 15 = 345.
    EXPECT_EQ(text.rotateDoubleValue(), 345.0);
}

TEST_F(EngineImportNativeTest, PagesBeyondTheDocumentsLimitAreReportedAndTheRestStays)
{
    std::string pages;
    for (int i = 0; i < 1000; ++i) {
        // Index 998 is the 999th page, the last one that fits. It alone has a shape, so the check
        // at the end can tell that this page was kept with its contents; index 999 is the one page
        // too many.
        pages += iwbPage(i == 998 ? R"~(<svg:rect x="1" y="2" width="3" height="4" fill="#00FF00"/>)~" : "");
    }
    const Opened opened = open(importFiles({{"content.xml", iwbDocument(pages)}}));
    // Going over the limit is a success with an error attached: the result is true, and the error
    // code says that the document was read in part.
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, ZAMFormatConverter::PartlyReadError);
    EXPECT_NE(opened.error.description.find("pages not opened beyond the 999 a document holds: 1"), std::string::npos)
        << opened.error.description;
    // The number of skipped pages is also available as a value, so a caller need not parse the
    // description: 1000 - 999 = 1.
    EXPECT_EQ(opened.userInfo.at(ZAMFormatConverter::kSkippedPageCountKey), platform::Value(1));
    ASSERT_EQ(opened.document->countPages(), 999u);
    EXPECT_EQ(opened.document->pages()[998]->graphics().size(), 1u);
}

// The files of the native folder other than "content.xml", relative, in order.
std::vector<std::string> filesBeside(const boost::filesystem::path& data)
{
    std::vector<std::string> files;
    for (const auto& entry : entriesBelow(data)) {
        // Folders end in "/" in the listing and are skipped. Just the "content.xml" at the top is
        // left out; one inside a subfolder would be listed.
        if (entry != "content.xml" && entry.back() != '/') {
            files.push_back(entry);
        }
    }
    return files;
}

// Every value of the native file that names a file: (attribute, value).
void collectFileReferences(const pt::ptree& container, std::vector<std::pair<std::string, std::string>>& found)
{
    // Fills the list in document order, an element's children in the order they stand, so a test
    // can compare it with a plain vector.
    for (const auto& [name, child] : container) {
        if (name == "<xmlattr>") {
            for (const auto& [attribute, value] : child) {
                // The two background attributes sit on pages and the others on elements. A
                // reference written under another name would not be found here.
                if (attribute == "image" || attribute == "link" || attribute == "bg-image" ||
                    attribute == "bg-image2") {
                    found.emplace_back(attribute, value.data());
                }
            }
        } else {
            collectFileReferences(child, found);
        }
    }
}

// Elements that the engine writes only as the application reads them: an element that reader would drop is left
// out with the partial-read notice, everything written is read back whole, and no picture stays that no element
// names.
TEST_F(EngineImportNativeTest, DegenerateElementsAreReadBackWholeByTheApplication)
{
    // Some of these are kept and some are left out. Of the 17 elements, nine are reported as left
    // out and eight come back from the reader: two polylines, a rectangle, the line, a picture, a
    // link and both texts.
    const std::string degenerate[] = {
        R"~(<svg:polyline stroke="#000000"/>)~",
        R"~(<svg:polyline points="" stroke="#000000"/>)~",
        R"~(<svg:polyline points="7 8" stroke="#000000"/>)~",
        R"~(<svg:polyline points="5,5" stroke="#000000"/>)~",
        R"~(<svg:polyline points="1,2 3" stroke="#000000"/>)~",
        R"~(<svg:rect x="1" y="2" fill="#FF0000"/>)~",
        R"~(<svg:rect width="0" height="0" fill="#FF0000"/>)~",
        R"~(<svg:rect x="1" y="1" width="10px" height="10" fill="#FF0000"/>)~",
        R"~(<svg:line x1="1" y1="1" x2="1" y2="1" stroke="#000000"/>)~",
        R"~(<svg:image xlink:href="images/a.png" width="10" height="10"/>)~",
        R"~(<svg:image xlink:href="images/b.png" width="wide" height="10"/>)~",
        R"~(<svg:video xlink:href="media/clip.mov" width="0" height="10"/>)~",
        R"~(<svg:video xlink:href="https://example.org/clip.mov"/>)~",
        R"~(<svg:a xlink:href="https://example.org"><svg:textarea width="0" height="0">Go</svg:textarea></svg:a>)~",
        R"~(<svg:a xlink:href="https://example.org"><svg:image xlink:href="images/c.png"/></svg:a>)~",
        R"~(<svg:textarea x="1" y="1" width="100" height="20"/>)~",
        R"~(<svg:textarea width="0" height="0">Text</svg:textarea>)~",
    };
    std::string elements;
    for (const std::string& element : degenerate) {
        elements += element;
    }
    const auto data = importFiles({{"content.xml", iwbDocument(iwbPage(elements))},
        {"images/a.png", testkit::pngBytes(4, 4)}, {"images/b.png", testkit::pngBytes(4, 4)},
        {"images/c.png", testkit::pngBytes(4, 4)}, {"media/clip.mov", "movie"}});
    // The kinds are listed in page order, one entry per element, so three lost polylines give
    // three equal entries.
    const std::vector<std::string> leftOut = m_tools.tools().takePartlyReadElements();
    EXPECT_EQ(leftOut,
        (std::vector<std::string> {"zam:polyline", "zam:polyline", "zam:polyline", "zam:rectangle", "zam:rectangle",
            "zam:image", "zam:video", "zam:video", "zam:link"}));
    // The folder keeps one file, a.png. The picture with the width "wide" and the link around
    // c.png are left out, as are both videos, so b.png, c.png and clip.mov must not stay behind
    // unused.
    EXPECT_EQ(filesBeside(data), (std::vector<std::string> {"images/a.png"}));

    const Opened opened = open(data);
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, 0) << opened.error.description;
    ASSERT_EQ(opened.document->countPages(), 1u);
    EXPECT_EQ(outline(opened.document->pages()[0]->graphics()),
        "ZAMBezierPath ZAMBezierPath ZAMRectanglePath ZAMLinePath ZAMImage ZAMLink ZAMText ZAMText");
}

// Every element kind that names a file, and page backgrounds of every posture, pointing outside the package
// (climbing out, absolute, to a file that exists) or at a file it lacks: the import reads and writes nothing
// there, leaves those elements and backgrounds out with the partial-read notice, and neither the native file nor
// the document opened from it holds a path outside the native folder; web addresses stay web addresses.
TEST_F(EngineImportNativeTest, PathsOutsideThePackageStayOutOfTheNativeFolderAndTheDocument)
{
    // A real PNG, so an import that followed one of the paths would find a picture it can read,
    // instead of failing for another reason and hiding the mistake.
    const auto secret = folder() / "secret.png";
    testkit::writeFile(secret, testkit::pngBytes(4, 4));
    const std::string absolute = secret.string();
    const std::string outside[] = {"../secret.png", "../../secret.png", absolute, "/" + absolute,
        "images/../../secret.png", "file://" + absolute, "images/missing.png"};
    // The record refers to a picture by its id and marks it as the page's background, shown in the
    // given posture.
    const auto background = [](const std::string& id, const char* posture) {
        return elementRecord(
            Spelling::plain, "ref=\"" + id + "\" background=\"true\" background-posture=\"" + posture + "\"");
    };
    std::string pages;
    std::string records;
    int id = 0;
    for (const std::string& href : outside) {
        // Four elements per path: a picture, a video, a link to the path, and a link to a web
        // address whose picture is the path.
        std::string elements = "<svg:image xlink:href=\"" + href + "\" x=\"1\" y=\"1\" width=\"10\" height=\"10\"/>" +
            "<svg:video xlink:href=\"" + href + "\" x=\"1\" y=\"1\" width=\"10\" height=\"10\"/>" +
            "<svg:a xlink:href=\"" + href +
            "\"><svg:textarea x=\"1\" y=\"1\" width=\"10\" height=\"10\">Go</svg:textarea></svg:a>" +
            "<svg:a xlink:href=\"https://example.org/a\"><svg:image xlink:href=\"" + href +
            "\" x=\"1\" y=\"1\" width=\"10\" height=\"10\"/></svg:a>";
        for (const char* posture : {"stretched-to-fill", "repeated", "scaled-to-fit", "by-position"}) {
            // The ids run from b1 to b28 across the document, so that each record refers to
            // exactly one picture.
            const std::string backgroundId = "b" + std::to_string(++id);
            pages += iwbPage(elements + "<svg:image id=\"" + backgroundId + "\" xlink:href=\"" + href +
                "\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>");
            records += background(backgroundId, posture);
            // The four elements go on the first of the four pages only; repeated on the others
            // they would be counted again in the notice below.
            elements.clear();
        }
    }
    // The counterpart that has to be kept: a leading "/" followed by a path the package does
    // contain, and two web addresses.
    pages += iwbPage(R"~(<svg:image xlink:href="/images/p.png" x="1" y="1" width="10" height="10"/>)~"
                     R"~(<svg:video xlink:href="https://example.org/v.mp4" x="1" y="1" width="10" height="10"/>)~"
                     R"~(<svg:a xlink:href="http://example.org/a"><svg:textarea x="1" y="1" width="9" height="9">)~"
                     R"~(Go</svg:textarea></svg:a>)~");
    const auto data =
        importFiles({{"content.xml", iwbDocument(pages, records)}, {"images/p.png", testkit::pngBytes(4, 4)}});
    // Per path, four elements and four backgrounds are left out, so 7 * 8 = 56 entries.
    EXPECT_EQ(m_tools.tools().takePartlyReadElements().size(), std::size(outside) * 8);

    pt::ptree tree;
    readXMLFile(data / "content.xml", tree);
    std::vector<std::pair<std::string, std::string>> references;
    collectFileReferences(tree, references);
    // The whole list is compared, so a background reference left in the file would fail too.
    // "/images/p.png" arrives as the relative "images/p.png".
    EXPECT_EQ(references,
        (std::vector<std::pair<std::string, std::string>> {
            {"image", "images/p.png"}, {"link", "https://example.org/v.mp4"}, {"link", "http://example.org/a"}}));
    EXPECT_EQ(filesBeside(data), (std::vector<std::string> {"images/p.png"}));
    // Shows that the import did not write to the file either.
    EXPECT_EQ(testkit::readFile(secret), testkit::pngBytes(4, 4));

    const Opened opened = open(data);
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, 0) << opened.error.description;
    std::vector<std::string> paths;
    for (const auto& page : opened.document->pages()) {
        EXPECT_NE(page->bgPainter().backgroundType(), 20) << "a background picture outside the package";
        for (const auto& graphic : page->graphics()) {
            // Videos are links too.
            if (const auto* link = dynamic_cast<const ZAMLink*>(graphic.get())) {
                // Both paths go into one string, separated by a space. An object without a picture
                // path ends in that space, as in the expected values below.
                paths.push_back(link->linkPath().value_or("") + " " + link->imagePath().value_or(""));
            }
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string> {"https://example.org/v.mp4 ", "http://example.org/a "}));
}

// A page set without pages is no document: the import fails instead of leaving a native folder that the
// application would refuse.
TEST_F(EngineImportNativeTest, APageSetWithoutPagesFailsTheImport)
{
    // Does not go through importFiles(), which expects the import to succeed.
    const auto package = folder() / "empty.iwb";
    makePackage(package, {{"content.xml", iwbDocument("")}});
    m_engine.setReadSrcPath(package);
    EXPECT_FALSE(m_engine.readProcess());
    EXPECT_FALSE(boost::filesystem::exists(m_engine.getDataPath() / "content.xml"));
}

// Pages are written as they convert; a page whose background picture is made after the conversion waits for it
// with every page after it. The pages stay in their order, each with what it holds, and the waiting page names
// the picture made for it.
TEST_F(EngineImportNativeTest, PagesBeforeAndAfterAPictureMadeForItsPageStayInOrderWithThePicture)
{
    const std::string line = R"(<svg:line x1="10" y1="10" x2="90" y2="90" stroke="#FF0000"/>)";
    // Page 1 holds a colour rectangle and a picture of the full page size, and the records below
    // make both of them its background.
    const std::string colouredPicture = R"~(<svg:rect id="colour" x="0" y="0" width="1280" height="800")~"
                                        R"~( fill="rgb(109,165,122)"/><svg:image id="rows")~"
                                        R"~( xlink:href="images/rows.png" x="0" y="0" width="1280" height="800"/>)~";
    const std::string records = elementRecord(Spelling::prefixed, R"(ref="colour" background="true")") +
        elementRecord(Spelling::prefixed, R"(ref="rows" background="true" background-posture="stretched-to-fill")");
    const auto data = importFiles(
        {{"content.xml",
             iwbDocument(iwbPage(line) + iwbPage(colouredPicture) + iwbPage(line + line), records, "0 0 1280 800")},
            {"images/rows.png", testkit::pngBytes(32, 24)}});

    pt::ptree tree;
    readXMLFile(data / "content.xml", tree);
    const auto pages = pagesOf(tree.get_child("zam"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(outline(pages[0]), "zam:line");
    // Both elements were taken as the background, so none is left to draw.
    EXPECT_EQ(outline(pages[1]), "");
    EXPECT_EQ(outline(pages[2]), "zam:line zam:line");
    const OXMAttrMap waiting = getAttrMap(pages[1]);
    // Fatal, because at() below would throw on a missing key.
    ASSERT_EQ(waiting.count("bg-image"), 1u);
    // The value is relative to the native folder, and the file has to exist there: a name written
    // before its picture was made, or for a picture that never came, fails here.
    EXPECT_TRUE(boost::filesystem::is_regular_file(data / waiting.at("bg-image"))) << waiting.at("bg-image");
    // The page before the waiting one must not be given the picture by mistake.
    EXPECT_EQ(getAttrMap(pages[0]).count("bg-image"), 0u);

    const Opened opened = open(data);
    EXPECT_TRUE(opened.result) << opened.error.description;
    EXPECT_EQ(opened.document->countPages(), 3u);
}

// A lesson whose long text repeats itself compresses far beyond the ratio of a zip bomb at a small size: it is
// no bomb, and opens whole.
TEST_F(EngineImportNativeTest, ALongRepetitiveTextOpensWhole)
{
    std::string text;
    // 3 << 20 is 3145728 bytes. The line has 46 characters, so the loop stops after 68386 rounds
    // at 3145756.
    while (text.size() < (std::size_t {3} << 20)) {
        text += "The same line of the lesson, again and again. ";
    }
    const auto data = importFiles({{"content.xml",
        iwbDocument(
            iwbPage(R"~(<svg:textarea x="10" y="10" width="600" height="400">)~" + text + "</svg:textarea>"))}});
    const Opened opened = open(data);
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, 0) << opened.error.description;
    ASSERT_EQ(opened.document->countPages(), 1u);
    ASSERT_EQ(opened.document->pages()[0]->graphics().size(), 1u);
    auto& read = dynamic_cast<ZAMText&>(*opened.document->pages()[0]->graphics()[0]);
    ASSERT_TRUE(read.hasContents());
    // Compares the full text, including the space at its very end, so a cut, a trimmed end or a
    // lost piece in the middle fails.
    EXPECT_EQ(read.contents().string(), text);
}

} // namespace
