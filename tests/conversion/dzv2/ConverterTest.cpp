/*
 * Drives CDZV2Converter with real packages in both directions. For reading, tests build a zip of
 * SVG pages, open it and look at the native content.xml it produces; for saving, they write a
 * content.xml, save it and list the resulting archive. Opening and saving go through the engine
 * and give a result code, where 0 is success, while importError calls the converter itself to get
 * at the error text. Some tests also check that the process1 and process2 work folders are gone
 * afterwards.
 */
#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "DZV2PackageSupport.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/testkit/ScopedLocale.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"

namespace {

using namespace dzv2test;
using testkit::readFile;
using testkit::writeFile;

// A page whose one element tells it apart: a rectangle at x = the mark.
std::string markedPage(int mark)
{
    return svgPage(
        R"x(<rect stroke="rgb(0%,0%,0%)" x=")x" + std::to_string(mark) + R"x(" y="0" width="1" height="1"/>)x");
}

// The marks of the opened document's pages, in page order.
std::vector<int> pageMarks(const fs::path& content)
{
    std::vector<int> marks;
    for (const auto& page : readNativeContent(content).pages) {
        // A page without elements is marked -1. stoi stops at the decimal point, so "10.000000"
        // reads as 10.
        marks.push_back(page.elements.empty() ? -1 : std::stoi(page.elements.front().attributes.at("x")));
    }
    return marks;
}

class DZV2ConverterTest : public DZV2PackageTest {
protected:
    // Runs the read pipeline of a converter on the package; the error text, "false", or "" for success.
    std::string importError(const fs::path& package)
    {
        // No password is set on this path, and the exception is turned into text here; open()
        // shows the same failure only as a number.
        CDZV2Converter converter;
        converter.setReadSrcPath(package);
        converter.setReadDstPath(data());
        try {
            return converter.readProcess() ? "" : "false";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // A native folder of one page holding one rectangle.
    void writeNativeDocument(const std::string& pages = R"x(<zam:page bg-color="#FFFFFFFF"><zam:rectangle )x"
                                                        R"x(x="1" y="2" width="3" height="4" fill="none" )x"
                                                        R"x(stroke="#FF000000" stroke-width="1"/></zam:page>)x")
    {
        writeFile(data() / "content.xml",
            R"x(<?xml version="1.0" encoding="utf-8"?>)x"
            "\n"
            R"x(<zam version="1.0" width="1280.000000" height="800.000000">)x" +
                pages + "</zam>");
    }
};

TEST_F(DZV2ConverterTest, OnlyTheNewExtensionIsAccepted)
{
    CDZV2Converter converter;
    EXPECT_TRUE(converter.isSupportExtension(".dzv2"));
    // The comparison is case-sensitive, so a package named in capitals is refused before its valid
    // content matters.
    EXPECT_FALSE(converter.isSupportExtension(".DZV2"));
    EXPECT_FALSE(converter.isSupportExtension(".dzv"));

    const fs::path upper = folder() / "notes.DZV2";
    testkit::ZipBuilder().addFile("page_001.svg", markedPage(1)).writeTo(upper);
    EXPECT_EQ(importError(upper), "invalid file extension:\"" + upper.string() + "\"");
    // Through the engine the same refusal arrives as the general failure code 5.
    EXPECT_EQ(open(upper), 5);
}

TEST_F(DZV2ConverterTest, PageFileNamesHaveAtLeastThreeDigits)
{
    EXPECT_EQ(CDZV2Converter::pageFileName(1), "page_001.svg");
    EXPECT_EQ(CDZV2Converter::pageFileName(42), "page_042.svg");
    EXPECT_EQ(CDZV2Converter::pageFileName(999), "page_999.svg");
    EXPECT_EQ(CDZV2Converter::pageFileName(1000), "page_1000.svg");

    // A global locale that groups digits changes nothing.
    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Proves that the locale really groups digits in a stream. If it did not, the two checks after
    // it would pass without showing anything.
    std::ostringstream grouped;
    grouped << 1234;
    ASSERT_EQ(grouped.str(), "1.234");
    EXPECT_EQ(CDZV2Converter::pageFileName(1002), "page_1002.svg");
    EXPECT_EQ(CDZV2Converter::pageFileName(1234), "page_1234.svg");
}

TEST_F(DZV2ConverterTest, PagesAreReadInTheOrderOfTheirNumbers)
{
    const fs::path package = folder() / "order.dzv2";
    // The entries are added out of order and with mixed spelling, since neither the archive order
    // nor letter case may decide: PAGE_3.SVG belongs between 2 and 10. The page in the subfolder,
    // marked -5, must not turn up at all, and cover.svg comes first because its name sorts before
    // "page".
    testkit::ZipBuilder()
        .addFile("page_1000.svg", markedPage(1000))
        .addFile("page_010.svg", markedPage(10))
        .addFile("page_1.svg", markedPage(1))
        .addFile("PAGE_3.SVG", markedPage(3))
        .addFile("pages/page_000.svg", markedPage(-5))
        .addFile("page_999.svg", markedPage(999))
        .addFile("cover.svg", markedPage(0))
        .addFile("page_002.svg", markedPage(2))
        .writeTo(package);
    ASSERT_EQ(open(package), 0);
    EXPECT_EQ(pageMarks(data() / "content.xml"), (std::vector<int> {0, 1, 2, 10, 999, 1000}));

    std::vector<std::string> names {"page_10.svg", "page_9.svg", "page_09.svg", "page_1000.svg", "page_100.svg",
        "page_101.svg", "a10b2.svg", "a10b10.svg", "a9.svg"};
    // Runs of digits are compared by value, so b2 comes before b10 and page_101 before page_1000.
    // Names with equal numbers still need a fixed order, and page_09 comes before page_9.
    std::sort(names.begin(), names.end(), CDZV2Converter::pageNameLess);
    EXPECT_EQ(names,
        (std::vector<std::string> {"a9.svg", "a10b2.svg", "a10b10.svg", "page_09.svg", "page_9.svg", "page_10.svg",
            "page_100.svg", "page_101.svg", "page_1000.svg"}));
}

TEST_F(DZV2ConverterTest, PagesMustBeXMLFilesAtTheTopOfThePackage)
{
    const fs::path package = folder() / "broken.dzv2";
    testkit::ZipBuilder().addFile("pages/page_001.svg", markedPage(1)).writeTo(package);
    // A page in a subfolder does not count, so the package is treated as holding no pages, and the
    // error names the work folder.
    EXPECT_EQ(importError(package), "file not exists:" + (work() / "process1").string());

    const std::string undeclared = "<svg version=\"1\" width=\"1\" height=\"1\"/>";
    // The first page is valid; one page without an XML declaration is enough to fail the whole
    // package.
    testkit::ZipBuilder().addFile("page_001.svg", markedPage(1)).addFile("page_002.svg", undeclared).writeTo(package);
    EXPECT_EQ(importError(package), "xml file error");
    testkit::ZipBuilder()
        .addFile("page_001.svg", markedPage(1))
        .addFile("page_002.svg", "<?php ?>" + undeclared)
        .writeTo(package);
    EXPECT_EQ(importError(package), "xml file error");
    // This page has its declaration, but its root gives only a size and no version. It therefore
    // passes the file check and fails later, with a different message.
    testkit::ZipBuilder().addFile("page_001.svg", svgPage("", R"x(width="1" height="1")x")).writeTo(package);
    EXPECT_EQ(importError(package), "document parse error");
    // Failed imports also remove their work folder, so nothing is left for the next run to trip
    // over.
    EXPECT_FALSE(fs::exists(work() / "process1"));
}

TEST_F(DZV2ConverterTest, ProtectedPackageOpensOnlyWithItsPassword)
{
    const fs::path package = folder() / "locked.dzv2";
    testkit::ZipBuilder().addFile("page_001.svg", markedPage(7), {true, "s3cret"}).writeTo(package);
    // A missing password and a wrong one give the same code, 4, which differs from the general
    // failure 5. A caller can thus tell when to ask for a password.
    EXPECT_EQ(open(package), 4);
    EXPECT_EQ(open(package, "wrong"), 4);
    ASSERT_EQ(open(package, "s3cret"), 0);
    EXPECT_EQ(pageMarks(data() / "content.xml"), std::vector<int> {7});
}

TEST_F(DZV2ConverterTest, EveryBackgroundPictureOfAPageIsDrawnAndTheLastOneIsTheBackground)
{
    // The ids start with "background", which sets these images apart from ordinary page content;
    // the second also has a position and size of its own.
    const std::string backgrounds =
        R"x(<image id="background00001" x="0" y="0" width="1280" height="800" xlink:href="first.png"/>)x"
        R"x(<image id="background00002" x="10" y="20" width="30" height="40" xlink:href="second.png"/>)x";
    const fs::path package = folder() / "backgrounds.dzv2";
    testkit::ZipBuilder()
        .addFile("page_001.svg", svgPage(backgrounds))
        .addFile("first.png", pngBytes(4, 4))
        .addFile("second.png", pngBytes(4, 4))
        .writeTo(package);
    ASSERT_EQ(open(package), 0);
    const auto content = readNativeContent(data() / "content.xml");
    ASSERT_EQ(content.pages.size(), 1U);
    // Each picture is written to a numbered file of its own, and the page's single bg-image
    // attribute ends up naming the last one.
    EXPECT_EQ(
        content.pages[0].attributes, (OXMAttrMap {{"bg-color", "#FFFFFFFF"}, {"bg-image", "./images/bgImage_2.png"}}));
    // Background pictures appear only in the page's attributes, not among its elements.
    EXPECT_TRUE(content.pages[0].elements.empty());
    // This is an assertion because the next check indexes the second entry.
    ASSERT_EQ(recorder().m_backgrounds.size(), 2U);
    // The second picture is placed by its own x, y, width and height and is not stretched over the
    // page.
    EXPECT_EQ(recorder().m_backgrounds[1].placement,
        (OXMAttrMap {{"x", "10.000000"}, {"y", "20.000000"}, {"width", "30.000000"}, {"height", "40.000000"}}));
    EXPECT_TRUE(fs::is_regular_file(data() / "images" / "bgImage_1.png"));
    EXPECT_TRUE(fs::is_regular_file(data() / "images" / "bgImage_2.png"));
}

TEST_F(DZV2ConverterTest, PackageIsFlatDeflatedAtLevelOneWithTheFixedComment)
{
    writeNativeDocument();
    const fs::path target = folder() / "saved.dzv2";
    ASSERT_EQ(save(target), 0);
    const auto listing = testkit::listArchive(target.string());
    ASSERT_TRUE(listing.readable);
    EXPECT_TRUE(listing.intact);
    EXPECT_EQ(listing.comment, "version2.0_0.0");
    std::set<std::string> names;
    for (const auto& entry : listing.entries) {
        names.insert(entry.name);
        EXPECT_EQ(entry.method, 8) << entry.name;
        // Bits 1 and 2 of a zip entry's flags record the deflate level, and only both together
        // mean this one. The mask leaves out the other bits, which may vary.
        EXPECT_EQ(entry.flags & 0x6, 0x6) << entry.name; // deflate level 1 ("super fast")
        EXPECT_EQ(entry.flags & 0x1, 0) << entry.name; // not encrypted
    }
    // One page makes three entries, none of them in a folder. Comparing sets leaves the order of
    // the entries open.
    EXPECT_EQ(names, (std::set<std::string> {"page_001.svg", "page_001.svg_BG_Image.png", "bgInfoPage_001"}));
    EXPECT_FALSE(fs::exists(work() / "process1"));
    EXPECT_FALSE(fs::exists(work() / "process2"));
}

TEST_F(DZV2ConverterTest, DocumentWithoutPagesGivesAnEmptyPackageThatDoesNotOpen)
{
    // Saving without pages succeeds and still writes the archive comment. Opening the result fails
    // because nothing is unpacked, so the work folder is never there.
    writeNativeDocument("");
    const fs::path target = folder() / "empty.dzv2";
    ASSERT_EQ(save(target), 0);
    const auto listing = testkit::listArchive(target.string());
    ASSERT_TRUE(listing.readable);
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.comment, "version2.0_0.0");
    EXPECT_EQ(importError(target), "file not exists:" + (work() / "process1").string());
}

TEST_F(DZV2ConverterTest, FailedSaveLeavesThePreviousFile)
{
    const fs::path target = folder() / "lesson.dzv2";
    writeFile(target, "previous version");

    // The unclosed page makes the document unreadable, so saving fails with 5 and the target keeps
    // its old content.
    writeFile(data() / "content.xml", "<zam><zam:page>");
    EXPECT_EQ(save(target), 5);
    EXPECT_EQ(readFile(target), "previous version");

    // A tools object that draws nothing cannot make the page backgrounds.
    writeNativeDocument();
    {
        // Within this block the plain tools object takes the place of the fixture's. The result is
        // therefore read from blind and not through save(), which asks the fixture's own tools.
        testkit::ScopedTools blind(work(), std::make_shared<COXMTools>());
        COXMEngine engine;
        engine.setWriteDstPath(target);
        engine.write();
        EXPECT_EQ(blind.results().next(), 5);
    }
    EXPECT_EQ(readFile(target), "previous version");
    EXPECT_FALSE(fs::exists(work() / "process1"));

    // Back with the fixture's tools, the same document saves. This shows that the failure above
    // came from the drawing and that a failed save does not block a later one.
    ASSERT_EQ(save(target), 0);
    EXPECT_NE(readFile(target), "previous version");
}

TEST_F(DZV2ConverterTest, FileSystemTroubleEndsTheWriteStepWithFalse)
{
    writeNativeDocument();
    // A plain file takes the name of the work folder, so the folder cannot be created.
    writeFile(work() / "process1", "a file where the package folder belongs");
    CDZV2Converter converter;
    converter.setWriteSrcPath(data());
    // The converter is called directly to show that this trouble comes back as false and not as an
    // exception.
    EXPECT_FALSE(converter.convertFromZAM());
}

} // namespace
