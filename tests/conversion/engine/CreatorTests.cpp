/*
 * Runs the image and background creators against a recording tools object, so no real picture is
 * drawn. A creator picks a free file name, asks the installed tools object to draw there, and then
 * hands its result attributes to its delegate. The fixture installs the tools before each test and
 * removes them afterwards, because the creators reach them through COXMTools and not through a
 * parameter. Tests then compare three things: the recorded requests, the files on disk and the
 * attributes the delegate received.
 */
#include <fstream>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/CBGImageCreators.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/CShapeImageCreators.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/TestFiles.h"

using namespace testkit;

namespace {

// A tools object whose drawing operations record their requests, write a small file and answer as told.
class RecordingTools : public COXMTools {
public:
    // The overrides fill this aggregate by position, so the field order matters. For the
    // background drawings, params holds the size map.
    struct Call {
        std::string operation;
        fs::path file;
        OXMAttrMap params;
        OXMAttrMap placement = {};
        OXMPathList pictures = {};
        std::int32_t count = 0;
        std::string bgType = {};
        std::string fileContent = {}; // what was at the file when the drawing began
    };

    // Returned by every drawing operation. When false, the request is still recorded but no file
    // is written.
    bool answer = true;
    OXMAttrMap polygonOut = {{"x", "1.000000"}, {"y", "2.000000"}, {"width", "3.000000"}, {"height", "4.000000"}};
    std::vector<Call> calls;

    bool createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result) override
    {
        // The box is handed out before the answer is known, so a failed drawing also leaves values
        // in the result map.
        result = polygonOut;
        return record({"polygon", file, params});
    }
    bool createEllipseImage(const path& file, const OXMAttrMap& params) override
    {
        return record({"ellipse", file, params});
    }
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement) override
    {
        return record({"placed", file, size, placement});
    }
    // This overload differs from the one above only in its last argument: a list of pictures to
    // line up instead of the placement of one.
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures) override
    {
        return record({"lineup", file, size, {}, pictures});
    }
    bool createBGRepeatedImage(const path& file, const OXMAttrMap& size) override
    {
        return record({"repeated", file, size});
    }
    bool createBGPatternImage(
        const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType) override
    {
        return record({"pattern", file, size, {}, {}, count, bgType});
    }

private:
    // Reads the file before writing to it, since the write replaces what a creator had copied
    // there. That order lets the tests see whether a source picture was in place when the drawing
    // began.
    bool record(Call call)
    {
        if (fs::exists(call.file)) {
            call.fileContent = readFile(call.file);
        }
        calls.push_back(call);
        if (answer) {
            writeFile(call.file, "picture");
        }
        return answer;
    }
};

// Takes the creator's results, as the readers and writers of the formats do.
class Requester : public CFileCreatorDelegate {
public:
    // Merges the results into the attributes and raises only afterwards, so the call counts even
    // when the requester fails.
    void resultFileCreate(CFileCreator* creator) override
    {
        ++calls;
        for (const auto& [key, value] : creator->getResultParams()) {
            attributes[key] = value;
        }
        if (raise) {
            throw std::runtime_error("requester failed");
        }
    }
    int calls = 0;
    bool raise = false;
    OXMAttrMap attributes;
};

class CreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        // Must come before any creator runs, as this is the object that receives the drawing
        // requests.
        COXMTools::initTool(m_tools);
        // Only the source folder is made. The destination stays absent, so tests can tell whether
        // a creator touched the disk.
        fs::create_directories(m_src);
    }
    void TearDown() override { COXMTools::destroyTool(); }

    // Builds a creator that reports to the fixture's requester. The delegate is a plain pointer,
    // which stays valid because the creators are locals of the test body and the fixture outlives
    // them.
    template <typename T>
    std::shared_ptr<T> make()
    {
        auto creator = std::make_shared<T>();
        creator->m_delegate = &m_requester;
        return creator;
    }

    // Declared first because the two paths below are built from it, and members are initialised in
    // declaration order.
    TempFolder m_folder;
    fs::path m_src = m_folder.path() / "src";
    fs::path m_dst = m_folder.path() / "dst";
    std::shared_ptr<RecordingTools> m_tools = std::make_shared<RecordingTools>();
    Requester m_requester;
};

