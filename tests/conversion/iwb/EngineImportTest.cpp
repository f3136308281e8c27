/*
 * Runs whole IWB packages through COXMEngine and checks the native document that comes out. The
 * fixture installs a COXMToolsMac as the tool and registers ImportConverter for ".iwb" before each
 * test body runs. A test then writes a package into its temporary folder, lets readProcess convert
 * it, and reads content.xml and the pictures back from the engine's data path. Expected sizes
 * depend on the display resolution given in SetUp.
 */
#include <cstdint>
#include <memory>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "IwbFixtures.h"
#include "IwbTestSupport.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/testkit/GuiEnvironment.h"

namespace {

using namespace iwbtest;
namespace pt = boost::property_tree;

// A namespace-scope constant, so the call runs during static initialisation, ahead of the tests.
const auto* const kGuiEnvironment = testkit::addGuiEnvironment("iwbtest");

// The IWB converter with the stand-in native writer.
class ImportConverter : public CCFFConverter {
protected:
    std::unique_ptr<CXMLWriterFactory> createNativeWriterFactory() override
    {
        return std::make_unique<TreeWriterFactory>();
    }
};

// Pixel size of a PNG file, from its header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file)
{
    const std::string bytes = readFile(file);
    // The length test comes first because compare throws when its start lies past the end. 24
    // bytes reach just past the height field, and the comparison starts at 1 to skip the
    // signature's leading non-text byte.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    const auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // PNG stores numbers with the high byte first, so 00 00 05 00 gives 5 << 8 = 1280. The
            // cast keeps bytes above 0x7F from being sign-extended.
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return {number(16), number(20)};
}

class EngineImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        m_tools = std::make_shared<COXMToolsMac>();
        m_tools->setWorkingPath(m_root.path() / "work");
        m_tools->setCallback([](std::int32_t, OXMCallbackParams, void*) {});
        // TallPageIsCutToTwiceTheDisplayHeight relies on this height: 2 * 1080 = 2160.
        m_tools->setDisplayResolution("1920", "1080");
        COXMTools::initTool(m_tools);
    }
    void TearDown() override { COXMTools::destroyTool(); }

    // Imports the package through the engine; answers the native tree.
    pt::ptree import(const std::map<std::string, std::string>& files)
    {
        const fs::path package = m_root.path() / "sample.iwb";
        makePackage(package, files);
        COXMEngine engine;
        engine.setReadSrcPath(package);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is
        // recorded and the code still goes on to content.xml.
        EXPECT_TRUE(engine.readProcess());
        m_data = engine.getDataPath();
        pt::ptree tree;
        readXMLFile(m_data / "content.xml", tree);
        return tree;
    }

    // Declared first and so destroyed last, after the tools and the registration that are used
    // with it.
    TemporaryFolder m_root;
    std::shared_ptr<COXMTools> m_tools;
    fs::path m_data;
    COXMConverterTable::ScopedRegistration m_registration {
        ".iwb", [] { return std::unique_ptr<CBaseConverter>(std::make_unique<ImportConverter>()); }};
};

