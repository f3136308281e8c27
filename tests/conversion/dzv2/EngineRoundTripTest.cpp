/*
 * Takes documents through the engine and back and checks that pages, elements and pictures
 * survive. A native folder is saved as a package and opened again, an old-format package is
 * opened, saved in the new format and reopened, and a long package is opened to check its page
 * order. Opening and saving share the one folder data(), so a test reads the content it wants to
 * compare into memory before the next open replaces it. Expected elements first pass through
 * carried, which reduces them to what the new format can give back.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "DZV2PackageSupport.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"

namespace {

using namespace dzv2test;
using testkit::readFile;
using testkit::writeFile;

// Three pages with every drawing element the new format carries (pictures at their own size and scaled,
// turned shapes, a group), and a text and a link, which it does not carry.
const char* const kNativeContent = R"x(<?xml version="1.0" encoding="utf-8"?>
<zam version="1.0" xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" file-type="zam-data" width="1280.000000" height="800.000000" screen="1">
  <zam:page bg-color="#FFFFFFFF">
    <zam:polyline points="100.000000,100.000000,150.000000,120.000000,200.000000,100.000000" stroke="#80FF0000" stroke-width="4.000000" stroke-linecap="round" transform="rotate(0.000000)" infinity="0"/>
    <zam:line x1="10.000000" y1="20.000000" x2="110.000000" y2="70.000000" stroke="#FF0000FF" stroke-width="2.000000" stroke-linecap="round" transform="rotate(45.000000)" infinity="0"/>
    <zam:rectangle x="100.000000" y="50.000000" width="200.000000" height="100.000000" fill="#FF0000FF" rectangle-type="rectangle" stroke="#FF0000FF" stroke-width="3.000000" transform="rotate(30.000000)" infinity="0"/>
    <zam:text text="e1xydGYxXGFuc2kgSGVsbG99" x="500.000000" y="500.000000" width="120.000000" height="40.000000" transform="rotate(0.000000)" bg-color="none" infinity="0"/>
    <zam:link link="/home/user/slides.pdf" x="20.000000" y="20.000000" width="64.000000" height="64.000000" transform="rotate(0.000000)" fill="none" infinity="0"/>
    <zam:rectangle x="400.000000" y="300.000000" width="60.000000" height="60.000000" fill="none" rectangle-type="square" stroke="#FF00FF00" stroke-width="1.000000" transform="rotate(0.000000)" infinity="0"/>
  </zam:page>
  <zam:page bg-color="#FFFFFFFF">
    <zam:image x="300.000000" y="200.000000" width="64.000000" height="32.000000" image="./images/graphicimage_1.png" transform="rotate(0.000000)" infinity="0"/>
    <zam:image x="10.000000" y="10.000000" width="64.000000" height="32.000000" image="./images/graphicimage_2.png" transform="rotate(90.000000)" infinity="0"/>
    <zam:ellipse x="500.000000" y="100.000000" width="80.000000" height="40.000000" fill="#FFFFFF00" stroke="#FF000000" stroke-width="2.000000" ellipse-type="ellipse" transform="rotate(0.000000)" infinity="0"/>
    <zam:g transform="rotate(0.000000)">
      <zam:triangle x="600.000000" y="400.000000" width="100.000000" height="80.000000" fill="#FF00FF00" triangle-type="upper" stroke="#FF00FF00" stroke-width="2.000000" transform="rotate(0.000000)" infinity="0"/>
      <zam:polyline points="600.000000,500.000000,700.000000,520.000000" stroke="#FF000000" stroke-width="6.000000" stroke-linecap="round" transform="rotate(0.000000)" infinity="0"/>
    </zam:g>
  </zam:page>
  <zam:page bg-color="#FFFFFFFF">
    <zam:triangle x="50.000000" y="50.000000" width="100.000000" height="80.000000" fill="none" triangle-type="lower" stroke="#FF008000" stroke-width="5.000000" transform="rotate(270.000000)" infinity="0"/>
    <zam:ellipse x="200.000000" y="200.000000" width="50.000000" height="50.000000" fill="none" stroke="#FFFF0000" stroke-width="1.000000" ellipse-type="circle" transform="rotate(20.000000)" infinity="0"/>
  </zam:page>
</zam>
)x";

// What the new format keeps of native elements: no texts, links or groups (the members of a group stand in
// its place); squares and circles read back as rectangles and ellipses.
std::vector<NativeElement> carried(const std::vector<NativeElement>& elements)
{
    // The native list holds a group followed by its members, so dropping the "zam:g" entry alone
    // leaves the members where the group stood. The loop works on copies, and the caller's
    // elements stay as they were read.
    std::vector<NativeElement> kept;
    for (auto element : elements) {
        if (element.name == "zam:text" || element.name == "zam:link" || element.name == "zam:g") {
            continue;
        }
        auto& attributes = element.attributes;
        if (attributes.contains("rectangle-type")) {
            attributes["rectangle-type"] = "rectangle";
        }
        if (attributes.contains("ellipse-type")) {
            attributes["ellipse-type"] = "ellipse";
        }
        // Both polylines of kNativeContent name their cap, so this branch can act only on elements
        // that came from an old-format document. Such a stroke is expected to come back with the
        // round cap spelled out.
        if (element.name == "zam:polyline" && !attributes.contains("stroke-linecap")) {
            attributes["stroke-linecap"] = "round";
        }
        kept.push_back(std::move(element));
    }
    return kept;
}

class DZV2EngineRoundTripTest : public DZV2PackageTest {
protected:
    // Every page of the opened document has its drawn background picture and nothing else of its own.
    void expectDrawnBackgrounds(const NativeContent& content)
    {
        // Page numbers in picture names start at 1, so index 0 belongs to bgImage_1.png.
        for (std::size_t i = 0; i < content.pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const std::string picture = "bgImage_" + std::to_string(i + 1) + ".png";
            // The whole attribute map is compared, so an additional page attribute fails the check
            // as much as a missing one.
            EXPECT_EQ(content.pages[i].attributes,
                (OXMAttrMap {{"bg-color", "#FFFFFFFF"}, {"bg-image", "./images/" + picture}}));
            // QImage gives a null image of size 0 by 0 for a file that is missing or cannot be
            // decoded, so the size check below also covers those cases.
            const QImage drawn(QString::fromStdString((data() / "images" / picture).string()));
            EXPECT_EQ(drawn.size(), QSize(1280, 800));
        }
    }
};

TEST_F(DZV2EngineRoundTripTest, SavedDocumentOpensWithItsPagesAndElements)
{
    writeFile(data() / "content.xml", kNativeContent);
    // The first picture has the 64 by 32 size at which the page draws it. The second is 32 by 16
    // and is drawn at 64 by 32, which makes it the scaled one.
    const std::string picture = pngBytes(64, 32);
    const std::string small = pngBytes(32, 16);
    writeFile(data() / "images" / "graphicimage_1.png", picture);
    writeFile(data() / "images" / "graphicimage_2.png", small);
    // Read now, because opening the package later writes a new content.xml to the same place.
    const NativeContent saved = readNativeContent(data() / "content.xml");

    const fs::path package = folder() / "lesson.dzv2";
    ASSERT_EQ(save(package), 0);
    const auto listing = testkit::listArchive(package.string());
    ASSERT_TRUE(listing.readable);
    EXPECT_EQ(listing.comment, "version2.0_0.0");
    std::vector<std::string> names;
    for (const auto& entry : listing.entries) {
        names.push_back(entry.name);
        // The mask selects two bits and comparing with the mask demands both; a mere test for
        // nonzero would also accept 0x2 or 0x4 alone.
        EXPECT_EQ(entry.flags & 0x6, 0x6) << entry.name;
    }
    // The order of the archive is not under test, so the names are sorted. Three files for each of
    // three pages and two pictures make eleven; the text and the link add no file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> {"bgInfoPage_001", "bgInfoPage_002", "bgInfoPage_003", "graphicimage_1.png",
            "graphicimage_2.png", "page_001.svg", "page_001.svg_BG_Image.png", "page_002.svg",
            "page_002.svg_BG_Image.png", "page_003.svg", "page_003.svg_BG_Image.png"}));

    ASSERT_EQ(open(package), 0);
    const NativeContent opened = readNativeContent(data() / "content.xml");
    EXPECT_TRUE(sameValue(saved.root.at("width"), opened.root.at("width")));
    EXPECT_TRUE(sameValue(saved.root.at("height"), opened.root.at("height")));
    EXPECT_EQ(opened.root.at("version"), "1.0");
    // This has to stop the test on a mismatch, since the loop below uses the indices of the saved
    // pages on the opened ones.
    ASSERT_EQ(opened.pages.size(), 3U);
    for (std::size_t i = 0; i < saved.pages.size(); ++i) {
        EXPECT_TRUE(sameElements(carried(saved.pages[i].elements), opened.pages[i].elements)) << "page " << i + 1;
    }
    expectDrawnBackgrounds(opened);
    // The bytes are compared, not the pixels: a picture has to pass through unchanged, even the
    // second one, which is drawn at twice its size.
    EXPECT_EQ(readFile(data() / "images" / "graphicimage_1.png"), picture);
    EXPECT_EQ(readFile(data() / "images" / "graphicimage_2.png"), small);
}

// A page of the old format: the page group of paths and references to the definitions.
std::string oldPage(const std::string& defs, const std::string& paths)
{
    // The definitions stay outside the page group, so a picture placed there appears on the page
    // only through a path that refers to its id, as url(#photo) does below.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" height=\"800pt\"><defs>" +
        defs + "</defs><g>" + paths + "</g></svg>\n";
}

TEST_F(DZV2EngineRoundTripTest, OldFormatDocumentSavedInTheNewFormatReopensAlike)
{
    // The five paths vary in what a reader has to tell apart: open and closed outlines, stroke
    // without fill, fill without stroke, a matrix that turns by 90 degrees, and an outline made of
    // curves.
    const std::string shapes = oldPage("",
        R"x(<path d="M 0 0 L 10 5 L 20 0" style="fill:none;stroke:rgb(0%,0%,100%);stroke-opacity:1;stroke-width:2"/>)x"
        R"x(<path d="M 5 5 L 50 50 Z" style="stroke:rgb(100%,0%,0%);stroke-width:4"/>)x"
        R"x(<path d="M 50 0 L 100 80 L 0 80 Z" style="fill-rule:nonzero;fill:rgb(0%,100%,0%)"/>)x"
        R"x(<path d="M 0 0 L 40 0 L 40 30 L 0 30 Z" style="fill-rule:nonzero;fill:rgb(100%,0%,0%)" )x"
        R"x(transform="matrix(0,1,-1,0,100,100)"/>)x"
        R"x(<path d="M 15 0 C 30 0 30 30 15 30 C 0 30 0 0 15 0 Z" )x"
        R"x(style="fill:none;stroke:rgb(0%,0%,0%);stroke-width:2"/>)x");
    const std::string pictures = oldPage(R"x(<image id="photo" width="40" height="30" xlink:href="photo.png"/>)x",
        R"x(<path d="M 200 100 L 240 100 L 240 130 L 200 130 Z" )x"
        R"x(style="fill:url(#photo)"/>)x");
    const fs::path old = folder() / "lesson.dzv";
    // The archive holds just the page files and the picture, with no background files; the
    // backgrounds checked at the end come from the conversion.
    testkit::ZipBuilder()
        .addFile("page_001.svg", shapes)
        .addFile("page_002.svg", pictures)
        .addFile("photo.png", pngBytes(40, 30))
        .writeTo(old);
    ASSERT_EQ(open(old), 0);
    const NativeContent first = readNativeContent(data() / "content.xml");
    ASSERT_EQ(first.pages.size(), 2U);
    // One element is expected for each path. On the second page the image definition adds none, so
    // the path filled with the picture is the single element there.
    ASSERT_EQ(first.pages[0].elements.size(), 5U);
    ASSERT_EQ(first.pages[1].elements.size(), 1U);

    const fs::path converted = folder() / "lesson.dzv2";
    // save takes data() just as opening the old package left it, so this joins the old reader
    // directly to the new writer.
    ASSERT_EQ(save(converted), 0);
    // Replaces the content in data(); the first reading is already held in memory.
    ASSERT_EQ(open(converted), 0);
    const NativeContent again = readNativeContent(data() / "content.xml");
    EXPECT_TRUE(sameValue(first.root.at("width"), again.root.at("width")));
    EXPECT_TRUE(sameValue(first.root.at("height"), again.root.at("height")));
    ASSERT_EQ(again.pages.size(), first.pages.size());
    for (std::size_t i = 0; i < first.pages.size(); ++i) {
        // The first reading goes through carried as well, because it can name squares, circles or
        // polylines without a cap, which the new format gives back differently.
        EXPECT_TRUE(sameElements(carried(first.pages[i].elements), again.pages[i].elements)) << "page " << i + 1;
    }
    expectDrawnBackgrounds(again);
}

TEST_F(DZV2EngineRoundTripTest, PackageOfMoreThanAThousandPagesKeepsItsPageOrder)
{
    constexpr int kPages = 1002;
    testkit::ZipBuilder package;
    // Added last page first, so that neither the archive's order nor the names' byte order is the page order.
    for (int number = kPages; number >= 1; --number) {
        // The number is padded to three digits but grows to four from 1000 on. In byte order
        // "page_1000.svg" would stand between "page_100.svg" and "page_101.svg", so sorting the
        // names as text would misplace the last three pages. The rectangle's x repeats the page
        // number and identifies the page after reading.
        const std::string name = OXMFormat("page_%03d.svg", number);
        package.addFile(name,
            svgPage(R"x(<rect stroke="rgb(0%,0%,0%)" x=")x" + std::to_string(number) +
                R"x(" y="0" width="1" height="1"/>)x"));
    }
    const fs::path file = folder() / "long.dzv2";
    package.writeTo(file);

    ASSERT_EQ(open(file), 0);
    const NativeContent opened = readNativeContent(data() / "content.xml");
    ASSERT_EQ(opened.pages.size(), static_cast<std::size_t>(kPages));
    for (int number = 1; number <= kPages; ++number) {
        const auto& elements = opened.pages[static_cast<std::size_t>(number - 1)].elements;
        // Stops the test before elements[0] is used on an empty list.
        ASSERT_EQ(elements.size(), 1U) << "page " << number;
        // Page 1000 has to hold the rectangle with x "1000.000000"; a page in the wrong place
        // shows the number it really came from.
        EXPECT_EQ(elements[0].attributes.at("x"), std::to_string(number) + ".000000") << "page " << number;
    }
}

} // namespace
