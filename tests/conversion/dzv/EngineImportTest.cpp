/*
 * Runs whole imports: a generated package goes through COXMEngine, and the tests look at the
 * reported result code and at the files left in the work folder. The converter table is set up by
 * the fixture before a test body runs, since the engine needs a converter for ".dzv". The last
 * test compares the written content.xml element by element, so it covers reading, conversion,
 * picture copying and writing together.
 */
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

using namespace dzvtest;

class DZVEngineImportTest : public DZVTest {
protected:
    // Imports the package through the engine; the result code it reports.
    int open(const fs::path& package, const std::string& password)
    {
        // Path and password must be set before readProcess(). A result of -1 means that the engine
        // reported no code, which keeps that case apart from the codes the tests expect.
        COXMEngine engine;
        engine.setReadSrcPath(package);
        engine.setReadSrcPassword(password);
        engine.readProcess();
        return results().next().value_or(-1);
    }

    fs::path data() const { return work() / "data"; }

    // The table as the application sets it up, restored afterwards.
    COXMConverterTable::ScopedRegistration m_registration {".dzv", nullptr};
    // Declared after m_registration so that the table entry is put under guard before the
    // converter is registered; swapping the two would change what is restored. The comma
    // expression only serves to run the registration from a member initializer.
    const bool m_registered = (CDZVRegisterConverter(), true);
};

TEST_F(DZVEngineImportTest, ProtectedPackageOpensOnlyWithItsPassword)
{
    const fs::path package = folder() / "locked.dzv";
    writePackage(package, {{"page_001.svg", kLinePage}}, "Passw0rd");
    // A missing and a wrong password both give 4. The later success uses the same package and work
    // folder, so a refused attempt must leave nothing behind that blocks the next one.
    EXPECT_EQ(open(package, ""), 4);
    EXPECT_EQ(open(package, "password"), 4);
    EXPECT_FALSE(fs::exists(data() / "content.xml"));
    EXPECT_EQ(open(package, "Passw0rd"), 0);
    EXPECT_TRUE(fs::exists(data() / "content.xml"));
}

TEST_F(DZVEngineImportTest, UnprotectedPackagesAreNeverAskedForAPassword)
{
    const fs::path package = folder() / "plain.dzv";
    writePackage(package, {{"page_001.svg", kLinePage}});
    EXPECT_EQ(open(package, ""), 0);
    // A password given for an unlocked package is ignored and does not cause a failure.
    EXPECT_EQ(open(package, "unneeded"), 0);

    corruptFirstEntry(package);
    // Damaged data gives 5 with and without a password, so it is not confused with the 4 of a
    // locked package.
    EXPECT_EQ(open(package, ""), 5);
    EXPECT_EQ(open(package, "any"), 5);
}

} // namespace

