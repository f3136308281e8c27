/*
 * Runs whole imports of packages through the converter's read pipeline and checks the native
 * folder they leave, with picture drawing replaced by creators that write a few bytes.
 * TestConverter supplies the factories; its reader factory queues one creator for each requested
 * picture, and what that creator reports ends up as attributes of native elements. The fixture
 * keeps the package, the working folder, the native folder and a neighbouring file under one
 * temporary root, so a test can compare the tree before and after an import. Failures reach the
 * tests as text, because the import helper turns exceptions into strings.
 */
#include <algorithm>
#include <ostream>
#include <stdexcept>

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "IwbFixtures.h"
#include "IwbTestSupport.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/iwb/CCFFPictureShapeReaders.h"
#include "conversion/testkit/ZipBuilder.h"

namespace {

using namespace iwbtest;
namespace pt = boost::property_tree;

// Stands in for the engine's picture creators: writes a small file and reports what the engine reports.
class StandInPictureCreator : public CFileCreator {
public:
    StandInPictureCreator(std::string format, OXMAttrMap results)
        : m_format(std::move(format)), m_results(std::move(results))
    {
    }
    // The "%1%" in the format is a placeholder for a number: "diagram_%1%.png" becomes
    // "diagram_1.png", "diagram_2.png" and so on in the sample package test.
    std::string getUniqueFileNameFormat() override { return m_format; }
    bool createFile(const fs::path& dst) override
    {
        writeFile(dst, "png");
        // The assignment replaces the whole map, so the picture's path has to be added after it.
        // The key follows the file name format: "bgImage_%1%.png" starts with "bg" and reports
        // "bg-image", while "diagram_%1%.png" reports "image".
        m_resultParams = m_results;
        m_resultParams[m_format.rfind("bg", 0) == 0 ? "bg-image" : "image"] = "./images/" + dst.filename().string();
        return true;
    }

private:
    std::string m_format;
    OXMAttrMap m_results;
};

// Answers each picture request by queueing a creator that draws nothing, so an import needs no
// rendering engine. The request's own attributes are ignored, which makes the results the same for
// every shape.
class StandInReaderFactory : public CCFFReaderFactory {
public:
    void requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap&) override
    {
        // The polygon gets a fixed box of 1, 2, 3, 4, values unlike any real shape's, so a test
        // can tell that the native element took its place from the creator's results.
        queue(reader, "diagram_%1%.png",
            {{"x", "1.000000"}, {"y", "2.000000"}, {"width", "3.000000"}, {"height", "4.000000"}});
    }
    void requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap&) override
    {
        // No box is reported here, so the native picture's position and size have to come from the
        // reader itself.
        queue(reader, "diagram_%1%.png", {});
    }
    void requestBGRepeatedImage(CFileCreatorDelegate* page, const std::string&, const OXMAttrMap&) override
    {
        queue(page, "bgImage_%1%.png", {});
    }
    void requestBGFixedImage(
        CFileCreatorDelegate* page, const std::string&, const OXMAttrMap&, const OXMAttrMap&) override
    {
        queue(page, "bgImage_%1%.png", {});
    }

private:
    void queue(CFileCreatorDelegate* delegate, const std::string& format, const OXMAttrMap& results)
    {
        auto creator = std::make_shared<StandInPictureCreator>(format, results);
        // The delegate has to be set before the creator is moved into the queue, as the local
        // pointer is empty afterwards.
        creator->m_delegate = delegate;
        addFileCreator(std::move(creator));
    }
};

