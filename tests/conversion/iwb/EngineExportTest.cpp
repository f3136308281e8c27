/*
 * Saves hand-written native content as an IWB package, inspects the package's members and opens it
 * again to compare the outcome with what went in. In the fixture, fillNativeFolder() writes
 * content.xml and media files into the engine's data folder, save() turns that folder into
 * board.iwb, and open() reads the same file back, after which openedContent() parses the new
 * content.xml. The order matters, because open() and packageMembers() work on the file that save()
 * leaves. Both operations report through the tools' results, which the helpers turn into a code.
 * The tests cover a whole document, markup characters, colour spelling, files outside the document
 * and failing saves.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "IwbFixtures.h"
#include "IwbTestSupport.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

// Compared with what save() and open() hand back. Both differ from the -1 those helpers give when
// no result has arrived, so a missing result passes for neither success nor failure.
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kFailure = 5;

// One run in the form the rich-text helpers take: the characters under "CDATA", the format under
// the other keys. A test names just the formats it cares about; the rest is plain black Helvetica.
OXMTextRun textRun(const std::string& text, const std::string& fill = "#000000", const std::string& weight = "normal",
    const std::string& style = "normal")
{
    return {{"CDATA", text}, {"fill", fill}, {"fontFamily", "Helvetica"}, {"fontSize", "24.00"}, {"fontStyle", style},
        {"fontWeight", weight}};
}

// Saves the engine's native folder as ".iwb" and opens the package again, with the platform's tools.
class EngineExportTest : public ::testing::Test {
protected:
    EngineExportTest() : m_tools(m_folder / "work", std::make_shared<COXMToolsMac>())
    {
        OXMSetLoggingEnabled(false);
        m_tools.tools().setDisplayResolution("1920", "1080");
    }

    // The rich text of the runs as the native folder holds it.
    static std::string richText(const OXMTextRunList& runs) { return OXMToolsCreateBase64TextData(runs); }

    // The runs go into the attribute as base64, so markup characters in a text cannot break the
    // XML around it. The y value is inserted as given and has to be decimal text already.
    std::string textElement(const OXMTextRunList& runs, const std::string& y)
    {
        return "<zam:text x=\"10.000000\" y=\"" + y + "\" width=\"300.000000\" height=\"40.000000\" text=\"" +
            richText(runs) + "\" bg-color=\"none\" transform=\"rotate(0.000000)\" infinity=\"0\"/>";
    }

    // Takes the pages as ready XML and puts them into the root without escaping. The files hold
    // short marker texts instead of real pictures or movies, so a test can recognise each one in
    // the package by its contents.
    void fillNativeFolder(const std::string& pages)
    {
        const fs::path data = m_engine.getDataPath();
        testkit::writeFile(data / "content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zam version=\"1.0\" width=\"1280.000000\" "
            "height=\"800.000000\" screen=\"1\">" +
                pages + "</zam>");
        testkit::writeFile(data / "images" / "photo.png", "photo bytes");
        testkit::writeFile(data / "images" / "bg.png", "background bytes");
        testkit::writeFile(data / "images" / "link.png", "link picture");
        testkit::writeFile(data / "images" / ".hidden.png", "hidden");
        testkit::writeFile(data / "media" / "clip.mov", "movie bytes");
        testkit::writeFile(data / "files" / "doc.pdf", "document bytes");
        // Lies directly in the test's folder, as a target for links that lead out of the document.
        testkit::writeFile(m_folder / "outside.mov", "outside movie");
    }

    std::int32_t save()
    {
        m_engine.setWriteDstPath(target());
        m_engine.write();
        // One result is taken for one operation, so that a following open() does not pick up the
        // code of this save.
        return m_tools.results().next().value_or(-1);
    }

    std::int32_t open()
    {
        m_engine.setReadSrcPath(target());
        m_engine.read();
        return m_tools.results().next().value_or(-1);
    }

    // The package's members, unpacked.
    std::map<std::string, std::string> packageMembers()
    {
        const fs::path unpacked = m_folder / "unpacked";
        // Emptied first, so that members of a package unpacked earlier in the same test cannot
        // show up as members of this one.
        fs::remove_all(unpacked);
        fs::create_directories(unpacked);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(Unzip(target().c_str(), unpacked.c_str(), nullptr, nullptr, nullptr), 0);
        return testkit::treeOf(unpacked);
    }

    // Parses whichever content.xml is in the data folder at that moment: before open() that is the
    // text from fillNativeFolder(), after it the import's output.
    pt::ptree openedContent()
    {
        pt::ptree tree;
        readXMLFile(m_engine.getDataPath() / "content.xml", tree);
        return tree;
    }

    fs::path target() const { return m_folder / "board.iwb"; }

    // Members are built in this order and destroyed in reverse. m_tools needs the folder's path,
    // and the engine comes last so that it is created after the tools and the ".iwb" converter are
    // in place and goes away before them.
    testkit::TempFolder m_folder {"iwbexport"};
    testkit::ScopedTools m_tools;
    testkit::FactorySlotGuard m_factories;
    COXMConverterTable::ScopedRegistration m_registration {
        ".iwb", [] { return std::unique_ptr<CBaseConverter>(std::make_unique<CCFFConverter>()); }};
    COXMEngine m_engine;
};

TEST_F(EngineExportTest, DocumentSurvivesTheRoundTrip)
{
    const OXMTextRunList styled {
        textRun("Hello", "#FF0000", "bold"), textRun("\n"), textRun("World", "#0000FF", "normal", "italic")};
    // Page 0 carries the drawing elements, page 1 a background picture, page 2 a background
    // pattern and page 3 no background colour. Later checks count the pages from 0 in this order.
    fillNativeFolder(
        "<zam:page bg-color=\"#FFFFFFFF\">"
        "<zam:polyline points=\"10.000000,20.000000,30.000000,40.000000,50.000000,20.000000\" stroke=\"#FFFF0000\""
        " stroke-width=\"3.000000\" stroke-lineshape-start=\"arrow\" stroke-lineshape-end=\"circle\""
        " transform=\"rotate(0.000000)\" infinity=\"0\"/>"
        "<zam:line x1=\"100.000000\" y1=\"100.000000\" x2=\"200.000000\" y2=\"150.000000\" stroke=\"#FF0000FF\""
        " stroke-width=\"2.000000\" stroke-lineshape-end=\"arrow\" transform=\"rotate(0.000000)\"/>"
        "<zam:rectangle x=\"300.000000\" y=\"100.000000\" width=\"100.000000\" height=\"50.000000\" fill=\"none\""
        " stroke=\"#FF000000\" stroke-width=\"2.000000\" rectangle-type=\"rectangle\" transform=\"rotate(0.000000)\"/>"
        "<zam:triangle x=\"300.000000\" y=\"200.000000\" width=\"100.000000\" height=\"50.000000\" fill=\"#FF00FF00\""
        " stroke=\"#FF000000\" stroke-width=\"1.000000\" triangle-type=\"upper\" transform=\"rotate(0.000000)\"/>"
        "<zam:ellipse x=\"500.000000\" y=\"100.000000\" width=\"100.000000\" height=\"100.000000\" fill=\"none\""
        " stroke=\"#FF000000\" stroke-width=\"2.000000\" ellipse-type=\"circle\" transform=\"rotate(0.000000)\"/>"
        "<zam:image x=\"10.000000\" y=\"300.000000\" width=\"100.000000\" height=\"80.000000\""
        " image=\"./images/photo.png\" transform=\"rotate(0.000000)\" infinity=\"0\"/>"
        "<zam:video x=\"200.000000\" y=\"300.000000\" width=\"160.000000\" height=\"90.000000\""
        " link=\"media/clip.mov\" transform=\"rotate(0.000000)\" infinity=\"0\"/>" +
        textElement(styled, "500.000000") +
        "<zam:link x=\"400.000000\" y=\"500.000000\" width=\"200.000000\" height=\"40.000000\" link=\"files/doc.pdf\""
        " text=\"" +
        richText({textRun("Open the notes", "#0000FF")}) +
        "\" fill=\"none\" transform=\"rotate(0.000000)\"/>"
        "<zam:g transform=\"rotate(0.000000)\">"
        "<zam:polyline points=\"600.000000,600.000000,700.000000,650.000000\" stroke=\"#FF000000\" "
        "stroke-width=\"1.000000\"/>"
        "<zam:polyline points=\"600.000000,700.000000,700.000000,750.000000\" stroke=\"#FF000000\" "
        "stroke-width=\"1.000000\"/>"
        "</zam:g>"
        "</zam:page>"
        "<zam:page bg-color=\"#FFFFFFFF\" bg-image=\"./images/bg.png\"/>"
        "<zam:page bg-color=\"#FFFFFFFF\" bg-type=\"ruled-paper-white\"/>"
        "<zam:page bg-color=\"none\"/>");

    ASSERT_EQ(save(), kSuccess);
    const auto members = packageMembers();
    EXPECT_EQ(members.count("content.xml"), 1u);
    EXPECT_EQ(members.at("images/photo.png"), "photo bytes");
    // Background pictures are named by the page's index from 0. Page 1 gets the bytes of bg.png
    // under a name of its own; for the pattern of page 2, which has no source file here, just the
    // presence of a picture is checked.
    EXPECT_EQ(members.at("images/page1.svg_BG_Image.png"), "background bytes");
    EXPECT_EQ(members.count("images/page2.svg_BG_Image.png"), 1u);
    EXPECT_EQ(members.at("media/clip.mov"), "movie bytes");
    EXPECT_EQ(members.at("files/doc.pdf"), "document bytes");
    EXPECT_EQ(members.count("images/.hidden.png"), 0u);

    ASSERT_EQ(open(), kSuccess);
    const pt::ptree tree = openedContent();
    const auto elements = iwbtest::nativeElements(tree);
    std::vector<std::string> names;
    for (const auto& element : elements) {
        if (element.page == 0) {
            names.push_back(element.name);
        }
    }
    // Rectangle, triangle and circle come back as pictures; the group keeps its two strokes.
    EXPECT_EQ(names,
        (std::vector<std::string> {"zam:polyline", "zam:line", "zam:image", "zam:image", "zam:image", "zam:image",
            "zam:video", "zam:text", "zam:link", "zam:g", "zam:polyline", "zam:polyline"}));

    // The indices follow the list above: 0 polyline, 1 line, 2 to 4 the shapes turned into
    // pictures, 5 the photo, 6 the video, 7 the text and 8 the link.
    const OXMAttrMap& polyline = elements[0].attributes;
    EXPECT_EQ(polyline.at("points"), "10.000000,20.000000,30.000000,40.000000,50.000000,20.000000");
    // Values are compared as text, so spelling counts: the alpha comes back in lower case before
    // upper-case colour digits, and the width 3.000000 comes back as 3.
    EXPECT_EQ(polyline.at("stroke"), "#ffFF0000");
    EXPECT_EQ(polyline.at("stroke-width"), "3");
    EXPECT_EQ(polyline.at("stroke-lineshape-start"), "arrow");
    EXPECT_EQ(polyline.at("stroke-lineshape-end"), "circle");
    const OXMAttrMap& line = elements[1].attributes;
    EXPECT_EQ(line.at("stroke-lineshape-end"), "arrow");
    // Went in as "./images/photo.png" and comes back without the leading "./".
    EXPECT_EQ(elements[5].attributes.at("image"), "images/photo.png");
    EXPECT_EQ(testkit::readFile(m_engine.getDataPath() / "images" / "photo.png"), "photo bytes");
    EXPECT_EQ(elements[6].attributes.at("link"), "media/clip.mov");

    // The import gives a line break the format of the text before it, so the rich text may split off an
    // empty run after it; the characters and the formats of the texts come back.
    OXMTextRunList text;
    for (const OXMTextRun& piece : OXMToolsConvertBase64TextDataToString(elements[7].attributes.at("text"))) {
        if (!piece.at("CDATA").empty()) {
            text.push_back(piece);
        }
    }
    iwbtest::expectSampleTextRuns(text);
    EXPECT_EQ(elements[8].attributes.at("link"), "files/doc.pdf");
    const OXMTextRunList linkText = OXMToolsConvertBase64TextDataToString(elements[8].attributes.at("text"));
    ASSERT_EQ(linkText.size(), 1u);
    EXPECT_EQ(linkText[0].at("CDATA"), "Open the notes");

    std::vector<OXMAttrMap> pages;
    for (const auto& [name, page] : tree.get_child("zam")) {
        if (name == "zam:page") {
            pages.push_back(getAttrMap(page));
        }
    }
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].at("bg-color"), "#ffFFFFFF");
    EXPECT_FALSE(pages[1].at("bg-image").empty());
    // The pattern went in as bg-type and comes back as a picture, so bg-image is the attribute to
    // look at.
    EXPECT_FALSE(pages[2].at("bg-image").empty());
    EXPECT_EQ(pages[3].at("bg-color"), "none");
}

TEST_F(EngineExportTest, TextsWithMarkupCharactersSurviveExactly)
{
    // Each text is awkward for XML in its own way: characters that need escaping, the end mark of
    // a CDATA section, something that looks like a closing tag, and nothing but spaces, which a
    // trimming parser would lose.
    const std::vector<std::string> texts {"a&b<c>", "]]>", "</CDATA>x", "   "};
    std::string page = "<zam:page bg-color=\"#FFFFFFFF\">";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        page += textElement({textRun(texts[i])}, std::to_string(100 * i) + ".000000");
    }
    fillNativeFolder(page + "</zam:page>");
    ASSERT_EQ(save(), kSuccess);
    ASSERT_EQ(open(), kSuccess);
    const auto elements = iwbtest::nativeElements(openedContent());
    ASSERT_EQ(elements.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const OXMTextRunList runs = OXMToolsConvertBase64TextDataToString(elements[i].attributes.at("text"));
        // One run went in, so one has to come back; a text split at a special character fails here
        // even if its characters are intact.
        ASSERT_EQ(runs.size(), 1u) << texts[i];
        EXPECT_EQ(runs[0].at("CDATA"), texts[i]);
    }
}

// Every colour attribute of a tree, with the path of its element.
void collectColours(
    const pt::ptree& tree, const std::string& path, std::vector<std::pair<std::string, std::string>>& out)
{
    for (const auto& [name, child] : tree) {
        // A property tree keeps an element's attributes in a child named "<xmlattr>"; the other
        // children are walked recursively.
        if (name == "<xmlattr>") {
            for (const auto& [attribute, value] : child) {
                if (attribute == "fill" || attribute == "stroke" || attribute == "color") {
                    // Starting from an empty path, the fill of a "g" inside "svg" is recorded as
                    // "/svg/g@fill", so a failed check names the place.
                    out.emplace_back(path + "@" + attribute, value.data());
                }
            }
        } else {
            collectColours(child, path + "/" + name, out);
        }
    }
}

TEST_F(EngineExportTest, ColoursAreWrittenAsEveryReaderReadsThemAndComeBack)
{
    fillNativeFolder("<zam:page bg-color=\"#FFF2F2F2\">"
                     "<zam:polyline points=\"0,0,10,10\" stroke=\"#80FF0000\" stroke-width=\"2\"/>"
                     "<zam:line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"none\" stroke-width=\"1\"/>" +
        textElement({textRun("grey", "#F2F2F2")}, "100.000000") +
        "<zam:text x=\"0\" y=\"0\" width=\"10\" height=\"10\" text=\"" + richText({textRun("x")}) +
        "\" bg-color=\"#FF00FF00\" transform=\"rotate(0.000000)\"/></zam:page><zam:page bg-color=\"none\"/>");
    ASSERT_EQ(save(), kSuccess);

    // In the package: "#rrggbb" or "none", nothing else.
    pt::ptree written;
    std::istringstream content(packageMembers().at("content.xml"));
    pt::read_xml(content, written);
    std::vector<std::pair<std::string, std::string>> colours;
    collectColours(written, "", colours);
    // Guards the loop below, which would pass without checking anything if no colours had been
    // collected.
    ASSERT_GE(colours.size(), 6u);
    // Accepts "#F2F2F2" with its seven characters and turns down "#80FF0000", which has nine
    // because of the alpha pair.
    const auto svgTiny = [](const std::string& colour) {
        // The parameter is unsigned char because isxdigit is undefined for most negative values,
        // which a plain char can hold.
        const auto hexadecimal = [](unsigned char digit) { return std::isxdigit(digit) != 0; };
        return colour == "none" ||
            (colour.size() == 7 && colour.front() == '#' && std::all_of(colour.begin() + 1, colour.end(), hexadecimal));
    };
    for (const auto& [where, colour] : colours) {
        EXPECT_TRUE(svgTiny(colour)) << where << "=" << colour;
    }

    ASSERT_EQ(open(), kSuccess);
    const pt::ptree tree = openedContent();
    const auto elements = iwbtest::nativeElements(tree);
    ASSERT_EQ(elements.size(), 4u);
    // The alpha 80 returns although the colour attributes checked above have no room for it, so
    // the package has to carry it apart from them.
    EXPECT_EQ(elements[0].attributes.at("stroke"), "#80FF0000");
    EXPECT_EQ(elements[1].attributes.at("stroke"), "#00000000") << "no stroke";
    const OXMTextRunList runs = OXMToolsConvertBase64TextDataToString(elements[2].attributes.at("text"));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].at("fill"), "#F2F2F2");
    EXPECT_EQ(elements[3].attributes.at("bg-color"), "#ff00FF00");
    std::vector<std::string> pageColours;
    for (const auto& [name, page] : tree.get_child("zam")) {
        if (name == "zam:page") {
            // A page without the attribute yields an empty string, so the comparison below fails
            // instead of the lookup throwing.
            pageColours.push_back(page.get("<xmlattr>.bg-color", std::string()));
        }
    }
    EXPECT_EQ(pageColours, (std::vector<std::string> {"#ffF2F2F2", "none"}));
}

TEST_F(EngineExportTest, MediaOutsideTheDocumentIsNotEmbedded)
{
    // Three ways out of the document: an absolute path, a climbing path, and a climbing path
    // behind "./". The save still has to succeed.
    fillNativeFolder("<zam:page bg-color=\"#FFFFFFFF\">"
                     "<zam:video x=\"0\" y=\"0\" width=\"10\" height=\"10\" link=\"" +
        (m_folder / "outside.mov").string() +
        "\"/>"
        "<zam:video x=\"0\" y=\"0\" width=\"10\" height=\"10\" link=\"../../outside.mov\"/>"
        "<zam:image x=\"0\" y=\"0\" width=\"10\" height=\"10\" image=\"./../../outside.mov\"/>"
        "</zam:page>");
    ASSERT_EQ(save(), kSuccess);
    for (const auto& [name, contents] : packageMembers()) {
        // Compares contents rather than names, so the outside file is caught under whatever member
        // name it might get.
        EXPECT_NE(contents, "outside movie") << name;
    }
}

TEST_F(EngineExportTest, FailedSaveKeepsThePreviousFile)
{
    testkit::writeFile(target(), "previous package");
    // A stroke width that is no finite number fails the conversion.
    fillNativeFolder("<zam:page bg-color=\"#FFFFFFFF\"><zam:polyline points=\"0,0,1,1\" stroke=\"#FF000000\""
                     " stroke-width=\"inf\"/></zam:page>");
    EXPECT_EQ(save(), kFailure);
    EXPECT_EQ(testkit::readFile(target()), "previous package");

    // A background picture that cannot be drawn fails the file step.
    fillNativeFolder("<zam:page bg-color=\"#FFFFFFFF\" bg-type=\"no-such-pattern\"/>");
    EXPECT_EQ(save(), kFailure);
    EXPECT_EQ(testkit::readFile(target()), "previous package");
    // Neither failed save may leave a writer factory behind in the shared slot.
    EXPECT_EQ(CXMLWriterFactory::sharedWriterFactory(), nullptr);
}

} // namespace