TEST_F(CreatorTest, PolygonPictureGoesIntoANewImagesFolderAndReportsItsBox)
{
    auto creator = make<CPolygonImageCreator>();
    creator->m_params = {{"points", "0,0 10,0 10,10"}};
    // With x missing from the drawing's answer, the results must still contain the key, with empty
    // text.
    m_tools->polygonOut.erase("x");
    ASSERT_TRUE(creator->create(m_src, m_dst));
    ASSERT_EQ(m_tools->calls.size(), 1u);
    EXPECT_EQ(m_tools->calls[0].file, m_dst / "images" / "diagram_1.png");
    EXPECT_EQ(m_tools->calls[0].params, creator->m_params);
    const OXMAttrMap expected = {{"image", "./images/diagram_1.png"}, {"x", ""}, {"y", "2.000000"},
        {"width", "3.000000"}, {"height", "4.000000"}};
    EXPECT_EQ(creator->getResultParams(), expected);
    // Reading the results must not consume them: the requester reads them once during the run, and
    // the tests read them again.
    EXPECT_EQ(creator->getResultParams(), creator->getResultParams());
    EXPECT_EQ(m_requester.attributes, expected);
    EXPECT_EQ(m_requester.calls, 1);
}

TEST_F(CreatorTest, NumberedNamesTakeTheFirstGap)
{
    // Number 4 is the first gap, so it is chosen even though 5 is taken. The ellipse creator
    // shares the diagram_ names with the polygon creator.
    for (const char* name : {"diagram_1.png", "diagram_2.png", "diagram_3.png", "diagram_5.png"}) {
        writeFile(m_dst / "images" / name, "taken");
    }
    auto creator = make<CEllipseImageCreator>();
    ASSERT_TRUE(creator->create(m_src, m_dst));
    EXPECT_EQ(m_requester.attributes.at("image"), "./images/diagram_4.png");
    EXPECT_EQ(m_tools->calls.at(0).operation, "ellipse");
}

TEST_F(CreatorTest, AllNumberedNamesTakenFailsWithoutDrawing)
{
    fs::create_directories(m_dst / "images");
    // Occupies 1 to 2000. Number 2001 would be free, but the creator has to give up instead of
    // counting on.
    for (int i = 1; i <= 2000; ++i) {
        std::ofstream(((m_dst / "images") / ("diagram_" + std::to_string(i) + ".png")).string());
    }
    auto creator = make<CPolygonImageCreator>();
    EXPECT_FALSE(creator->create(m_src, m_dst));
    EXPECT_TRUE(m_tools->calls.empty());
    EXPECT_EQ(m_requester.calls, 0);
}

TEST_F(CreatorTest, NoDelegateFailsBeforeTouchingTheDisk)
{
    // Built directly and not through make, so it has no delegate.
    CEllipseImageCreator creator;
    EXPECT_FALSE(creator.create(m_src, m_dst));
    EXPECT_FALSE(fs::exists(m_dst));
    EXPECT_TRUE(m_tools->calls.empty());
}

TEST_F(CreatorTest, FailedDrawingFailsTheRunAndLeavesTheRequesterAlone)
{
    m_tools->answer = false;
    auto polygon = make<CPolygonImageCreator>();
    EXPECT_FALSE(polygon->create(m_src, m_dst));
    auto pattern = make<CBGPatternImageCreator>();
    pattern->m_fileName = "page.png";
    EXPECT_FALSE(pattern->create(m_src, m_dst));
    EXPECT_EQ(m_requester.calls, 0);
    // The tools had already handed out a box before answering false, yet none of it may show up in
    // the results.
    EXPECT_TRUE(polygon->getResultParams().empty());
}

TEST_F(CreatorTest, FailureOfTheRequesterAfterTheDrawingKeepsTheRunSuccessful)
{
    m_requester.raise = true;
    auto creator = make<CEllipseImageCreator>();
    // The picture is already on disk when the requester throws, so the exception is kept from the
    // caller and the run counts as done.
    EXPECT_TRUE(creator->create(m_src, m_dst));
    EXPECT_EQ(m_requester.calls, 1);
}

