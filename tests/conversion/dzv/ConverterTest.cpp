/*
 * Tests reading DZV packages, and the write side's copy queue and packing, through ProbeConverter.
 * Most tests build a package in the test's folder, run either the whole read pipeline or a single
 * step on it, and compare the error text, the files left on disk and the generated content.xml.
 * Unpacked pages go to process1 and packed output to process2, both below work(), while imported
 * data lands in work()/data. Pictures used as page backgrounds are checked through recorder(),
 * which holds the values the converter passed on.
 */
#include <set>
#include <stdexcept>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

using namespace dzvtest;

// Both helpers create a new converter for each call, so no path or password carries over. The
// folders below work() are shared by the calls within a test.
class DZVConverterTest : public DZVTest {
protected:
    fs::path source(const std::string& name = "notes.dzv") const { return folder() / name; }

    // Runs the read pipeline; the error text, "false", or "" for success.
    std::string import(const fs::path& file, const std::string& password = "")
    {
        ProbeConverter converter;
        converter.setReadSrcPath(file);
        converter.setReadDstPath(work() / "data");
        converter.setReadSrcPassword(password);
        // The pipeline can fail by throwing or by returning false. Turning false into an exception
        // lets both reach the caller as text.
        const std::string error = errorOf([&] {
            if (!converter.readProcess()) {
                throw std::runtime_error("false");
            }
        });
        return error == "no error" ? "" : error;
    }

    // Runs one step on a fresh converter; the error text or "no error".
    template <typename Step>
    std::string step(const fs::path& file, const std::string& password, Step run)
    {
        // No destination is set here, so this suits steps that need only the source, such as
        // unzip().
        ProbeConverter converter;
        converter.setReadSrcPath(file);
        converter.setReadSrcPassword(password);
        return errorOf([&] { run(converter); });
    }
};

TEST_F(DZVConverterTest, OnlyTheOldExtensionIsAccepted)
{
    ProbeConverter converter;
    EXPECT_TRUE(converter.isSupportExtension(".dzv"));
    EXPECT_FALSE(converter.isSupportExtension(".DZV"));
    EXPECT_FALSE(converter.isSupportExtension(".dzv2"));

    writePackage(source("notes.DZV"), {{"page_001.svg", kLinePage}});
    // A leftover page shows that unzip() empties process1 even when it goes on to refuse the
    // extension.
    writeFile(work() / "process1" / "stale.svg", kLinePage);
    EXPECT_EQ(step(source("notes.DZV"), "", [](auto& c) { c.unzip(); }),
        "invalid file extension:\"" + source("notes.DZV").string() + "\"");
    EXPECT_TRUE(fs::is_empty(work() / "process1"));
}

TEST_F(DZVConverterTest, PasswordProtectedPackages)
{
    writePackage(source(), {{"page_001.svg", kLinePage}, {"pic.png", pngBytes(2, 2)}}, "s3cret");
    // A missing password and a wrong one give the same error.
    EXPECT_EQ(step(source(), "", [](auto& c) { c.unzip(); }), "Z_DATA_ERROR");
    EXPECT_EQ(step(source(), "wrong", [](auto& c) { c.unzip(); }), "Z_DATA_ERROR");
    EXPECT_EQ(step(source(), "s3cret", [](auto& c) { c.unzip(); }), "no error");
    EXPECT_EQ(readFile(work() / "process1" / "page_001.svg"), kLinePage);
}

TEST_F(DZVConverterTest, CorruptPackageWithoutPasswordIsNotAWrongPassword)
{
    writePackage(source(), {{"page_001.svg", kLinePage}});
    // The package is not encrypted, so the damage must be reported the same way with and without a
    // password, and not with the text used for a wrong one.
    corruptFirstEntry(source());
    EXPECT_EQ(step(source(), "", [](auto& c) { c.unzip(); }), "Unzip() returns invalid -3");
    EXPECT_EQ(step(source(), "any", [](auto& c) { c.unzip(); }), "Unzip() returns invalid -3");
    EXPECT_EQ(step(source("missing.dzv"), "", [](auto& c) { c.unzip(); }), "Unzip() returns invalid -103");
}