namespace {

using Element = std::pair<std::string, OXMAttrMap>;

// The drawing elements of a page (or group) in document order, a group followed by its members.
std::vector<Element> elementsOf(const boost::property_tree::ptree& parent)
{
    std::vector<Element> elements;
    for (const auto& [name, child] : parent) {
        // The XML parser of property_tree stores attributes as a child with this name. They are
        // picked up through getAttrMap, so the child must not be listed as an element.
        if (name == "<xmlattr>") {
            continue;
        }
        elements.emplace_back(name, getAttrMap(child));
        // Members are appended directly behind their parent, which flattens the tree: the result
        // shows the order but not the depth.
        for (auto& member : elementsOf(child)) {
            elements.push_back(std::move(member));
        }
    }
    return elements;
}

std::string pageFile(const std::string& defs, const std::string& content)
{
    // 1920 / 1280 and 1200 / 800 are both 1.5, so stroke widths are scaled by 1.5 whichever side
    // is used, while coordinates stay as written.
    return svgPage(defs, content, R"(version="1.1" width="1920pt" height="1200pt")");
}

TEST_F(DZVEngineImportTest, ThreePagesOfEveryShapeOpenIntoTheNativeDocument)
{
    const std::string filled = "fill-rule:nonzero;fill:";
    // The five paths are meant to become, in this order, a polyline, a line, a triangle, a
    // rectangle and an ellipse.
    const std::string shapes = pageFile("",
        pathElement("M 0 0 L 10 5 L 20 0", strokeStyle("rgb(0%,0%,100%)", "2")) +
            pathElement("M 5 5 L 50 50 Z", "stroke:rgb(255,0,0);stroke-width:4") +
            pathElement("M 50 0 L 100 80 L 0 80 Z", filled + "rgb(0%,100%,0%)") +
            pathElement("M 0 0 L 40 0 L 40 30 L 0 30 Z", filled + "rgb(100%,0%,0%);fill-opacity:0.5",
                "matrix(0,1,-1,0,100,100)") +
            pathElement(
                "M 15 0 C 30 0 30 30 15 30 C 0 30 0 0 15 0 Z", "fill:none;stroke:rgb(0%,0%,0%);stroke-width:2"));
    // The first path after the two uses carries the marker stroke. It gives no element of its own
    // but passes its geometry to the path that follows.
    const std::string groups = pageFile("<g id=\"pair\">" +
            pathElement("M 0 0 L 10 0 L 10 10 L 0 10 Z", "fill:none;stroke:rgb(0%,0%,0%);stroke-width:1") +
            pathElement("M 0 0 L 10 10", strokeStyle("rgb(0%,0%,0%)", "1")) + "</g>",
        R"x(<use xlink:href="#pair" transform="matrix(1,0,0,1,100,50)"/>)x"
        R"x(<use xlink:href="#pair" transform="matrix(2,0,0,2,0,0)"/>)x" +
            pathElement("M 1 2 L 3 4", "stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;stroke-width:2") +
            pathElement("M 9 9 L 8 8 L 7 7", "stroke:rgb(100%,100%,0%);stroke-opacity:1"));
    // "photo" is shown through the fill of a path and becomes an image element, whereas "paper" is
    // shown by a use and becomes the page background.
    const std::string pictures = pageFile(
        R"(<image id="photo" width="40" height="30" xlink:href="photo.png"/>)"
        R"(<image id="paper" width="1280" height="800" xlink:href="backgrounds/paper.png"/>)",
        pathElement("M 200 100 L 240 100 L 240 130 L 200 130 Z", "fill:url(#photo)") + R"(<use xlink:href="#paper"/>)");
    const fs::path package = folder() / "lesson.dzv";
    writePackage(package,
        {{"page_001.svg", shapes}, {"page_002.svg", groups}, {"page_003.svg", pictures}, {"photo.png", pngBytes(4, 3)},
            {"backgrounds/paper.png", pngBytes(8, 5)}});

    // Stops the test on failure, because everything below reads the content.xml that a successful
    // import writes.
    ASSERT_EQ(open(package, ""), 0);
    const auto content = parseXML(readFile(data() / "content.xml"));
    const auto& root = content.get_child("zam");
    // The document's empty "date" attribute is expected to be absent from the written root.
    EXPECT_EQ(getAttrMap(root),
        (OXMAttrMap {{"version", "1.0"}, {"screen", "1"}, {"width", "1280"}, {"height", "800"},
            {"file-type", "zam-data"}, {"xmlns:zam", "http://www.w3.org/2001/XMLSchema-instance"}}));
    std::vector<std::pair<OXMAttrMap, std::vector<Element>>> pages;
    for (const auto& [name, page] : root) {
        if (name == "zam:page") {
            pages.emplace_back(getAttrMap(page), elementsOf(page));
        }
    }
    ASSERT_EQ(pages.size(), 3U);

    const std::string upright = "rotate(0.000000)";
    EXPECT_EQ(pages[0].first, (OXMAttrMap {{"bg-color", "#FFFFFFFF"}}));
    // The rectangle's matrix maps (x, y) to (100 - y, 100 + x), so the 40 by 30 box covers x 70 to
    // 100 and y 100 to 140 with its centre at (85, 120). Stored upright around that centre it
    // starts at (65, 105), and the quarter turn goes into "transform". The opacity 0.5 gives 127.5
    // of 255, written as 80 in hexadecimal. Shapes with a fill but no stroke take the fill colour
    // for the stroke and a width of 1 that is not scaled.
    EXPECT_EQ(pages[0].second,
        (std::vector<Element> {
            {"zam:polyline",
                {{"points", "0.000000,0.000000,10.000000,5.000000,20.000000,0.000000"}, {"stroke", "#ff0000ff"},
                    {"stroke-width", "3.000000"}, {"transform", upright}, {"infinity", "0"}}},
            {"zam:line",
                {{"x1", "5.000000"}, {"y1", "5.000000"}, {"x2", "50.000000"}, {"y2", "50.000000"},
                    {"stroke", "#FFff0000"}, {"stroke-width", "6.000000"}, {"transform", upright}, {"infinity", "0"}}},
            {"zam:triangle",
                {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "100.000000"}, {"height", "80.000000"},
                    {"fill", "#FF00ff00"}, {"stroke", "#FF00ff00"}, {"stroke-width", "1"}, {"triangle-type", "upper"},
                    {"transform", upright}, {"infinity", "0"}}},
            {"zam:rectangle",
                {{"x", "65.000000"}, {"y", "105.000000"}, {"width", "40.000000"}, {"height", "30.000000"},
                    {"fill", "#80ff0000"}, {"stroke", "#80ff0000"}, {"stroke-width", "1"},
                    {"rectangle-type", "rectangle"}, {"transform", "rotate(90.000000)"}, {"infinity", "0"}}},
            {"zam:ellipse",
                {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "30.000000"}, {"height", "30.000000"},
                    {"fill", "none"}, {"stroke", "#FF000000"}, {"stroke-width", "3.000000"}, {"ellipse-type", "circle"},
                    {"transform", upright}, {"infinity", "0"}}},
        }));