TEST_F(CreatorTest, RepeatedAndFixedBackgroundsStartFromACopyOfTheSourcePicture)
{
    writeFile(m_src / "pics" / "tile.png", "tile");
    auto repeated = make<CBGRepeatedImageCreator>();
    repeated->m_srcImage = "pics/tile.png";
    repeated->m_params = {{"imageWidth", "100"}, {"imageHeight", "50"}};
    ASSERT_TRUE(repeated->create(m_src, m_dst));
    // The fixed background uses the same bgImage_ numbering. The first picture still lies in the
    // folder, so this one becomes number 2.
    auto fixed = make<CBGFixedImageCreator>();
    fixed->m_srcImage = "pics/tile.png";
    fixed->m_imageParams = {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}};
    ASSERT_TRUE(fixed->create(m_src, m_dst));

    ASSERT_EQ(m_tools->calls.size(), 2u);
    EXPECT_EQ(m_tools->calls[0].operation, "repeated");
    EXPECT_EQ(m_tools->calls[0].file, m_dst / "images" / "bgImage_1.png");
    // The recorder read this before drawing, which proves that the source was copied to the
    // destination name first.
    EXPECT_EQ(m_tools->calls[0].fileContent, "tile");
    EXPECT_EQ(m_tools->calls[0].params, repeated->m_params);
    EXPECT_EQ(m_tools->calls[1].operation, "placed");
    EXPECT_EQ(m_tools->calls[1].file, m_dst / "images" / "bgImage_2.png");
    EXPECT_EQ(m_tools->calls[1].fileContent, "tile");
    EXPECT_EQ(m_tools->calls[1].placement, fixed->m_imageParams);
    EXPECT_EQ(repeated->getResultParams(), (OXMAttrMap {{"bg-image", "./images/bgImage_1.png"}}));
    EXPECT_EQ(fixed->getResultParams(), (OXMAttrMap {{"bg-image", "./images/bgImage_2.png"}}));
}

TEST_F(CreatorTest, MissingOrOutsideSourcePictureIsNotCopied)
{
    // Placed beside the source folder, so that ../secret.png names a file that really exists and a
    // missing file can't explain the result.
    writeFile(m_folder.path() / "secret.png", "secret");
    for (const char* reference : {"none.png", "../secret.png", "/etc/hostname", ""}) {
        SCOPED_TRACE(reference);
        // The recorder is shared by all rounds, so it is emptied to keep index 0 the current
        // request.
        m_tools->calls.clear();
        auto creator = make<CBGRepeatedImageCreator>();
        creator->m_srcImage = reference;
        EXPECT_TRUE(creator->create(m_src, m_dst)); // the drawing decides
        ASSERT_EQ(m_tools->calls.size(), 1u);
        // Empty means that no file was at the chosen name when the drawing began. Pictures from
        // earlier rounds remain, so reusing a number would show up here as well.
        EXPECT_EQ(m_tools->calls[0].fileContent, "");
        EXPECT_FALSE(fs::exists(m_tools->calls[0].file) && readFile(m_tools->calls[0].file) == "secret");
    }
}

TEST_F(CreatorTest, FixedSetupRefusesToOverwrite)
{
    writeFile(m_src / "a.png", "a");
    writeFile(m_dst / "taken.png", "taken");
    CBGFixedImageCreator creator;
    creator.m_srcImage = "a.png";
    // Here setup gets the full file path, not a folder, and must leave the existing file as it
    // was.
    EXPECT_FALSE(creator.setup(m_src, m_dst / "taken.png"));
    EXPECT_EQ(readFile(m_dst / "taken.png"), "taken");
}

TEST_F(CreatorTest, LinedUpBackgroundResolvesItsPicturesAgainstTheSourceFolder)
{
    auto creator = make<CBGLineupImagesCreator>();
    creator->m_fileName = "page_BG_Image.png";
    creator->m_params = {{"imageWidth", "200"}, {"imageHeight", "100"}};
    // The first two pictures don't exist on disk: their paths are resolved without looking for
    // them. The third leads out of the source folder.
    creator->m_srcImages = {"images/left.png", "images/right.png", "../escape.png"};
    ASSERT_TRUE(creator->create(m_src, m_dst));
    ASSERT_EQ(m_tools->calls.size(), 1u);
    EXPECT_EQ(m_tools->calls[0].file, m_dst / "images" / "page_BG_Image.png");
    // The refused reference becomes an empty path instead of being dropped, so the list keeps its
    // length and order.
    EXPECT_EQ(m_tools->calls[0].pictures,
        (OXMPathList {m_src / "images" / "left.png", m_src / "images" / "right.png", fs::path()}));
    EXPECT_EQ(creator->getResultParams(), (OXMAttrMap {{"xlink:href", "images/page_BG_Image.png"}}));

    // A line-up without pictures is still drawn, with an empty list.
    auto empty = make<CBGLineupImagesCreator>();
    empty->m_fileName = "empty.png";
    ASSERT_TRUE(empty->create(m_src, m_dst));
    EXPECT_TRUE(m_tools->calls.at(1).pictures.empty());
}

