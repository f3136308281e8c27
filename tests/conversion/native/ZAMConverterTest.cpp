/*
 * Drives CZAMConverter in both directions on real folders and archives: saving packs a native
 * folder into a zip, opening unpacks one into a destination folder. The fixture's save() and
 * open() run a whole conversion, and extracted() turns an archive back into a map from relative
 * path to bytes, so that results compare as plain maps. The streamed "content.xml" is held against
 * a golden file, literal texts and the output of treeBuiltContent(), which gets its text by a
 * separate route. Tests of single steps call convertFromZAM(), zip() or unzip() directly and look
 * into "process1" and "process2" of the working folder. Failures show up either as a false result
 * or as an exception, and the tests pin which of the two it is.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/Zip.h"
#include "conversion/native/CZAMConverter.h"
#include "conversion/testkit/ConversionTest.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/ScopedLocale.h"
#include "conversion/testkit/ZipBuilder.h"

namespace {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

// The archive's "content.xml" as the converter built it before it streamed: the whole native tree read with
// the property-tree library, rebuilt element by element and written by the library's XML writer.
std::string treeBuiltContent(const std::string& native)
{
    // These five names are the ones that depend on where they stand: pages and images keep them,
    // groups and the other shapes lose them.
    const auto isLineStyle = [](const std::string& name) {
        return name == "stroke-dasharray" || name == "stroke-linecap" || name == "stroke-lineshape-start" ||
            name == "stroke-lineshape-end" || name == "stroke-linejoin";
    };
    // Copies in source order, which matters because the result is compared byte for byte. With
    // lineStyles false, x="1" stroke-dasharray="2" becomes x="1".
    const auto attributes = [&](const pt::ptree& source, pt::ptree& target, bool lineStyles) {
        for (const auto& [name, value] : source) {
            if (lineStyles || !isLineStyle(name)) {
                target.push_back({name, value});
            }
        }
    };
    // A std::function rather than auto, because the body calls itself for nested groups and needs
    // a name that is already declared. The flag applies to the attributes of the element whose
    // children are being walked, not to its shapes.
    std::function<void(const pt::ptree&, pt::ptree&, bool)> contents = [&](const pt::ptree& source, pt::ptree& target,
                                                                           bool lineStyles) {
        for (const auto& [name, child] : source) {
            pt::ptree element;
            // The property tree keeps an element's attributes in a child named "<xmlattr>". Its
            // target node is added before the filter runs, so it may end up empty; the writer then
            // puts out no attributes.
            if (name == "<xmlattr>") {
                attributes(child, target.push_back({name, pt::ptree()})->second, lineStyles);
                continue;
            }
            // Skipped before anything is added to the target, so a group holding only a video is
            // written as an empty <zam:g/>.
            if (name == "zam:link" || name == "zam:video") {
                continue;
            }
            // Passing false makes the group itself lose its line styles: <zam:g
            // stroke-linecap="round"> comes out as <zam:g>. Groups below it get false again, at
            // any depth.
            if (name == "zam:g") {
                contents(child, element, false);
            } else if (name == "zam:image" || name == "zam:polyline" || name == "zam:rectangle" ||
                name == "zam:ellipse" || name == "zam:line" || name == "zam:triangle" || name == "zam:text") {
                // Shapes carry over their attributes only. Whatever is nested in them is dropped,
                // so an ellipse with a comment inside becomes <zam:ellipse x="1"/>.
                for (const auto& [childName, grandChild] : child) {
                    if (childName == "<xmlattr>") {
                        attributes(
                            grandChild, element.push_back({childName, pt::ptree()})->second, name == "zam:image");
                    }
                }
            }
            // Names matched by no branch above arrive here with an empty element: <zam:unknown>
            // keeps its tag but loses attributes and children. Comments are child nodes too, so
            // one inside a page or group stays as <!---->. Text is the data of a node rather than
            // a child, and is lost because data is never copied.
            target.push_back({name, element});
        }
    };
    pt::ptree source;
    std::istringstream in(native);
    // Throws on malformed XML, and get_child() below throws when the root is not "zam", so this
    // function is only for input that is expected to convert.
    pt::read_xml(in, source);
    pt::ptree root;
    for (const auto& [name, child] : source.get_child("zam")) {
        // The root's attributes are taken over unfiltered. Of its children only pages survive;
        // comments and elements such as <zam:extra> are left out together with any pages inside
        // them.
        if (name == "<xmlattr>") {
            root.push_back({name, child});
        } else if (name == "zam:page") {
            // Starting with true keeps line styles on the page element itself; the flag turns
            // false on entering a group.
            contents(child, root.push_back({name, pt::ptree()})->second, true);
        }
    }
    pt::ptree document;
    // The new document holds just the root, so comments, instructions and a document type around
    // it do not reach the output.
    document.push_back({"zam", root});
    std::ostringstream out;
    // An indent of 0 puts no blanks or line breaks between elements; the one line break is that
    // after the XML declaration. The byte comparison relies on this.
    pt::write_xml(out, document, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return out.str();
}

// One page without any picture reference, so a save of it has no pictures to pack.
const char* const kMinimalContent = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam version=\"1.0\"><zam:page "
                                    "bg-color=\"#FFFFFFFF\"/></zam>";

// Pictures of the native fixture folder; "unused.png" is referenced nowhere.
const std::map<std::string, std::string> kPictures = {
    {"images/bgimage_1.png", "first background"},
    {"images/bgimage_2.png", "second background"},
    {"images/graphicimage_1.png", "first picture"},
    {"images/graphicimage_2.png", "second picture"},
    {"images/unused.png", "not referenced"},
};

// Keeps the input, the saved archive and the extraction folder side by side under folder(), so
// they do not mix. Helpers reuse the same paths on each call; a test that converts several
// documents must clear or overwrite them between rounds.
class ZAMConverterTest : public testkit::ConversionTest {
protected:
    fs::path nativeFolder() const { return folder() / "native"; }
    fs::path target() const { return folder() / "saved" / "document.zam"; }

    // The native fixture folder: the document with every element kind and its pictures.
    void makeNativeFolder(const std::string& content)
    {
        testkit::writeFile(nativeFolder() / "content.xml", content);
        // All pictures are written whatever the content refers to, so an archive shows which ones
        // the converter picked. Files from an earlier call are not removed here; callers that need
        // a fresh folder delete it first.
        for (const auto& [name, bytes] : kPictures) {
            testkit::writeFile(nativeFolder() / name, bytes);
        }
    }
    void makeFixtureFolder() { makeNativeFolder(testkit::readFile(testkit::fixturePath("native/document.xml"))); }

    // Uses a new converter for each call, so no state passes from one save to the next. Both paths
    // have to be set before writeProcess(). Exceptions go through to the caller, which lets tests
    // tell them from a false result.
    bool save(const fs::path& source, const fs::path& file)
    {
        // The archive goes into a subfolder such as "saved" or "again", which has to be there
        // before the converter writes its file.
        fs::create_directories(file.parent_path());
        CZAMConverter converter;
        converter.setWriteSrcPath(source);
        converter.setWriteDstPath(file);
        return converter.writeProcess();
    }

    // Leaves the destination as it is, neither making nor clearing it, so that tests see what the
    // converter itself does with it.
    bool open(const fs::path& file, const fs::path& destination)
    {
        CZAMConverter converter;
        converter.setReadSrcPath(file);
        converter.setReadDstPath(destination);
        return converter.readProcess();
    }

    // The message of the error that opening raises; empty when it raises none.
    std::string openError(const fs::path& file)
    {
        // The bool of open() is not looked at: an empty result means that nothing was thrown, not
        // that opening returned true. Tests that need success assert open() itself.
        try {
            open(file, folder() / "opened");
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    // Every entry of the archive, extracted with the zip wrappers.
    std::map<std::string, std::string> extracted(const fs::path& archive)
    {
        const fs::path destination = folder() / "extracted";
        // One extraction folder serves all calls, so files of the previous archive must go first
        // or they would show up in this result. The map returned is a copy and outlives the next
        // call, which allows comparing two archives in one expression.
        fs::remove_all(destination);
        fs::create_directories(destination);
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return without a value
        // and so do not compile in a function that returns one.
        EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, nullptr), 0);
        return testkit::treeOf(destination);
    }
};

TEST_F(ZAMConverterTest, SavePacksTheRebuiltDocumentAndOnlyItsReferencedPictures)
{
    makeFixtureFolder();
    testkit::writeFile(nativeFolder() / ".hidden", "not packed");
    ASSERT_TRUE(save(nativeFolder(), target()));

    const auto names = testkit::zipEntryNames(target());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "data/");
    for (const auto& name : names) {
        // rfind with position 0 can match only at the very start, which makes this a test for the
        // prefix.
        EXPECT_EQ(name.rfind("data/", 0), 0U) << name;
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
        (std::set<std::string> {"data/", "data/content.xml", "data/images/", "data/images/bgimage_1.png",
            "data/images/bgimage_2.png", "data/images/graphicimage_1.png", "data/images/graphicimage_2.png"}));
    // The set above hides duplicates, so the count is checked too: two folders, the content and
    // four pictures make 7.
    EXPECT_EQ(names.size(), 7U);

    const auto entries = extracted(target());
    EXPECT_TRUE(testkit::matchesGolden(entries.at("data/content.xml"), "native/archive-content.xml"));
    for (const char* picture : {"bgimage_1.png", "bgimage_2.png", "graphicimage_1.png", "graphicimage_2.png"}) {
        EXPECT_EQ(entries.at(std::string("data/images/") + picture), kPictures.at(std::string("images/") + picture));
    }
}

TEST_F(ZAMConverterTest, StreamedContentHasTheBytesOfTheTreeBuiltOne)
{
    const std::string fixture = testkit::readFile(testkit::fixturePath("native/document.xml"));
    // Each text aims at a point where streaming could differ from the tree. In the fourth, the tag
    // must close as "/>" although the element has children, which is known only once all of them
    // have been skipped: the first page becomes <zam:page
    // bg-color="none"><zam:g/><zam:g><zam:g/></zam:g></zam:page>, the second <zam:page/>. In the
    // document type case the property-tree parser applies no defaults, so "added" must not appear.
    const std::vector<std::pair<const char*, std::string>> cases {
        {"every element kind", fixture},
        {"tabs, line breaks and carriage returns inside and between attribute values",
            "<zam a=\"x\ty\"\n\tb=\"line\none\" c='cr\r\nlf'><zam:page\n  bg-color=\"#FF\tFFFFFF\">"
            "<zam:polyline points=\"1,2\n,3,4\" stroke-dasharray=\"1\t2\"/></zam:page></zam>"},
        {"entities, character references, quotes and blanks",
            "<zam v=\"&lt;&gt;&amp;&quot;&apos;&#10;&#x41;&#233;\" blank=\"   \" one=\" \" empty=\"\" "
            "q='say \"hi\"' u=\"\xe6\x97\xa5\xe6\x9c\xac\"><zam:page><zam:text text=\"a&amp;b\" "
            "bg-color=\"  \"/></zam:page></zam>"},
        {"pages and groups whose children are all left out",
            "<zam><zam:page bg-color=\"none\"><zam:link link=\"a\"/><zam:g><zam:video link=\"v\"/></zam:g>"
            "<zam:g stroke-linecap=\"round\"><zam:g/></zam:g></zam:page><zam:page><zam:video/></zam:page></zam>"},
        {"comments, text, character data and instructions anywhere",
            "<!-- before --><?pi outside?><zam><!-- root --><zam:page>text<![CDATA[<raw>]]><?pi inside?>"
            "<!-- page --><zam:g><!-- group --><zam:ellipse x=\"1\"><!-- in a shape --></zam:ellipse></zam:g>"
            "<zam:unknown><zam:g><zam:line x1=\"1\"/></zam:g></zam:unknown></zam:page><zam:extra>"
            "<zam:page/></zam:extra></zam><!-- after -->"},
        {"a document type that gives defaults",
            "<!DOCTYPE zam [<!ATTLIST zam:page added CDATA \"default\">]>"
            "<zam><zam:page given=\"1\"/></zam>"},
        {"a root without attributes or pages", "<zam/>"},
        {"nested groups",
            "<zam><zam:page><zam:g transform=\"rotate(1.000000)\"><zam:g><zam:g><zam:triangle "
            "x=\"1\" stroke-dasharray=\"2\"/></zam:g></zam:g></zam:g></zam:page></zam>"},
    };
    for (const auto& [title, native] : cases) {
        // Starts each round from an empty native folder; the archive at target() is replaced by
        // the save.
        fs::remove_all(nativeFolder());
        makeNativeFolder(native);
        ASSERT_TRUE(save(nativeFolder(), target())) << title;
        EXPECT_EQ(extracted(target()).at("data/content.xml"), treeBuiltContent(native)) << title;
    }
}

TEST_F(ZAMConverterTest, APageThatCannotBeCarriedOverIsTakenBackWhole)
{
    // The second page's picture reference leaves the native folder, deep in a group after other elements.
    makeNativeFolder("<zam w=\"1\"><zam:page n=\"1\"><zam:line x1=\"1\"/></zam:page><zam:page n=\"2\">"
                     "<!-- c --><zam:polyline points=\"1,1\"/><zam:g><zam:link link=\"l\"/><zam:g>"
                     "<zam:image image=\"../outside.png\"/></zam:g></zam:g><zam:line x1=\"2\"/></zam:page>"
                     "<zam:page n=\"3\"/></zam>");
    // No destination is set because only the conversion step runs; its output is read from the
    // working folder before any packing.
    CZAMConverter converter;
    converter.setWriteSrcPath(nativeFolder());
    // The result is false, yet the pages around the failing one are still written. Page 2 must
    // vanish entirely, including the polyline that precedes the bad image.
    EXPECT_FALSE(converter.convertFromZAM());
    EXPECT_EQ(testkit::readFile(workingPath() / "process1" / "data" / "content.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam w=\"1\"><zam:page n=\"1\"><zam:line x1=\"1\"/>"
        "</zam:page><zam:page n=\"3\"/></zam>");

    // The same when the failing page is the only one: the root keeps no children.
    fs::remove_all(nativeFolder());
    makeNativeFolder("<zam w=\"1\"><zam:page><zam:image image=\"./../x.png\"/></zam:page></zam>");
    // The same converter runs a second time, so this also shows that nothing of the first document
    // remains in the output.
    EXPECT_FALSE(converter.convertFromZAM());
    EXPECT_EQ(testkit::readFile(workingPath() / "process1" / "data" / "content.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam w=\"1\"/>");
}

TEST_F(ZAMConverterTest, SavedArchiveOpensToTheSameNativeFolder)
{
    makeFixtureFolder();
    ASSERT_TRUE(save(nativeFolder(), target()));
    const fs::path opened = folder() / "opened";
    ASSERT_TRUE(open(target(), opened));

    std::map<std::string, std::string> data;
    for (const auto& [name, value] : extracted(target())) {
        // Cuts the five characters of "data/", turning "data/images/bgimage_1.png" into
        // "images/bgimage_1.png". The entry "data" for the folder itself has no slash and drops
        // out, as the opened folder has no such level.
        if (name.rfind("data/", 0) == 0) {
            data[name.substr(5)] = value;
        }
    }
    EXPECT_EQ(testkit::treeOf(opened), data);
    EXPECT_TRUE(testkit::matchesGolden(testkit::readFile(opened / "content.xml"), "native/archive-content.xml"));

    // Saving the opened folder again carries everything over unchanged.
    const fs::path again = folder() / "again" / "second.zam";
    ASSERT_TRUE(save(opened, again));
    EXPECT_EQ(extracted(again), extracted(target()));
}

TEST_F(ZAMConverterTest, SameArchiveContentUnderACommaDecimalLocale)
{
    // In this locale the decimal separator is a comma, so a number formatted through it would read
    // "1,5" and miss the golden file. The object has to live until the save is done.
    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    makeFixtureFolder();
    ASSERT_TRUE(save(nativeFolder(), target()));
    EXPECT_TRUE(testkit::matchesGolden(extracted(target()).at("data/content.xml"), "native/archive-content.xml"));
}

TEST_F(ZAMConverterTest, DocumentWithoutPictureReferencesHasNoImagesEntry)
{
    makeNativeFolder(kMinimalContent);
    ASSERT_TRUE(save(nativeFolder(), target()));
    EXPECT_EQ(testkit::zipEntryNames(target()), (std::vector<std::string> {"data/", "data/content.xml"}));
}

TEST_F(ZAMConverterTest, OpeningHandsOnEveryFileOfTheDataFolder)
{
    testkit::ZipBuilder()
        .addFolder("data")
        .addFile("data/content.xml", kMinimalContent)
        .addFile("data/images/orphan.png", "orphan", {false, ""})
        .addFile("data/notes.txt", "kept")
        .addFile("outside.txt", "not native")
        .writeTo(folder() / "given.zam");
    const fs::path opened = folder() / "opened";
    // Puts a file into the destination beforehand; its absence from the expected tree shows that
    // opening does not merge into what was there.
    testkit::writeFile(opened / "stale.txt", "from before");
    ASSERT_TRUE(open(folder() / "given.zam", opened));
    // "orphan.png" arrives although the content never mentions it: opening does not filter by
    // reference as saving does. "outside.txt" lies beside "data" and stays behind.
    EXPECT_EQ(testkit::treeOf(opened),
        (std::map<std::string, std::string> {{"content.xml", kMinimalContent}, {"images", "<folder>"},
            {"images/orphan.png", "orphan"}, {"notes.txt", "kept"}}));
}

TEST_F(ZAMConverterTest, OpeningFailuresRaiseTheirMessages)
{
    const std::string content = testkit::readFile(testkit::fixturePath("native/document.xml"));
    testkit::ZipBuilder().addFolder("data").addFile("data/images/a.png", "a").writeTo(folder() / "empty.zam");
    testkit::ZipBuilder()
        .addFolder("data")
        .addFile("data/content.xml", content, {true, "secret"})
        .writeTo(folder() / "locked.zam");
    const std::string whole = testkit::ZipBuilder().addFile("data/content.xml", content).bytes();
    // A zip keeps its directory at the end of the file, so cutting off the second half removes it.
    testkit::writeFile(folder() / "truncated.zam", whole.substr(0, whole.size() / 2));
    testkit::ZipBuilder().addFile("data/content.xml", content).writeTo(folder() / "upper.ZAM");
    // The first ".." leads back to the unpacking folder and the second one above it, so the entry
    // has to be refused.
    testkit::ZipBuilder().addFile("data/../../escape.txt", "x").writeTo(folder() / "escape.zam");

    const fs::path unpacked = workingPath() / "process1";
    EXPECT_EQ(openError(folder() / "empty.zam"), "file not exists:" + (unpacked / "data" / "content.xml").string());
    EXPECT_EQ(openError(folder() / "locked.zam"), "Unzip() returns invalid -3");
    EXPECT_EQ(openError(folder() / "truncated.zam"), "Unzip() returns invalid -103");
    EXPECT_EQ(openError(folder() / "escape.zam"), "Unzip() returns invalid -104");
    EXPECT_FALSE(fs::exists(folder() / "escape.txt"));

    // The extension is checked after the unpacking folder has been emptied.
    testkit::writeFile(unpacked / "left-over.txt", "from an earlier conversion");
    // Calls unzip() alone, so that the unpacking folder can be examined right after the error.
    CZAMConverter converter;
    converter.setReadSrcPath(folder() / "upper.ZAM");
    try {
        converter.unzip();
        // Without this line the test would pass the try block silently if unzip() stopped
        // throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The archive's bytes are valid; only the upper-case extension is refused, so the
        // comparison is case-sensitive.
        EXPECT_EQ(std::string(error.what()), "invalid file extension:" + (folder() / "upper.ZAM").string());
    }
    EXPECT_TRUE(fs::is_empty(unpacked));
}

// Opening hands the content on byte for byte, whole or broken: its reader checks it as it reads it, once (the
// application's reader refuses a broken text with its syntax error). A second entry of the same file replaces
// the first.
TEST_F(ZAMConverterTest, OpeningHandsTheContentOnAsItIsForItsReaderToCheck)
{
    const std::string broken = "<?xml version=\"1.0\"?>\n<zam><a></b></zam>";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"whole", {{"data/content.xml", kMinimalContent}}, kMinimalContent},
        {"broken", {{"data/content.xml", broken}}, broken},
        {"not XML", {{"data/content.xml", "plain text"}}, "plain text"},
        {"whole, then replaced by a broken one", {{"data/content.xml", kMinimalContent}, {"data//content.xml", broken}},
            broken},
    };
    // Every round writes the same "given.zam" and opens into the same folder, so the content read
    // at the end must come from this round. In the last case "data//content.xml" is another
    // spelling of the same path, and the later entry wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::ZipBuilder builder;
        for (const auto& [name, bytes] : c.entries) {
            builder.addFile(name, bytes);
        }
        builder.writeTo(folder() / "given.zam");
        EXPECT_EQ(openError(folder() / "given.zam"), "");
        EXPECT_EQ(testkit::readFile(folder() / "opened" / "content.xml"), c.file);
    }
}

TEST_F(ZAMConverterTest, FailedSaveReportsFailureAndLeavesThePreviousFile)
{
    struct Case {
        const char* title;
        std::string content;
        bool raises;
    };
    const Case cases[] = {
        {"picture reference leaving the native folder",
            "<zam><zam:page><zam:image image=\"../outside.png\"/></zam:page></zam>", false},
        {"picture reference leaving the folder inside a group",
            "<zam><zam:page><zam:g><zam:g><zam:image image=\"./../../x.png\"/></zam:g></zam:g></zam:page></zam>",
            false},
        {"malformed content", "<zam><zam:page></zam>", true},
        {"root other than zam", "<Zam/>", true},
    };
    // This is where "../outside.png" leads from the native folder. As the file exists, the save
    // must fail because the reference leaves the folder; a picture that is merely missing does not
    // make a save fail.
    testkit::writeFile(folder() / "outside.png", "outside");
    for (const auto& testCase : cases) {
        fs::remove_all(nativeFolder());
        makeNativeFolder(testCase.content);
        // Written anew in each round, so a case that damaged the file cannot affect the next one.
        testkit::writeFile(target(), "previous archive");
        // A refused picture reference is answered with false, while content that cannot be read as
        // a "zam" document raises.
        if (testCase.raises) {
            EXPECT_ANY_THROW(save(nativeFolder(), target())) << testCase.title;
        } else {
            EXPECT_FALSE(save(nativeFolder(), target())) << testCase.title;
        }
        EXPECT_EQ(testkit::readFile(target()), "previous archive") << testCase.title;
    }

    // No "content.xml" in the native folder.
    fs::remove(nativeFolder() / "content.xml");
    EXPECT_ANY_THROW(save(nativeFolder(), target()));
    EXPECT_EQ(testkit::readFile(target()), "previous archive");
}

TEST_F(ZAMConverterTest, MissingPictureKeepsItsReferenceAndIsNotPacked)
{
    makeNativeFolder("<zam><zam:page bg-image=\"./images/gone.png\"><zam:image image=\"./images/lost.png\" "
                     "x=\"1\"/></zam:page></zam>");
    // Neither "gone.png" nor "lost.png" is in the folder, yet the save succeeds and both
    // references stay as written.
    ASSERT_TRUE(save(nativeFolder(), target()));
    const auto entries = extracted(target());
    EXPECT_EQ(entries.at("data/content.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam><zam:page bg-image=\"./images/gone.png\">"
        "<zam:image image=\"./images/lost.png\" x=\"1\"/></zam:page></zam>");
    EXPECT_EQ(entries.count("data/images/lost.png"), 0U);
    // The folder is made as soon as a picture is referenced, even if none could be copied. A
    // document without references gets no such entry.
    EXPECT_EQ(entries.at("data/images"), "<folder>");
}

TEST_F(ZAMConverterTest, FileSystemFailuresOfTheStepsAnswerFalseOrRaise)
{
    makeNativeFolder(kMinimalContent);
    {
        // "process1" is a file, so "process1/data" cannot be made.
        testkit::writeFile(workingPath() / "process1", "in the way");
        CZAMConverter converter;
        converter.setWriteSrcPath(nativeFolder());
        EXPECT_FALSE(converter.convertFromZAM());
        // The blocking file has to go, or the conversion in the next block would fail as well and
        // never reach zip().
        fs::remove(workingPath() / "process1");
    }
    {
        // An archive name the file system refuses.
        CZAMConverter converter;
        converter.setWriteSrcPath(nativeFolder());
        // The name has 304 characters, more than the 255 bytes that common file systems allow for
        // one name.
        converter.setWriteDstPath(folder() / (std::string(300, 'x') + ".zam"));
        // Packing needs the output of the conversion, so this step must succeed before the error
        // of zip() means anything.
        ASSERT_TRUE(converter.convertFromZAM());
        try {
            converter.zip();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Zip() returns invalid -104");
        }
        // A failed zip() must not leave its working folder behind.
        EXPECT_FALSE(fs::exists(workingPath() / "process2"));
    }
}

} // namespace
