#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include "IwbFixtures.h"
#include "IwbTestSupport.h"
#include "conversion/engine/UnzipListening.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFUnzippedContent.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/TestDocuments.h"

namespace {

using namespace iwbtest;

// A package and, where the case says, the page size ("width" and "height" as the document holds them; reading it
// makes no note then, nor reads an element in part) and the error that reading it from its file gives.
struct RoadCase {
    std::string name;
    std::function<void(const fs::path& package)> write;
    std::string width;
    std::string height;
    std::string error;
};

// Names the case in the test's output.
void PrintTo(const RoadCase& road, std::ostream* out)
{
    *out << road.name;
}

RoadCase contentCase(
    std::string name, std::string content, std::string width = {}, std::string height = {}, std::string error = {})
{
    return {std::move(name),
        [content = std::move(content)](const fs::path& package) {
            makePackage(package, {{"content.xml", content}});
        },
        std::move(width), std::move(height), std::move(error)};
}

// One page without a size of its own: a background rectangle of 1000 by 700 and one stroke, under the view box.
std::string backgroundSizedDocument(const std::string& viewBox, const std::string& width = "1000",
    const std::string& height = "700", const std::string& more = {})
{
    return iwbDocument("<svg:page><svg:rect id=\"bg\" x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height +
            "\" fill=\"#FFFFEE\"/>" + polylineElement(1, "10,10 50,60") + "</svg:page>" + more,
        elementRecord(Spelling::prefixed, "ref=\"bg\" background=\"true\""), viewBox);
}

// Every IWB document of the tests: the files of tests/fixtures/iwb, the packages and documents the IWB tests
// make, the pages that take their size from a background rectangle under each kind of view box, readings that
// fail after the document's size changed, and a large package whose pages are placed side by side.
std::vector<RoadCase> roadCases()
{
    std::vector<RoadCase> cases;
    const fs::path fixtures = testkit::fixturePath("iwb");
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator entry(fixtures), end; entry != end; ++entry) {
        if (entry->path().extension() == ".xml") {
            files.push_back(entry->path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        cases.push_back(contentCase("Fixture " + file.lexically_relative(fixtures).generic_string(), readFile(file)));
    }
    cases.push_back(
        {"OtherMakerPackage", [](const fs::path& package) { testkit::writeOtherMakerPackage(package); }, {}, {}, {}});
    for (const Spelling spelling : {Spelling::plain, Spelling::prefixed}) {
        cases.push_back({spelling == Spelling::plain ? "SamplePackage" : "SamplePackagePrefixed",
            [spelling](const fs::path& package) { makePackage(package, samplePackageFiles(spelling)); }, {}, {}, {}});
    }
    cases.push_back(contentCase("MixedPages", mixedDocument(false)));
    cases.push_back(contentCase("MixedPagesOneFailing", mixedDocument(true), {}, {}, "shape convert error"));
    for (const HostileContent& hostile : hostileContents()) {
        cases.push_back(contentCase("Hostile" + hostile.name, hostile.content));
    }
    const std::string width = OXMDecimalText(1000);
    const std::string height = OXMDecimalText(700);
    cases.push_back(
        contentCase("BackgroundUnderSmallerViewBox", backgroundSizedDocument("0 0 800 600"), width, height));
    cases.push_back(
        contentCase("BackgroundUnderLargerViewBox", backgroundSizedDocument("0 0 1280 800"), width, height));
    cases.push_back(
        contentCase("BackgroundUnderViewBoxWithoutWidth", backgroundSizedDocument("0 0 0 800"), width, height));
    cases.push_back(contentCase("BackgroundUnderEmptyViewBox", backgroundSizedDocument("0 0 0 0"), width, height));
    // The rectangle's size is no usable page size: the document has none when the reading ends.
    cases.push_back(contentCase("FailsAfterABackgroundsSize", backgroundSizedDocument("0 0 0 0", "40000", "40000"), {},
        {}, "no usable page size"));
    // The first page sizes the document, the second fails the reading.
    std::string spans = "x";
    for (int depth = 0; depth < 40; ++depth) {
        spans = "<svg:tspan>" + spans + "</svg:tspan>";
    }
    cases.push_back(contentCase("FailsAfterAPagesSize",
        backgroundSizedDocument("0 0 0 0", "1000", "700",
            iwbPage("<svg:textarea width=\"1\" height=\"1\">" + spans + "</svg:textarea>", "1100", "750")),
        {}, {}, "span nesting too deep"));
    cases.push_back(contentCase("ManyPagesSideBySide", manyPagesDocument(), OXMDecimalText(2000), height));
    return cases;
}

// What opening a package made of it, field by field: the page size read, each page's outline (its size as
// written, and its readers with their ids, records and groups), the picture requests, the native root, and the
// page texts, notes and elements read in part with the error that ended the opening (the reading's or the
// conversion's).
struct Opened {
    std::string width;
    std::string height;
    std::vector<std::string> outlines;
    std::vector<std::string> requests;
    std::string root;
    ConvertedPages converted;
};

std::string outline(const CXMLShape& shape)
{
    std::string text = typeid(shape).name();
    if (const auto* reader = dynamic_cast<const CCFFShapeReader*>(&shape)) {
        text += " id=" + std::string(reader->m_parsedAttrs.get("id"));
        text += " record=" + (reader->m_element ? reader->m_element->getAttr("ref") : std::string("-"));
    }
    if (const auto* group = dynamic_cast<const CXMLGroup*>(&shape)) {
        text += " [";
        for (const auto& member : group->m_shapeList) {
            text += outline(*member) + ";";
        }
        text += "]";
    }
    return text;
}

std::string attributesText(const OXMAttrMap& attributes)
{
    std::string text;
    for (const auto& [name, value] : attributes) {
        text += name + "=" + value + " ";
    }
    return text;
}

// The two roads of an import: "content.xml" read from the file unpacked, or read while the package is unpacked
// (as the program opens a package).
enum class Road { file, unpacked };

class ContentRoadsTest : public ::testing::TestWithParam<RoadCase> {
protected:
    static Opened open(const fs::path& package, Road road)
    {
        // A reader factory and notes of their own, as for each import.
        QueueConverter converter;
        auto owned = std::make_unique<RecordingReaderFactory>();
        RecordingReaderFactory& factory = *owned;
        factory.m_converter = &converter;
        CXMLReaderFactory::setReaderFactory(owned.release());
        const auto tools = NoteRecordingTools::install();
        const TemporaryFolder folder;
        factory.setPackageFolder(folder.path());
        Opened opened;
        try {
            read(package, folder.path(), road, opened);
        } catch (const std::exception& error) {
            opened.converted.error = error.what();
        }
        for (const PictureRequest& request : factory.requests) {
            opened.requests.push_back(request.kind + " " + request.source + " " + attributesText(request.params));
        }
        opened.converted.takeNotes(*tools);
        CXMLReaderFactory::terminateReaderFactory();
        COXMTools::destroyTool();
        return opened;
    }

private:
    static void read(const fs::path& package, const fs::path& folder, Road road, Opened& opened)
    {
        std::unique_ptr<CXMLDocument> document;
        if (road == Road::file) {
            ASSERT_EQ(Unzip(package.c_str(), folder.c_str(), nullptr, nullptr, nullptr, UnzipLimits {}), 0);
            fs::ifstream stream(folder / "content.xml", std::ios::binary);
            document = CFFReadContent(stream);
        } else {
            CFFUnzippedContent content;
            const int result =
                Unzip(package.c_str(), folder.c_str(), nullptr, nullptr, nullptr, UnzipLimits {}, &content);
            ASSERT_EQ(result, 0);
            ASSERT_TRUE(content.finished(true));
            document = content.takeDocument();
        }
        auto* iwb = dynamic_cast<CCFFDocumentReader*>(document.get());
        ASSERT_NE(iwb, nullptr);
        opened.width = iwb->m_width;
        opened.height = iwb->m_height;
        for (const auto& page : iwb->m_pageList) {
            std::string text = attributesText(page->m_attrMap) + ":";
            for (const auto& shape : page->m_shapeList) {
                text += " " + outline(*shape);
            }
            opened.outlines.push_back(text);
        }
        opened.converted = convertPages(*iwb, 0);
        opened.root = attributesText(iwb->m_attrMap);
    }
};

TEST_P(ContentRoadsTest, APackageOpensWhileUnpackedAsFromItsFile)
{
    const RoadCase& road = GetParam();
    const TemporaryFolder root;
    const fs::path package = root.path() / "given.iwb";
    road.write(package);
    const Opened file = open(package, Road::file);
    if (!road.width.empty()) {
        EXPECT_EQ(file.width, road.width);
        EXPECT_EQ(file.height, road.height);
        EXPECT_EQ(file.converted.notes, std::vector<std::string> {});
        EXPECT_EQ(file.converted.partlyRead, std::vector<std::string> {});
    }
    if (!road.error.empty()) {
        EXPECT_EQ(file.converted.error, road.error);
    }
    const Opened unpacked = open(package, Road::unpacked);
    EXPECT_EQ(unpacked.width, file.width);
    EXPECT_EQ(unpacked.height, file.height);
    EXPECT_EQ(unpacked.outlines, file.outlines);
    EXPECT_EQ(unpacked.requests, file.requests);
    EXPECT_EQ(unpacked.root, file.root);
    EXPECT_EQ(unpacked.converted.texts, file.converted.texts);
    EXPECT_EQ(unpacked.converted.notes, file.converted.notes);
    EXPECT_EQ(unpacked.converted.partlyRead, file.converted.partlyRead);
    EXPECT_EQ(unpacked.converted.error, file.converted.error);
}

INSTANTIATE_TEST_SUITE_P(Packages, ContentRoadsTest, ::testing::ValuesIn(roadCases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
});

} // namespace