TEST_F(EngineImportTest, SamplePackageOpensWithDrawnShapesAndRichText)
{
    const pt::ptree tree = import(samplePackageFiles(Spelling::prefixed));
    const auto elements = nativeElements(tree);
    ASSERT_EQ(elements.size(), 13u);

    // Polygon, circle and ellipse arrive as pictures: the circle of radius 50 with its stroke of 2 and the
    // ellipse of radii 80 and 40 without a stroke at their boxes' sizes, the polygon at its drawn box.
    EXPECT_EQ(elements[4].attributes.at("image"), "./images/diagram_1.png");
    const auto polygon = pngSize(m_data / "images" / "diagram_1.png");
    EXPECT_EQ(std::to_string(polygon.first) + ".000000", elements[4].attributes.at("width"));
    EXPECT_EQ(std::to_string(polygon.second) + ".000000", elements[4].attributes.at("height"));
    // The corners span x from 300 to 400, so the drawing is at least 100 wide. The exact size is
    // left open and only has to agree with the element's attributes.
    EXPECT_GE(polygon.first, 100u);
    EXPECT_EQ(elements[5].attributes.at("image"), "./images/diagram_2.png");
    // 104 is the diameter of 100 plus the stroke width of 2 on both sides.
    EXPECT_EQ(pngSize(m_data / "images" / "diagram_2.png"), (std::pair<std::uint32_t, std::uint32_t> {104, 104}));
    EXPECT_EQ(elements[6].attributes.at("image"), "./images/diagram_3.png");
    EXPECT_EQ(pngSize(m_data / "images" / "diagram_3.png"), (std::pair<std::uint32_t, std::uint32_t> {160, 80}));

    EXPECT_EQ(readFile(m_data / "images" / "photo.png"), "photo bytes");
    EXPECT_EQ(readFile(m_data / "media" / "clip.mov"), "movie bytes");

    const OXMTextRunList runs = OXMToolsConvertBase64TextDataToString(elements[9].attributes.at("text"));
    expectSampleTextRuns(runs);
    // The ASSERT inside expectSampleTextRuns only leaves that helper, so the size is checked again
    // before runs[2] is read.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].at("textDecoration"), "underline");
    const OXMTextRunList link = OXMToolsConvertBase64TextDataToString(elements[11].attributes.at("text"));
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].at("CDATA"), "Open the notes");
    EXPECT_EQ(link[0].at("fill"), "#0000FF");
}

TEST_F(EngineImportTest, BackgroundPictureIsDrawnAtPageSize)
{
    // The picture's bytes cannot be decoded, yet a PNG of 1280 by 800 is still expected, not one
    // of the element's own 400 by 300.
    const pt::ptree tree = import(
        {{"content.xml",
             iwbDocument(iwbPage("<svg:image id=\"b\" xlink:href=\"images/bg.png\" x=\"0\" y=\"0\" width=\"400\""
                                 " height=\"300\"/>"),
                 elementRecord(Spelling::plain, "ref=\"b\" background=\"true\" background-posture=\"scaled-to-fit\""))},
            {"images/bg.png", "not really a picture"}});
    const OXMAttrMap page = getAttrMap(findElement(tree.get_child("zam"), "zam:page"));
    EXPECT_EQ(page.at("bg-image"), "./images/bgImage_1.png");
    EXPECT_EQ(pngSize(m_data / "images" / "bgImage_1.png"), (std::pair<std::uint32_t, std::uint32_t> {1280, 800}));
}

TEST_F(EngineImportTest, TallPageIsCutToTwiceTheDisplayHeight)
{
    const pt::ptree tree = import({{"content.xml", iwbDocument(iwbPage("", "800", "3000"))}});
    const OXMAttrMap root = getAttrMap(tree.get_child("zam"));
    EXPECT_EQ(root.at("width"), "1080.000000");
    EXPECT_EQ(root.at("height"), "2160.000000");
}

TEST_F(EngineImportTest, APackageWithTwoContentEntriesOpensTheOneUnpackedLast)
{
    // "content.xml" is read while it is unpacked; a second entry of the name is the file that stays.
    const fs::path package = m_root.path() / "twice.iwb";
    // import() takes a map, which cannot hold the same name twice, hence the raw list and the
    // separate engine. One page against two tells which entry stayed.
    makeRawPackage(
        package, {{"content.xml", iwbDocument(iwbPage(""))}, {"content.xml", iwbDocument(iwbPage("") + iwbPage(""))}});
    COXMEngine engine;
    engine.setReadSrcPath(package);
    ASSERT_TRUE(engine.readProcess());
    pt::ptree tree;
    readXMLFile(engine.getDataPath() / "content.xml", tree);
    EXPECT_EQ(tree.get_child("zam").count("zam:page"), 2u);
}

TEST_F(EngineImportTest, RegisteredConverterServesIwbFiles)
{
    // ImportConverter is a CCFFConverter too, so the cast below would also accept the fixture's
    // converter; this entry is set over it first.
    COXMConverterTable::ScopedRegistration original(".iwb", nullptr);
    CCFFRegisterConverter();
    COXMEngine engine;
    EXPECT_NE(dynamic_cast<CCFFConverter*>(engine.createConverter("a.iwb").get()), nullptr);
}

} // namespace
