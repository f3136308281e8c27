/*
 * Drives COXMEngine end to end over ".zam" archives: saving, opening, refusing damaged packages,
 * and keeping the old target when a save fails. The fixture registers the archive converter in the
 * shared converter table before a test and takes it out afterwards, so each test must find it
 * there. The helpers write() and read() set a path, run the engine and return the next reported
 * result as a plain code. Content travels through the folder getDataPath() names: a save collects
 * its files there and an open unpacks them there.
 */
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/native/CZAMConverter.h"
#include "conversion/testkit/ConversionTest.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/ZipBuilder.h"

namespace {

namespace fs = boost::filesystem;

constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kFailure = 5;

// Saves and opens ".zam" files through the engine, with the archive converter registered as at start-up.
class ZAMEngineTest : public testkit::ConversionTest {
protected:
    void SetUp() override { CZAMRegisterConverter(); }
    void TearDown() override { COXMConverterTable::unregisterConverter(".zam"); }

    // The engine's native folder, filled with the fixture document and its pictures.
    void fillNativeFolder(COXMEngine& engine, const std::string& content)
    {
        testkit::writeFile(engine.getDataPath() / "content.xml", content);
        for (const char* picture : {"bgimage_1.png", "bgimage_2.png", "graphicimage_1.png", "graphicimage_2.png"}) {
            testkit::writeFile(engine.getDataPath() / "images" / picture, picture);
        }
    }

    // A run that reports no result comes back as -1, which is neither kSuccess nor kFailure, so a
    // silent engine fails the comparison as well.
    std::int32_t write(COXMEngine& engine, const fs::path& target)
    {
        engine.setWriteDstPath(target);
        engine.write();
        return results().next().value_or(-1);
    }

    std::int32_t read(COXMEngine& engine, const fs::path& source)
    {
        engine.setReadSrcPath(source);
        engine.read();
        return results().next().value_or(-1);
    }

    fs::path target() const { return folder() / "document.zam"; }
};

TEST_F(ZAMEngineTest, ZamExtensionGivesTheArchiveConverter)
{
    COXMEngine engine;
    EXPECT_NE(dynamic_cast<CZAMConverter*>(engine.createConverter("saved.zam").get()), nullptr);
    // Extensions are matched by case: only ".zam" is registered, so ".ZAM" finds no converter and
    // throws.
    EXPECT_THROW(engine.createConverter("saved.ZAM"), std::runtime_error);
}

TEST_F(ZAMEngineTest, SaveAndOpenThroughTheEngine)
{
    COXMEngine engine;
    fillNativeFolder(engine, testkit::readFile(testkit::fixturePath("native/document.xml")));
    ASSERT_EQ(write(engine, target()), kSuccess);
    const auto names = testkit::zipEntryNames(target());
    EXPECT_EQ(names.size(), 7U);

    // Emptying the native folder first proves that the files checked below came out of the archive
    // and were not left over from the save.
    fs::remove_all(engine.getDataPath());
    ASSERT_EQ(read(engine, target()), kSuccess);
    EXPECT_TRUE(
        testkit::matchesGolden(testkit::readFile(engine.getDataPath() / "content.xml"), "native/archive-content.xml"));
    // Each fixture picture holds its own file name as its content, so this comparison also catches
    // pictures swapped with each other.
    EXPECT_EQ(testkit::readFile(engine.getDataPath() / "images" / "graphicimage_2.png"), "graphicimage_2.png");
}

TEST_F(ZAMEngineTest, BrokenArchivesOpenWithTheFailureCode)
{
    const std::string content = testkit::readFile(testkit::fixturePath("native/document.xml"));
    testkit::ZipBuilder().addFolder("data").addFile("data/images/a.png", "a").writeTo(folder() / "empty.zam");
    // A locked archive is opened without a password: a plain failure, not the password prompt's code 4.
    testkit::ZipBuilder().addFile("data/content.xml", content, {true, "secret"}).writeTo(folder() / "locked.zam");
    const std::string whole = testkit::ZipBuilder().addFile("data/content.xml", content).bytes();
    // A ZIP keeps its directory at the end, so cutting the last 30 bytes damages that directory
    // while the entry data in front of it stays whole.
    testkit::writeFile(folder() / "truncated.zam", whole.substr(0, whole.size() - 30));

    COXMEngine engine;
    // This is the very password that locks "locked.zam"; the expected kFailure shows that setting
    // it here does not open the archive.
    engine.setReadSrcPassword("secret");
    // No step creates "missing.zam", which covers a source that does not exist. One engine takes
    // the whole list, so a failed open must not disturb the next one.
    for (const char* archive : {"empty.zam", "locked.zam", "truncated.zam", "missing.zam"}) {
        EXPECT_EQ(read(engine, folder() / archive), kFailure) << archive;
    }
}

// Every package a refused open leaves behind would stay in the working folder until the next conversion.
TEST_F(ZAMEngineTest, RefusedArchivesFailAndLeaveTheWorkingFolderEmpty)
{
    const std::string content = testkit::readFile(testkit::fixturePath("native/document.xml"));
    // (Broken XML is refused by the reader of the native folder, which checks the text as it reads it.)
    const std::vector<testkit::ZipBombPackage> packages = testkit::zipBombPackages("data/content.xml", content);

    COXMEngine engine;
    for (const auto& package : packages) {
        SCOPED_TRACE(package.label);
        testkit::writeFile(folder() / "hostile.zam", package.bytes);
        EXPECT_EQ(read(engine, folder() / "hostile.zam"), kFailure);
        EXPECT_TRUE(testkit::treeOf(workingPath()).empty()) << "nothing unpacked stays";
    }
}

TEST_F(ZAMEngineTest, WholeXMLOpensWithAByteOrderMarkOrWithoutADeclaration)
{
    const std::string body = "<zam version=\"1.0\"><zam:page bg-color=\"#FFFFFFFF\"/></zam>";
    COXMEngine engine;
    // The escape \xBF ends at '<' because that is no hex digit; a letter from a to f directly
    // after it would be read as part of the escape.
    for (const std::string& text : {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body, body}) {
        testkit::ZipBuilder().addFile("data/content.xml", text).writeTo(folder() / "whole.zam");
        ASSERT_EQ(read(engine, folder() / "whole.zam"), kSuccess);
        // The unpacked file equals the packed text byte for byte, so the three bytes of the mark
        // are kept.
        EXPECT_EQ(testkit::readFile(engine.getDataPath() / "content.xml"), text);
        // Only the opened document stays in the working folder.
        EXPECT_FALSE(fs::exists(workingPath() / "process1"));
        EXPECT_FALSE(fs::exists(workingPath() / "process2"));
    }
}

TEST_F(ZAMEngineTest, FailedSaveReportsFailureAndKeepsThePreviousFile)
{
    COXMEngine engine;
    // The picture path climbs out of the native folder, and that alone has to make the save fail.
    fillNativeFolder(engine, "<zam><zam:page><zam:image image=\"../../outside.png\"/></zam:page></zam>");
    testkit::writeFile(target(), "previous archive");
    EXPECT_EQ(write(engine, target()), kFailure);
    EXPECT_EQ(testkit::readFile(target()), "previous archive");

    // The second failure has another cause: there is no content file left to save.
    fs::remove(engine.getDataPath() / "content.xml");
    EXPECT_EQ(write(engine, target()), kFailure);
    EXPECT_EQ(testkit::readFile(target()), "previous archive");
}

} // namespace