// Replaces just the two factories: readers come with the picture creators above, and the writer
// factory is the tree writer. The rest of the read pipeline is the converter's own.
class TestConverter : public CCFFConverter {
protected:
    std::unique_ptr<CXMLReaderFactory> createIWBReaderFactory() override
    {
        return std::make_unique<StandInReaderFactory>();
    }
    std::unique_ptr<CXMLWriterFactory> createNativeWriterFactory() override
    {
        return std::make_unique<TreeWriterFactory>();
    }
};

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logging switch is shared by the whole process, so TearDown has to turn it on again
        // for the tests that follow.
        OXMSetLoggingEnabled(false);
        fs::create_directories(native());
        // The marker plays the document that was there before: it must survive a failed import and
        // be gone after a successful one.
        writeFile(native() / "marker", "old document");
        writeFile(m_root.path() / "outside" / "secret.png", "secret");
    }
    void TearDown() override { OXMSetLoggingEnabled(true); }

    fs::path working() const { return m_root.path() / "work"; }
    fs::path native() const { return m_root.path() / "native"; }
    fs::path package(const std::string& name = "sample.iwb") const { return m_root.path() / name; }

    // Runs the read pipeline on the package; answers the error text, empty on success.
    std::string import(const fs::path& source)
    {
        TestConverter converter;
        converter.setReadSrcPath(source);
        converter.setReadDstPath(native());
        try {
            // A false result without an exception fails the test here, yet the helper still
            // answers an empty text as for a success.
            EXPECT_TRUE(converter.readProcess());
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    // Everything below the test root except the working folder.
    std::vector<std::string> outsideWorkingFolder() const
    {
        // Entries are relative to the root and folders end in a slash, so the prefix "work/"
        // matches the working folder itself as well as everything in it.
        auto entries = entriesBelow(m_root.path());
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                          [](const std::string& entry) { return entry.rfind("work/", 0) == 0; }),
            entries.end());
        return entries;
    }
    pt::ptree nativeContent() const
    {
        pt::ptree tree;
        readXMLFile(native() / "content.xml", tree);
        return tree;
    }

    // The root has to be declared before the tools: members are built in this order and the tools
    // take their folder from it. They are destroyed in reverse, so the root outlives them.
    TemporaryFolder m_root;
    WorkingFolderTools m_tools {m_root.path() / "work"};
};

class SamplePackageTest : public ConverterTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(SamplePackageTest, OpensIntoTheNativeDocument)
{
    makePackage(package(), samplePackageFiles(GetParam()));
    ASSERT_EQ(import(package()), "");

    const std::string written = readFile(native() / "content.xml");
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zam ", 0), 0u);
    // The one line break is the one after the XML declaration; the document itself is written on a
    // single line.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    // The comparison is exact, so it also shows that the old marker is gone and that no package
    // entry beyond these was left in the native folder.
    EXPECT_EQ(entriesBelow(native()),
        (std::vector<std::string> {"content.xml", "images/", "images/diagram_1.png", "images/diagram_2.png",
            "images/diagram_3.png", "images/doc.pdf", "images/photo.png", "media/", "media/clip.mov"}));
    EXPECT_EQ(readFile(native() / "images" / "photo.png"), "photo bytes");

    const pt::ptree tree = nativeContent();
    const OXMAttrMap root = getAttrMap(tree.get_child("zam"));
    EXPECT_EQ(root.at("width"), "1280.000000");
    EXPECT_EQ(root.at("height"), "800.000000");
    EXPECT_EQ(root.at("version"), "1.0");

    std::vector<std::pair<std::size_t, std::string>> names;
    for (const auto& element : nativeElements(tree)) {
        names.emplace_back(element.page, element.name);
    }
    EXPECT_EQ(names,
        (std::vector<std::pair<std::size_t, std::string>> {{0, "zam:g"}, {0, "zam:polyline"}, {0, "zam:line"},
            {0, "zam:rectangle"}, {0, "zam:image"}, {0, "zam:image"}, {1, "zam:image"}, {1, "zam:g"}, {1, "zam:image"},
            {1, "zam:text"}, {1, "zam:video"}, {1, "zam:link"}, {1, "zam:polyline"}}));