TEST_F(DZVConverterTest, PagesLieAtTheTopOfThePackage)
{
    // Neither entry counts as a page: the first lies in a subfolder, and the second only creates a
    // folder whose name ends in .svg. The error therefore names process1 as holding no page.
    writePackage(source(), {{"pages/page_001.svg", kLinePage}, {"page.svg/readme.txt", "x"}});
    EXPECT_EQ(step(source(), "", [](auto& c) { c.unzip(); }), "file not exists:" + (work() / "process1").string());
}

TEST_F(DZVConverterTest, PagesAreReadInByteOrderOfTheirNames)
{
    // A folder with a page's extension must be left out of the list.
    fs::create_directories(work() / "list" / "b.svg");
    // The digits are compared as characters, not as numbers: "page_10.svg" comes before
    // "page_2.svg" because '1' is less than '2', and after "page_1.svg" because '.' is less than
    // '0'. The upper-case extension and the text file are dropped.
    for (const std::string name : {"page_2.svg", "page_10.svg", "page_1.svg", "page_1.SVG", "notes.txt"}) {
        writeFile(work() / "list" / name, "");
    }
    std::vector<std::string> names;
    for (const auto& page : ProbeConverter::listPageFiles(work() / "list")) {
        names.push_back(page.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string> {"page_1.svg", "page_10.svg", "page_2.svg"}));

    // page_10.svg has no version, yet the import succeeds, since it is not the first page by name.
    // A first page without one is an error, as a later test shows.
    writePackage(source(),
        {{"page_2.svg", svgPage("", "", R"(version="1" width="9" height="9")")},
            {"page_1.svg", svgPage("", "", R"(version="1" width="1280" height="800")")},
            {"page_10.svg", svgPage("", "", R"(width="1")")}});
    EXPECT_EQ(import(source()), "");
    const auto content = parseXML(readFile(work() / "data" / "content.xml"));
    EXPECT_EQ(content.get_child("zam").count("zam:page"), 3U);
}

TEST_F(DZVConverterTest, EveryPageNeedsAnXMLDeclaration)
{
    // Cuts off everything up to the end of the declaration. The result is used as the second page,
    // to show that the check does not stop after the first.
    std::string undeclared = kLinePage.substr(kLinePage.find("?>") + 2);
    writePackage(source(), {{"page_1.svg", kLinePage}, {"page_2.svg", undeclared}});
    EXPECT_EQ(import(source()), "xml file error");
}

TEST_F(DZVConverterTest, WorkingFoldersAreEmptiedAfterEveryImport)
{
    writePackage(source(), {{"page_1.svg", kLinePage}}, "pw");
    EXPECT_EQ(import(source(), "pw"), "");
    EXPECT_TRUE(fs::exists(work() / "data" / "content.xml"));
    EXPECT_FALSE(fs::exists(work() / "process1"));
    EXPECT_FALSE(fs::exists(work() / "process2"));

    // The second page breaks off inside a tag, so the failure comes after unpacking, when there
    // are folders to clean up.
    writePackage(
        source("broken.dzv"), {{"page_1.svg", kLinePage}, {"page_2.svg", "<?xml version=\"1.0\"?><svg"}}, "pw");
    EXPECT_NE(import(source("broken.dzv"), "pw"), "");
    EXPECT_FALSE(fs::exists(work() / "process1"));
    EXPECT_FALSE(fs::exists(work() / "process2"));
}