    // The width 1 times 1.5 is 1.5, yet 2.000000 is expected. The same value holds for the use
    // that doubles the group, so the matrix of a use does not widen strokes.
    const OXMAttrMap outline {{"fill", "none"}, {"stroke", "#FF000000"}, {"stroke-width", "2.000000"},
        {"rectangle-type", "square"}, {"transform", upright}, {"infinity", "0"}};
    const auto box = [&](const char* x, const char* y, const char* side) {
        OXMAttrMap attributes = outline;
        attributes.insert({{"x", x}, {"y", y}, {"width", side}, {"height", side}});
        return attributes;
    };
    const auto stroke = [&](const std::string& points) {
        return OXMAttrMap {{"points", points}, {"stroke", "#ff000000"}, {"stroke-width", "2.000000"},
            {"transform", upright}, {"infinity", "0"}};
    };
    EXPECT_EQ(pages[1].second,
        (std::vector<Element> {
            {"zam:g", {{"transform", upright}}},
            {"zam:rectangle", box("100.000000", "50.000000", "10.000000")},
            {"zam:polyline", stroke("100.000000,50.000000,110.000000,60.000000")},
            {"zam:g", {{"transform", upright}}},
            {"zam:rectangle", box("0.000000", "0.000000", "20.000000")},
            {"zam:polyline", stroke("0.000000,0.000000,20.000000,20.000000")},
            // The marker's points, transform and width with the stroke of the path after it.
            {"zam:polyline",
                {{"points", "1.000000,2.000000,3.000000,4.000000"}, {"stroke", "#ffffff00"},
                    {"stroke-width", "3.000000"}, {"transform", upright}, {"infinity", "0"}}},
        }));

    EXPECT_EQ(pages[2].first, (OXMAttrMap {{"bg-color", "#FFFFFFFF"}, {"bg-image", "./images/bgImage_1.png"}}));
    // Position and size come from the path, 200 to 240 by 100 to 130, and not from the 4 by 3
    // pixels of the file. The background leaves no element in the page.
    EXPECT_EQ(pages[2].second,
        (std::vector<Element> {{"zam:image",
            {{"x", "200.000000"}, {"y", "100.000000"}, {"width", "40.000000"}, {"height", "30.000000"},
                {"image", "./images/photo.png"}, {"transform", upright}, {"infinity", "0"}}}}));
    EXPECT_EQ(readFile(data() / "images" / "photo.png"), pngBytes(4, 3));
    ASSERT_EQ(recorder().m_backgrounds.size(), 1U);
    // The recorded bytes show that the picture was copied into place before the drawing call; the
    // recorder then overwrites that file, so its final content would not show it.
    EXPECT_EQ(recorder().m_backgrounds[0].picture, pngBytes(8, 5));
    EXPECT_TRUE(fs::exists(data() / "images" / "bgImage_1.png"));
    EXPECT_FALSE(fs::exists(folder() / "work" / "process1"));
}

} // namespace