    const auto elements = nativeElements(tree);
    // Native colours carry their alpha first: "ff" for opaque, and "80" for about half, as in the
    // stroke and fill below.
    EXPECT_EQ(getAttrMap(findElement(tree.get_child("zam"), "zam:page")).at("bg-color"), "#ffFFFFEE");
    EXPECT_EQ(elements[2].attributes.at("stroke-lineshape-end"), "arrow");
    EXPECT_EQ(elements[2].attributes.at("stroke"), "#800000FF");
    EXPECT_EQ(elements[3].attributes.at("transform"), "rotate(30.000000)");
    EXPECT_EQ(elements[3].attributes.at("fill"), "#8000FF00");
    // The polygon at the drawn picture's box, the circle grown by its stroke.
    EXPECT_EQ(elements[4].attributes,
        (OXMAttrMap {{"image", "./images/diagram_1.png"}, {"x", "1.000000"}, {"y", "2.000000"}, {"width", "3.000000"},
            {"height", "4.000000"}, {"transform", "rotate(0.000000)"}, {"infinity", "0"}}));
    EXPECT_EQ(elements[5].attributes.at("image"), "./images/diagram_2.png");
    // A box from 548 with a width of 104 ends at 652, so the circle stays centred on 600. The
    // creator reported no box, so these numbers are the reader's.
    EXPECT_EQ(elements[5].attributes.at("x"), "548.000000");
    EXPECT_EQ(elements[5].attributes.at("width"), "104.000000");
    EXPECT_EQ(elements[6].attributes.at("image"), "./images/diagram_3.png");
    EXPECT_EQ(elements[6].attributes.at("width"), "160.000000");
    // A picture that comes with the package keeps its path as "images/...", whereas a drawn one
    // has the "./images/..." its creator reported.
    EXPECT_EQ(elements[8].attributes.at("image"), "images/photo.png");
    EXPECT_EQ(elements[9].attributes.at("width"), "305.000000");
    EXPECT_EQ(elements[10].attributes.at("link"), "media/clip.mov");
    EXPECT_EQ(elements[11].attributes.at("link"), "images/doc.pdf");
}

INSTANTIATE_TEST_SUITE_P(Spellings, SamplePackageTest, ::testing::Values(Spelling::plain, Spelling::prefixed),
    [](const auto& info) { return std::string(info.param == Spelling::plain ? "Plain" : "Prefixed"); });

struct HostileCase {
    std::string name;
    // Pairs in a list rather than a map, so the archive's entries keep the order given here.
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error; // the start of the error text; empty: the import succeeds
};

// Names the case in the test's output.
void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// The hostile content documents as packages, and packages hostile as archives.
std::vector<HostileCase> hostileCases()
{
    // The first archive is refused while it is unpacked. The other two unpack but leave no regular
    // "content.xml" at the top: one has it in a subfolder, the other has a folder of that name.
    std::vector<HostileCase> cases {
        {"ClimbingEntry", {{"content.xml", iwbDocument("")}, {"../evil.txt", "x"}}, "Unzip() returns invalid -104"},
        {"ContentOnlyInFolder", {{"sub/content.xml", iwbDocument("")}}, "file not exists:\""},
        {"ContentIsFolder", {{"content.xml/", ""}}, "file not exists:\""}};
    for (const HostileContent& content : hostileContents()) {
        cases.push_back({content.name, {{"content.xml", content.content}}, content.error});
    }
    return cases;
}

class HostilePackageTest : public ConverterTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostilePackageTest, FailsCleanlyWithinTheWorkingFolder)
{
    makeRawPackage(package(), GetParam().entries);
    // Taken after the package is written, so the package file is part of both lists and does not
    // count as a change.
    const auto before = outsideWorkingFolder();
    const std::string error = import(package());
    // Only the start is compared, as the texts may go on with a path. An empty expected error
    // matches any text, which is why the success branch checks for an empty error separately.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    EXPECT_TRUE(entriesBelow(working()).empty()) << "the working folders are removed after every import";
    if (GetParam().error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_FALSE(fs::exists(native() / "marker"));
        EXPECT_FALSE(fs::exists(native() / "outside"));
        auto after = outsideWorkingFolder();
        // A successful import rewrites the native folder, so its entries are dropped from both
        // lists; everything else below the root must be the same.
        after.erase(std::remove_if(after.begin(), after.end(),
                        [](const std::string& entry) { return entry.rfind("native/", 0) == 0; }),
            after.end());
        auto expected = before;
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                           [](const std::string& entry) { return entry.rfind("native/", 0) == 0; }),
            expected.end());
        EXPECT_EQ(after, expected);
    } else {
        EXPECT_NE(error, "");
        // The document's native folder and everything else outside the working folder stay as they were.
        EXPECT_EQ(outsideWorkingFolder(), before);
        EXPECT_EQ(readFile(native() / "marker"), "old document");
    }
}