TEST_F(DZVConverterTest, PictureReferencesAndCachePatternsBecomePageBackgrounds)
{
    const std::string photo = pngBytes(4, 3);
    const std::string cached = pngBytes(2, 2);
    // Page 1 refers to a picture in the package. Page 2 goes through ThumbnailCache, and page 3
    // climbs out of the package. Files named bg2.png and photo.png do exist at the top, so the
    // last two are refused for their reference and not for a missing picture.
    writePackage(source(),
        {{"page_1.svg",
             svgPage(
                 R"(<image id="bg" width="400" height="300" xlink:href="photo.png"/>)", R"(<use xlink:href="#bg"/>)")},
            {"page_2.svg",
                svgPage(R"(<image id="c" width="10" height="10" xlink:href="ThumbnailCache/../cache_bg2.png"/>)",
                    pathElement("M 10 20 L 50 20 L 50 60 L 10 60 Z", "fill:url(#c)", "matrix(1,0,0,1,5,5)"))},
            {"page_3.svg",
                svgPage(
                    R"(<image id="x" width="1" height="1" xlink:href="../photo.png"/>)", R"(<use xlink:href="#x"/>)")},
            {"photo.png", photo}, {"bg2.png", cached}});
    EXPECT_EQ(import(source()), "");
    const auto& backgrounds = recorder().m_backgrounds;
    ASSERT_EQ(backgrounds.size(), 1U) << "thumbnails and references outside the package make no background";
    EXPECT_EQ(backgrounds[0].picture, photo);
    // This is the size of the page, not the 4 by 3 pixels of the picture or the 400 by 300 area it
    // is placed in.
    EXPECT_EQ(backgrounds[0].size, (OXMAttrMap {{"imageWidth", "1280"}, {"imageHeight", "800"}}));
    EXPECT_EQ(backgrounds[0].placement, (OXMAttrMap {{"x", "0"}, {"y", "0"}, {"width", "400"}, {"height", "300"}}));

    const auto content = parseXML(readFile(work() / "data" / "content.xml"));
    std::vector<OXMAttrMap> pages;
    for (const auto& [name, page] : content.get_child("zam")) {
        if (name == "zam:page") {
            pages.push_back(getAttrMap(page));
            // The property tree keeps attributes in one child node, so a size of 1 means that the
            // page has attributes and no elements.
            EXPECT_EQ(page.size(), 1U) << "a background is no element of its page";
        }
    }
    ASSERT_EQ(pages.size(), 3U);
    EXPECT_EQ(pages[0], (OXMAttrMap {{"bg-color", "#FFFFFFFF"}, {"bg-image", "./images/bgImage_1.png"}}));
    EXPECT_EQ(pages[1], (OXMAttrMap {{"bg-color", "#FFFFFFFF"}}));
    EXPECT_EQ(pages[2], (OXMAttrMap {{"bg-color", "#FFFFFFFF"}}));
    // The written file holds this fixed text instead of the picture, which is why the picture's
    // bytes are compared through the recorder above.
    EXPECT_EQ(readFile(work() / "data" / "images" / "bgImage_1.png"), "background");
}

TEST_F(DZVConverterTest, CachePatternFillPlacesTheBackgroundPicture)
{
    const std::string cached = pngBytes(2, 2);
    // The reference "img/cache_bg2.png" is resolved to the entry "bg2.png": both the folder and
    // the cache_ prefix are dropped.
    writePackage(source(),
        {{"page_1.svg",
             svgPage(R"(<image id="c" width="10" height="10" xlink:href="img/cache_bg2.png"/>)",
                 pathElement("M 10 20 L 50 20 L 50 60 L 10 60 Z", "fill:url(#c)", "matrix(1,0,0,1,5,5)"))},
            {"bg2.png", cached}});
    EXPECT_EQ(import(source()), "");
    const auto& backgrounds = recorder().m_backgrounds;
    ASSERT_EQ(backgrounds.size(), 1U);
    EXPECT_EQ(backgrounds[0].picture, cached);
    // The placement comes from the filled path, not from the image's 10 by 10. The path spans 10
    // to 50 across and 20 to 60 down; the matrix moves it by 5 and 5, giving x 15, y 25 and a size
    // of 40 by 40.
    EXPECT_EQ(backgrounds[0].placement,
        (OXMAttrMap {{"x", "15.000000"}, {"y", "25.000000"}, {"width", "40.000000"}, {"height", "40.000000"}}));
}

TEST_F(DZVConverterTest, TheOldFormatIsNeverWritten)
{
    ProbeConverter converter;
    EXPECT_FALSE(converter.convertFromZAM());
}

TEST_F(DZVConverterTest, ElementDepthFollowsTheMarkup)
{
    const auto depthError = [](const std::string& text, std::size_t limit) {
        return errorOf([&] { ProbeConverter::checkElementDepth(text, limit); });
    };
    // With a limit of 2, a self-closing element on the third level is accepted, while the same
    // element with separate start and end tags is not.
    EXPECT_EQ(depthError("<a><b><c/></b></a>", 2), "no error");
    EXPECT_EQ(depthError("<a><b><c></c></b></a>", 2), "element depth error");
    // A ">" or "/>" inside a quoted value does not end the tag, and siblings do not add up, so the
    // depth stays within 2.
    EXPECT_EQ(depthError("<a x='>' y=\"/>\"><b/></a><a><b/></a>", 2), "no error");
    // Tags inside comments, CDATA sections and processing instructions are not counted.
    EXPECT_EQ(depthError("<a><!-- <b><c> --><![CDATA[<b><c>]]><?pi <b> ?><b/></a>", 2), "no error");
    // If the quoted "/>" closed the first element, only two levels would remain and the check
    // would pass. Missing end tags do not prevent the error.
    EXPECT_EQ(depthError("<a x='/>'><b><c>", 2), "element depth error");
}

// A creator that writes one file directly into the folder it is given.
class NoteCreator : public CFileCreator, public CFileCreatorDelegate {
public:
    // The creator is its own delegate, so m_results counts the results reported for it.
    NoteCreator() { m_delegate = this; }
    // The placeholder takes a running number, which gives note_1.txt for the first file.
    std::string getUniqueFileNameFormat() override { return "note_%1%.txt"; }
    bool createFile(const fs::path& dst) override
    {
        writeFile(dst, "note");
        return true;
    }
    void resultFileCreate(CFileCreator*) override { ++m_results; }
    int m_results = 0;
};

TEST_F(DZVConverterTest, WriteQueueCopiesRegularFilesInsideTheirFolders)
{
    const fs::path from = folder() / "native";
    const fs::path to = folder() / "package";
    writeFile(from / "images" / "a.png", "a");
    // This file really exists, so its absence from the target shows that the path was refused.
    writeFile(folder() / "secret.txt", "secret");
    ProbeConverter converter;
    converter.addCopyFile("images/a.png", "sub/a.png");
    converter.addCopyFile("images/missing.png", "b.png");
    converter.addCopyFile("../secret.txt", "secret.txt");
    converter.addCopyFile("images/a.png", "../escaped.png");
    auto creator = std::make_shared<NoteCreator>();
    converter.addFileCreator(creator);
    // Entries that are missing or lead out of either folder are skipped, and the call still
    // returns true. Of the four copies queued, only the first is made.
    EXPECT_TRUE(converter.convertCallbackForWriteProcess(from, to));
    EXPECT_EQ(readFile(to / "sub" / "a.png"), "a");
    EXPECT_TRUE(fs::exists(to / "note_1.txt"));
    EXPECT_EQ(creator->m_results, 1);
    EXPECT_FALSE(fs::exists(to / "b.png"));
    EXPECT_FALSE(fs::exists(to / "secret.txt"));
    EXPECT_FALSE(fs::exists(folder() / "escaped.png"));
}

TEST_F(DZVConverterTest, PackingForTheNewFormat)
{
    // zip() packs what lies in process1 and puts the result in process2 under the destination's
    // file name.
    writeFile(work() / "process1" / "data" / "page_001.svg", kLinePage);
    ProbeConverter converter;
    converter.setWriteDstPath(folder() / "out.dzv2");
    EXPECT_TRUE(converter.zip());
    const fs::path packed = work() / "process2" / "out.dzv2";
    ASSERT_TRUE(fs::exists(packed));
    // The search runs over the raw bytes of the archive, so the marker must be stored
    // uncompressed.
    EXPECT_NE(readFile(packed).find("version2.0_0.0"), std::string::npos);

    // A file name the file system refuses.
    converter.setWriteDstPath(folder() / std::string(300, 'x'));
    // A name of 300 bytes exceeds the usual limit of 255. The failure also removes process2,
    // including the archive packed before.
    EXPECT_EQ(errorOf([&] { converter.zip(); }), "Zip() returns invalid -104");
    EXPECT_FALSE(fs::exists(work() / "process2"));
}

// Files below the folder, apart from the working folder.
std::set<std::string> filesOutside(const fs::path& folder, const fs::path& working)
{
    std::set<std::string> files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (it->path() == working) {
            // Without this the iterator would still descend into the working folder after it has
            // been skipped.
            it.disable_recursion_pending();
            continue;
        }
        // Folders are recorded as well as files, so a stray empty folder is also noticed.
        files.insert(fs::relative(it->path(), folder).string());
    }
    return files;
}

// An error of "*" accepts any failure, for cases where only the fact that the import fails
// matters.
struct HostileCase {
    std::string name;
    std::vector<PackageEntry> entries;
    std::string error; // empty: imported without the hostile part
};

TEST_F(DZVConverterTest, HostilePackagesFailCleanly)
{
    // The 300 nested groups are properly closed, so the page can fail only for its depth.
    std::string deep;
    for (int i = 0; i < 300; ++i) {
        deep += "<g>";
    }
    for (int i = 0; i < 300; ++i) {
        deep += "</g>";
    }
    const std::string square = "M 0 0 L 4 0 L 4 4 L 0 4 Z";
    // Fills a 4 by 4 square with a picture from the given reference, the form that would normally
    // place a picture on the page.
    const auto pictureAt = [&](const std::string& href) {
        return svgPage("<image id=\"p\" width=\"4\" height=\"4\" xlink:href=\"" + href + "\"/>",
            pathElement(square, "fill:url(#p)"));
    };
    const std::vector<HostileCase> cases = {
        {"entry leaving the package", {{"page_1.svg", kLinePage}, {"../../escaped.svg", kLinePage}},
            "Unzip() returns invalid -104"},
        {"picture above the package", {{"page_1.svg", pictureAt("../../secret.png")}}, ""},
        {"picture at an absolute path", {{"page_1.svg", pictureAt(folder().string() + "/secret.png")}}, ""},
        {"deep nesting", {{"page_1.svg", svgPage("", deep)}}, "element depth error"},
        {"short matrix", {{"page_1.svg", svgPage("", pathElement(square, "fill:none", "matrix(1,0)"))}},
            "transform matrix error:matrix(1,0)"},
        {"short point list", {{"page_1.svg", svgPage("", pathElement("M 0 0 L 1 Z", "fill:none"))}},
            "line points error"},
        {"broken XML", {{"page_1.svg", "<?xml version=\"1.0\"?><svg version=\"1\"><g><path d=\"M 0 0\"></svg>"}}, "*"},
        {"page without root", {{"page_1.svg", kLinePage}, {"page_2.svg", "<?xml version=\"1.0\"?><other/>"}}, "*"},
        {"first page without version", {{"page_1.svg", svgPage("", "", "width=\"1\"")}}, "document parse error"},
    };
    // The picture exists outside the package, so a case that follows its path would find something
    // to copy.
    writeFile(folder() / "secret.png", pngBytes(1, 1));
    for (const auto& c : cases) {
        writePackage(source(), c.entries);
        // Taken after the package is written, so that any difference later comes from the import
        // alone.
        const auto before = filesOutside(folder(), work());
        const std::string error = import(source());
        if (c.error == "*") {
            EXPECT_NE(error, "") << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_EQ(filesOutside(folder(), work()), before) << c.name;
        EXPECT_FALSE(fs::exists(work() / "process1")) << c.name;
        EXPECT_FALSE(fs::exists(work() / "data" / "images" / "secret.png")) << c.name;
        // A refused picture does not stop the import: the page is still there, only without an
        // image element.
        if (c.error.empty()) {
            const auto content = parseXML(readFile(work() / "data" / "content.xml"));
            EXPECT_EQ(content.get_child("zam.zam:page").count("zam:image"), 0U) << c.name;
        }
    }
}

} // namespace