TEST_F(CreatorTest, PreferredNamesAreTriedAsRequestedThenNumberedFromTwo)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "photo.png"},
        {{"photo.png"}, "photo2.png"},
        {{"photo.png", "photo2.png", "photo3.png"}, "photo4.png"},
    };
    for (const auto& [taken, expected] : cases) {
        SCOPED_TRACE(expected);
        // A fresh folder for each case, since the picture drawn in one round would otherwise take
        // the name expected in the next.
        TempFolder folder;
        for (const std::string& name : taken) {
            writeFile(folder.path() / "images" / name, "x");
        }
        auto creator = make<CBGPatternImageCreator>();
        creator->m_fileName = "photo.png";
        ASSERT_TRUE(creator->create(m_src, folder.path()));
        EXPECT_EQ(creator->getResultParams().at("xlink:href"), "images/" + expected);
    }
}

TEST_F(CreatorTest, PatternWithoutImagesFolderStillRecordsTheImagesPath)
{
    const fs::path flat = m_folder.path() / "not" / "yet";
    auto creator = make<CBGPatternImageCreator>();
    creator->m_fileName = "bg.png";
    creator->m_bgType = "ruled-paper-white";
    creator->m_params = {{"imageWidth", "2560"}, {"imageHeight", "800"}};
    ASSERT_TRUE(creator->createWithoutImageFolder(m_src, flat));
    ASSERT_EQ(m_tools->calls.size(), 1u);
    // The picture goes straight into the given folder, while the reported reference below still
    // starts with images/. The two are meant to differ here.
    EXPECT_EQ(m_tools->calls[0].file, flat / "bg.png");
    EXPECT_EQ(m_tools->calls[0].count, 1); // the default screen count
    EXPECT_EQ(m_tools->calls[0].bgType, "ruled-paper-white");
    EXPECT_EQ(creator->getResultParams(), (OXMAttrMap {{"xlink:href", "images/bg.png"}}));
}

TEST_F(CreatorTest, BackgroundIdFilesAreNumberedWithThreeDigitsUpToForty)
{
    auto first = make<CBGIDTextfileCreator>();
    first->m_bgId = "bg-07";
    ASSERT_TRUE(first->create(m_src, m_dst));
    EXPECT_EQ(readFile(m_dst / "images" / "bgInfoPage_001"), "bg-07\n");
    EXPECT_TRUE(first->getResultParams().empty());

    // An empty id still writes its line end. Numbering starts again at 001 because this file goes
    // into the destination itself, not its images folder.
    auto empty = make<CBGIDTextfileCreator>();
    ASSERT_TRUE(empty->createWithoutImageFolder(m_src, m_dst));
    EXPECT_EQ(readFile(m_dst / "bgInfoPage_001"), "\n");

    for (int i = 2; i <= 40; ++i) {
        auto next = make<CBGIDTextfileCreator>();
        ASSERT_TRUE(next->create(m_src, m_dst)) << i;
    }
    EXPECT_TRUE(fs::exists(m_dst / "images" / "bgInfoPage_040"));
    // With 001 to 040 present in the images folder, the next run has no number left and must fail.
    auto full = make<CBGIDTextfileCreator>();
    EXPECT_FALSE(full->create(m_src, m_dst));
    // One first file, one outside the images folder and 39 from the loop make 41. The delegate is
    // told even though these creators have no results, and the refused run adds nothing.
    EXPECT_EQ(m_requester.calls, 41);
}

TEST_F(CreatorTest, ReleaseRestoresTheConstructedState)
{
    CBGPatternImageCreator pattern;
    pattern.m_delegate = &m_requester;
    pattern.m_fileName = "a.png";
    pattern.m_screenCount = 2;
    pattern.m_bgType = "white";
    pattern.m_params = {{"imageWidth", "1"}};
    // Set by hand, as no run takes place here, so that Release has results to clear.
    pattern.m_resultParams = {{"xlink:href", "images/a.png"}};
    // Only resets the fields; the object is a local and is read again below. The screen count goes
    // back to its default of 1, not to 0.
    pattern.Release();
    EXPECT_EQ(pattern.m_delegate, nullptr);
    EXPECT_TRUE(pattern.m_fileName.empty());
    EXPECT_EQ(pattern.m_screenCount, 1);
    EXPECT_TRUE(pattern.m_bgType.empty());
    EXPECT_TRUE(pattern.m_params.empty());
    EXPECT_TRUE(pattern.getResultParams().empty());
}

} // namespace