// The names go to the test framework unchanged, so each has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Packages, HostilePackageTest, ::testing::ValuesIn(hostileCases()),
    [](const auto& info) { return info.param.name; });

TEST_F(ConverterTest, ZipBombsAreRefusedAndLeaveNothing)
{
    // The packages are tried one after another in the same folders, so each refusal also has to
    // leave the marker in place for the next round.
    for (const auto& bomb : testkit::zipBombPackages("content.xml", iwbDocument(iwbPage("")))) {
        SCOPED_TRACE(bomb.label);
        writeFile(package(), bomb.bytes);
        const std::string error = import(package());
        EXPECT_EQ(error.rfind("Unzip() returns invalid", 0), 0u) << error;
        EXPECT_TRUE(entriesBelow(working()).empty());
        EXPECT_EQ(readFile(native() / "marker"), "old document");
    }
}

TEST_F(ConverterTest, RefusesOtherExtensionsAndNonArchives)
{
    // The content is that of a valid sample, so only the upper-case extension can be the reason
    // for the refusal. The second package is the reverse: a right extension on something that is
    // no archive.
    makePackage(package("sample.IWB"), samplePackageFiles(Spelling::plain));
    EXPECT_EQ(import(package("sample.IWB")).rfind("invalid file extension:\"", 0), 0u);
    writeFile(package("plain.iwb"), "not an archive");
    EXPECT_EQ(import(package("plain.iwb")), "Unzip() returns invalid -103");
    EXPECT_EQ(readFile(native() / "marker"), "old document");
}

TEST_F(ConverterTest, FactoriesAreGoneAfterEveryStep)
{
    // A line without coordinates makes the import fail, so this covers the release of the shared
    // factories on the error path.
    makePackage(package(), {{"content.xml", iwbDocument(iwbPage("<svg:line/>"))}});
    EXPECT_NE(import(package()), "");
    EXPECT_EQ(CXMLReaderFactory::sharedReaderFactory(), nullptr);
    EXPECT_EQ(CXMLWriterFactory::sharedWriterFactory(), nullptr);
}

TEST_F(ConverterTest, CDATAPostPassTurnsOnlyMarkupElementsIntoSections)
{
    const fs::path file = m_root.path() / "content.xml";
    // Element text is decoded into the section; sections, comments and attribute values stay untouched,
    // so text that looks like the element's tags is never turned into markup.
    writeFile(file,
        "<a t=\"<CDATA>\"><CDATA>x &amp; &lt;y&gt;]]&gt;</CDATA><CDATA/>"
        "<![CDATA[</CDATA><CDATA>]]><!--<CDATA>--></a>");
    TestConverter converter;
    EXPECT_TRUE(converter.replaceCDATAElementName(file));
    // The decoded text is "x & <y>]]>". Its "]]>" would end the section early, so it is split
    // after "]]" and the ">" goes into a second section. The empty element has no text and stays
    // an element.
    EXPECT_EQ(readFile(file),
        "<a t=\"<CDATA>\"><![CDATA[x & <y>]]]]><![CDATA[>]]><CDATA/>"
        "<![CDATA[</CDATA><CDATA>]]><!--<CDATA>--></a>");
    // A missing file is answered with false, not with an exception.
    EXPECT_FALSE(converter.replaceCDATAElementName(m_root.path() / "missing.xml"));
}

} // namespace
