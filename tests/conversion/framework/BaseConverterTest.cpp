#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CFileCreator.h"

namespace {

namespace fs = boost::filesystem;
using frameworktest::readFile;
using frameworktest::TemporaryFolder;
using frameworktest::TestTools;
using frameworktest::writeFile;

// A converter whose format steps write a few files and can be told to answer false or to raise.
class TestConverter : public CBaseConverter {
public:
    // The outcomes differ in what is left on disk. answerFalse does the work first and then
    // reports failure, so files remain to be cleaned up; raise throws before any work; skipWork
    // reports success without having written anything.
    enum class Outcome { succeed, answerFalse, raise, skipWork };

    bool unzip() override
    {
        return step("unzip", [this] { writeFile(getUnzipDstPath() / "page.svg", "unpacked"); });
    }
    bool convertToZAM() override
    {
        return step("convertToZAM", [this] {
            writeFile(getConvertToZAMDstPath() / "content.xml", "<zam/>");
            writeFile(getConvertToZAMDstPath() / "images" / "bgimage_1.png", "png");
        });
    }
    bool convertFromZAM() override
    {
        // The content is read from the write source and passed on into the package text, so a test
        // that reads the finished package also proves which source folder was used.
        return step("convertFromZAM", [this] {
            writeFile(getConvertFromZAMDstPath() / "data" / "content.xml", readFile(getWriteSrcPath() / "content.xml"));
        });
    }
    bool zip() override
    {
        return step("zip", [this] {
            // The package must lie in the zip folder under the target's own file name. With
            // "<zam/>" as content it holds "package of <zam/>".
            writeFile(getZipDstPath() / getWriteDstPath().filename(),
                "package of " + readFile(getConvertFromZAMDstPath() / "data" / "content.xml"));
        });
    }

    // Keyed by the step's method name, such as "zip". A step without an entry succeeds.
    std::map<std::string, Outcome> outcomes;
    std::vector<std::string> calls;
    using CBaseConverter::m_copyFiles;
    using CBaseConverter::m_fileCreators;

private:
    bool step(const std::string& name, const std::function<void()>& work)
    {
        // Logged before the outcome is looked up, so a step that raises or answers false still
        // appears in the log, as its last name.
        calls.push_back(name);
        const Outcome outcome = outcomes.count(name) ? outcomes[name] : Outcome::succeed;
        if (outcome == Outcome::raise) {
            throw std::runtime_error("Z_DATA_ERROR");
        }
        if (outcome != Outcome::skipWork) {
            work();
        }
        return outcome != Outcome::answerFalse;
    }
};

TEST(ConverterTwins, BehaveAsTheFreeFunctions)
{
    CBaseConverter converter;
    // 300 is 1 * 256 + 2 * 16 + 12, hence "12c" in lower case and without a prefix.
    EXPECT_EQ(converter.convertHexValue(300), "12c");
    // The empty field between two neighbouring separators is kept.
    EXPECT_EQ(converter.splitWithSeparator("a,,b", ","), (std::vector<std::string> {"a", "", "b"}));
    EXPECT_EQ(converter.convertPointForZAM(std::string("1 2 ")), "1,2");
    // Values are taken in pairs: "1,2" gives a point, while the "3" left without a partner gives
    // nothing.
    EXPECT_EQ(converter.convertPointList("1,2 3", " "), (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(converter.eraseSuffixString("80t", "pt"), "8");
    EXPECT_EQ(converter.erasePrefixString("abc", "images/"), "");
    OXMNumberMap rect;
    EXPECT_TRUE(converter.convertRectWithPoints("0,0,2,4", rect));
    EXPECT_EQ(rect["height"], 4);
    // The width is twice the value passed in, written with six decimals.
    EXPECT_EQ(converter.convertEllipseWidth("5"), "10.000000");
    OXMAttrMap zero = converter.zeroRect();
    EXPECT_TRUE(converter.isZeroRect(zero));
}

// Lists one level only, files and folders alike. A missing folder gives an empty list, so a test
// that needs to tell missing from empty must ask fs::exists as well. The names are sorted because
// directory_iterator promises no order.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Pipelines : public ::testing::Test {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        // The read destination and the write source are the same folder, and it lies inside the
        // working folder. Clearing the working folder therefore has to spare it, while the write
        // target lies outside in "out".
        converter.setReadSrcPath(folder.path() / "in.dzv");
        converter.setReadDstPath(data);
        converter.setWriteSrcPath(data);
        converter.setWriteDstPath(folder.path() / "out" / "saved.iwb");
    }

    // The order of these members matters: working is built from folder, and data and tools from
    // working. Moving one ahead of what it is built from would use a path that is not constructed
    // yet.
    TemporaryFolder folder;
    fs::path working = folder.path() / "private" / "OXMFolder";
    fs::path data = working / "data";
    TestTools tools {working};
    TestConverter converter;
};

TEST_F(Pipelines, ReadReplacesTheNativeFolderWithTheBuild)
{
    // Leftovers of an earlier run: neither the stale file nor the old unpacked picture may
    // survive, and the queued copy must be dropped before the new read fills the queue.
    writeFile(data / "stale.txt", "old");
    writeFile(working / "process1" / "old.svg", "old");
    converter.addCopyFile("a", "b");

    ASSERT_TRUE(converter.readProcess());
    EXPECT_EQ(converter.calls, (std::vector<std::string> {"unzip", "convertToZAM"}));
    EXPECT_TRUE(converter.m_copyFiles.empty());
    // The missing "stale.txt" shows that the build replaces the folder instead of being merged
    // into it.
    EXPECT_EQ(entries(data), (std::vector<std::string> {"content.xml", "images"}));
    EXPECT_EQ(readFile(data / "images" / "bgimage_1.png"), "png");
    // The unpacked package and the build go with the pipeline.
    EXPECT_EQ(entries(working), (std::vector<std::string> {"data"}));
}

TEST_F(Pipelines, ReadStopsAtTheFirstStepThatFails)
{
    writeFile(data / "content.xml", "previous");
    converter.outcomes["unzip"] = TestConverter::Outcome::answerFalse;
    EXPECT_FALSE(converter.readProcess());
    EXPECT_EQ(converter.calls, (std::vector<std::string> {"unzip"}));
    // A failed read does not bring the previous native folder back: the old content.xml is gone
    // together with its folder. A failed write treats its target differently and keeps it.
    EXPECT_FALSE(fs::exists(data));
    // What the failed step left in the working folder goes too.
    EXPECT_TRUE(entries(working).empty());

    TestConverter raising;
    raising.setReadDstPath(data);
    raising.outcomes["convertToZAM"] = TestConverter::Outcome::raise;
    // Caught by hand instead of with EXPECT_THROW, because the text has to be checked too: the
    // step's own error must come out of the pipeline unchanged.
    try {
        raising.readProcess();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Z_DATA_ERROR");
    }
    EXPECT_EQ(raising.calls, (std::vector<std::string> {"unzip", "convertToZAM"}));
    EXPECT_FALSE(fs::exists(data));

    // The base's own format steps answer false.
    CBaseConverter plain;
    plain.setReadDstPath(data);
    EXPECT_FALSE(plain.readProcess());
    EXPECT_FALSE(plain.writeProcess());
}

TEST_F(Pipelines, WriteReplacesTheTargetWithTheNewPackage)
{
    writeFile(data / "content.xml", "<zam version=\"2\"/>");
    // Both process folders and an unrelated file are planted in the working folder. All three must
    // be gone after the write, with only the data folder left.
    writeFile(working / "process1" / "old.svg", "old");
    writeFile(working / "process2" / "old.zip", "old");
    writeFile(working / "other", "x");
    writeFile(folder.path() / "out" / "saved.iwb", "old package");
    // Narrow permissions on the old target, so that a replacement that merely took the usual
    // defaults would show up in the check below.
    fs::permissions(folder.path() / "out" / "saved.iwb", fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(converter.writeProcess());
    EXPECT_EQ(converter.calls, (std::vector<std::string> {"convertFromZAM", "zip"}));
    EXPECT_EQ(readFile(folder.path() / "out" / "saved.iwb"), "package of <zam version=\"2\"/>");
    EXPECT_EQ(fs::status(folder.path() / "out" / "saved.iwb").permissions() & fs::perms::all_all,
        fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the target may remain in its folder, so a file written beside it on the way has
    // to be gone by now.
    EXPECT_EQ(entries(folder.path() / "out"), (std::vector<std::string> {"saved.iwb"}));
    EXPECT_EQ(entries(working), (std::vector<std::string> {"data"}));

    // A new target is created too.
    TestConverter second;
    second.setWriteSrcPath(data);
    second.setWriteDstPath(folder.path() / "out" / "new.iwb");
    ASSERT_TRUE(second.writeProcess());
    EXPECT_EQ(readFile(folder.path() / "out" / "new.iwb"), "package of <zam version=\"2\"/>");
}

TEST_F(Pipelines, TargetsWithTheLongestValidNameAreReplaced)
{
    // 255 bytes is the longest name a file system takes; the file written beside the target must not
    // need a longer one.
    writeFile(data / "content.xml", "<zam/>");
    // 251 letters and the four characters of ".iwb" make exactly 255 bytes.
    const std::string name = std::string(255 - 4, 'n') + ".iwb";
    const fs::path target = folder.path() / "out" / name;
    fs::create_directories(target.parent_path());
    // The empty text stands for a target that does not exist yet, so the first round creates the
    // file. The second round puts the user's file in its place and has it replaced.
    for (const char* before : {"", "user's file"}) {
        if (*before != '\0') {
            writeFile(target, before);
        }
        TestConverter writer;
        writer.setWriteSrcPath(data);
        writer.setWriteDstPath(target);
        ASSERT_TRUE(writer.writeProcess()) << before;
        EXPECT_EQ(readFile(target), "package of <zam/>");
        EXPECT_EQ(entries(target.parent_path()), std::vector<std::string> {name});
    }
}

TEST_F(Pipelines, FailedWriteLeavesTheTargetAlone)
{
    writeFile(data / "content.xml", "<zam/>");
    const fs::path target = folder.path() / "out" / "saved.iwb";
    // Two steps with two ways to fail make four rounds. Each one restores the target and takes a
    // fresh converter, since the log and the outcomes would otherwise carry over from the round
    // before.
    for (const char* failing : {"convertFromZAM", "zip"}) {
        for (auto outcome : {TestConverter::Outcome::answerFalse, TestConverter::Outcome::raise}) {
            writeFile(target, "user's file");
            TestConverter writer;
            writer.setWriteSrcPath(data);
            writer.setWriteDstPath(target);
            writer.outcomes[failing] = outcome;
            if (outcome == TestConverter::Outcome::raise) {
                EXPECT_THROW(writer.writeProcess(), std::runtime_error);
            } else {
                EXPECT_FALSE(writer.writeProcess()) << failing;
            }
            // The failing step is the last one logged, so no later step ran after it.
            EXPECT_EQ(writer.calls.back(), failing);
            EXPECT_EQ(readFile(target), "user's file") << failing;
            EXPECT_EQ(entries(target.parent_path()), (std::vector<std::string> {"saved.iwb"}));
        }
    }
}

TEST_F(Pipelines, MissingPackageLeavesTheTargetAlone)
{
    writeFile(data / "content.xml", "<zam/>");
    const fs::path target = folder.path() / "out" / "saved.iwb";
    writeFile(target, "user's file");
    // zip answers true here although it wrote no package. The pipeline has to notice that itself,
    // and it raises instead of answering false.
    converter.outcomes["zip"] = TestConverter::Outcome::skipWork;
    EXPECT_THROW(converter.writeProcess(), std::runtime_error);
    EXPECT_EQ(readFile(target), "user's file");
    EXPECT_EQ(entries(target.parent_path()), (std::vector<std::string> {"saved.iwb"}));
}

TEST_F(Pipelines, SetUpStepsOnTheWorkingFolder)
{
    // The read set-up creates a missing working folder; the write set-up leaves it missing.
    EXPECT_TRUE(converter.writeSetup());
    EXPECT_FALSE(fs::exists(working));
    EXPECT_TRUE(converter.readSetup());
    EXPECT_TRUE(fs::is_directory(working));

    // Entries whose path text occurs in the write source stay, a leading part of "data" included.
    for (const char* name : {"data", "da", "process1", "process2", "database"}) {
        fs::create_directories(working / name);
    }
    EXPECT_TRUE(converter.writeSetup());
    // The path ending in "/da" is contained in the one ending in "/data" and stays. The path
    // ending in "/database" is longer than the write source, so it cannot be contained in it and
    // goes.
    EXPECT_EQ(entries(working), (std::vector<std::string> {"da", "data"}));

    // With a write source outside the working folder no entry matches, so even the data folder is
    // removed.
    converter.setWriteSrcPath(folder.path() / "elsewhere");
    EXPECT_TRUE(converter.writeSetup());
    EXPECT_TRUE(entries(working).empty());
}

TEST_F(Pipelines, NoWorkingFolderMeansNoConversion)
{
    TestConverter orphan;
    orphan.setReadDstPath(data);
    COXMToolsInterface::setSharedInterface(nullptr);
    EXPECT_THROW(orphan.readProcess(), std::runtime_error);
    EXPECT_THROW(orphan.getUnzipDstPath(), std::runtime_error);
    // The working folder is asked for before the first step, so the error comes while the log is
    // still empty.
    EXPECT_TRUE(orphan.calls.empty());
    COXMToolsInterface::setSharedInterface(&tools);
}

// A creator that writes a numbered text file, or fails when told to.
class TextCreator : public CFileCreator, public CFileCreatorDelegate {
public:
    // The creator is its own delegate, so m_result shows whether the delegate was told about the
    // file.
    explicit TextCreator(bool fails = false) : m_fails(fails) { m_delegate = this; }
    std::string getUniqueFileNameFormat() override { return "note_%1%.txt"; }
    bool createFile(const fs::path& dst) override
    {
        if (m_fails) {
            return false;
        }
        writeFile(dst, "note");
        // The recorded path names the images folder whatever dst is; only the file name comes from
        // dst.
        m_resultParams["file"] = "./images/" + dst.filename().string();
        return true;
    }
    // A successful createFile sets "file", so an empty m_result means that this was not called for
    // a finished file.
    void resultFileCreate(CFileCreator* creator) override { m_result = creator->getResultParams(); }

    bool m_fails;
    OXMAttrMap m_result;
};

class Queues : public Pipelines {
protected:
    fs::path source = working / "process1";
    fs::path destination = working / "process2";
};

TEST_F(Queues, CopiesAreWorkedOffInQueueOrder)
{
    writeFile(source / "a.png", "A");
    writeFile(source / "b.png", "B");
    fs::create_directories(source / "folder");
    writeFile(destination / "existing.png", "old");
    // Six entries with one case each: a missing source and a folder are skipped without an error,
    // a deep destination gets its folders, an existing file is overwritten, and of two copies to
    // the same name the later one wins.
    converter.addCopyFile("missing.png", "x.png");
    converter.addCopyFile("folder", "folder");
    converter.addCopyFile("a.png", "deep/er/a.png");
    converter.addCopyFile("a.png", "existing.png");
    converter.addCopyFile("a.png", "same.png");
    converter.addCopyFile("b.png", "same.png");

    EXPECT_TRUE(converter.convertCallback(source, destination));
    EXPECT_FALSE(fs::exists(destination / "x.png"));
    EXPECT_FALSE(fs::exists(destination / "folder"));
    EXPECT_EQ(readFile(destination / "deep" / "er" / "a.png"), "A");
    EXPECT_EQ(readFile(destination / "existing.png"), "A");
    EXPECT_EQ(readFile(destination / "same.png"), "B");
    EXPECT_EQ(converter.m_copyFiles.size(), 6u);

    // The queues are not emptied: a second call repeats every copy.
    writeFile(destination / "existing.png", "changed");
    EXPECT_TRUE(converter.convertCallback(source, destination));
    EXPECT_EQ(readFile(destination / "existing.png"), "A");
}

TEST_F(Queues, AFailingCreatorStopsTheRest)
{
    writeFile(source / "a.png", "A");
    converter.addCopyFile("a.png", "images/a.png");
    std::vector<std::shared_ptr<TextCreator>> creators;
    for (int i = 0; i < 5; ++i) {
        // Only the third creator fails. The copy and the two files made before it stay on disk,
        // while the creators after it are not run and their delegates hear nothing.
        creators.push_back(std::make_shared<TextCreator>(i == 2));
        converter.addFileCreator(creators.back());
    }
    try {
        converter.convertCallback(source, destination);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file create error");
    }
    EXPECT_EQ(entries(destination / "images"), (std::vector<std::string> {"a.png", "note_1.txt", "note_2.txt"}));
    EXPECT_EQ(creators[0]->m_result, (OXMAttrMap {{"file", "./images/note_1.txt"}}));
    EXPECT_EQ(creators[1]->m_result, (OXMAttrMap {{"file", "./images/note_2.txt"}}));
    EXPECT_TRUE(creators[2]->m_result.empty());
    EXPECT_TRUE(creators[3]->m_result.empty());
}

// A creator that takes its name like TextCreator but makes its file only once `atOnce` creators are making
// theirs, and notes the order in which the delegates hear of the files.
class GatheringCreator : public TextCreator {
public:
    // Shared by the creators of one round; the mutex guards the count and the reports. The count
    // only grows, so once atOnce creators have come in, the gate stays open for those that follow.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t inside = 0;
        std::size_t atOnce = 0;
        std::vector<int> reports;
    };
    GatheringCreator(Gate& gate, int number, bool fails) : TextCreator(fails), m_gate(gate), m_number(number) {}
    bool createFile(const fs::path& dst) override
    {
        {
            // The lock covers the count and the wait, which releases it while waiting so that
            // others can come in. It is given up before the file is written. A wait that runs out
            // does not make createFile fail; it only leaves m_reachedAtOnce false.
            std::unique_lock lock(m_gate.mutex);
            ++m_gate.inside;
            m_gate.changed.notify_all();
            // Never reached when the files are made one after the other: the test then fails after the wait.
            m_reachedAtOnce =
                m_gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_gate.inside >= m_gate.atOnce; });
        }
        return TextCreator::createFile(dst);
    }
    void resultFileCreate(CFileCreator* creator) override
    {
        TextCreator::resultFileCreate(creator);
        std::lock_guard lock(m_gate.mutex);
        m_gate.reports.push_back(m_number);
    }

    Gate& m_gate;
    int m_number;
    bool m_reachedAtOnce = false;
};

TEST_F(Queues, CreatorsMakeTheirFilesSideBySideWhenTheToolsAllowIt)
{
    // Must not be lower than the gate's atOnce below, or the first creators would wait out their
    // 20 seconds.
    tools.m_concurrentFileCreations = 3;
    // -1 matches no creator, so nothing fails in the first round; in the second the fifth of six
    // fails.
    for (const int failing : {-1, 4}) {
        // Emptied so that the numbering starts at note_1.txt again in the second round.
        fs::remove_all(destination);
        // convertCallback leaves its queue filled, and the creators of the last round refer to a
        // gate that no longer exists. Running them again would use that dead gate.
        converter.m_fileCreators.clear();
        GatheringCreator::Gate gate;
        gate.atOnce = 3;
        std::vector<std::shared_ptr<GatheringCreator>> creators;
        for (int number = 0; number < 6; ++number) {
            creators.push_back(std::make_shared<GatheringCreator>(gate, number, number == failing));
            converter.addFileCreator(creators.back());
        }
        if (failing < 0) {
            EXPECT_TRUE(converter.convertCallback(source, destination));
        } else {
            EXPECT_THROW(converter.convertCallback(source, destination), std::runtime_error);
        }
        // The names are taken in queue order; the delegates hear in queue order, up to the first failure.
        for (int number = 0; number < 6; ++number) {
            EXPECT_TRUE(creators[number]->m_reachedAtOnce) << number;
            const std::string name = "note_" + std::to_string(number + 1) + ".txt";
            // Expected for the failing creator as well, although its createFile writes nothing:
            // note_5.txt exists because the name was taken by a file beforehand.
            EXPECT_TRUE(fs::exists(destination / "images" / name)) << name;
            if (failing < 0 || number < failing) {
                EXPECT_EQ(creators[number]->m_result, (OXMAttrMap {{"file", "./images/" + name}}));
            } else {
                EXPECT_TRUE(creators[number]->m_result.empty()) << number;
            }
        }
        // In the failing round creator 5 has made its file too, but it comes after the failure in
        // the queue, so its delegate is not told.
        EXPECT_EQ(gate.reports, failing < 0 ? (std::vector<int> {0, 1, 2, 3, 4, 5}) : (std::vector<int> {0, 1, 2, 3}));
    }
}

TEST_F(Queues, CreatorNaming)
{
    // The first gap of the numbered names is taken.
    for (int i : {1, 2, 3, 5}) {
        writeFile(destination / "images" / ("note_" + std::to_string(i) + ".txt"), "taken");
    }
    TextCreator creator;
    EXPECT_TRUE(creator.create(source, destination));
    EXPECT_EQ(creator.m_result["file"], "./images/note_4.txt");

    TextCreator flat;
    EXPECT_TRUE(flat.createWithoutImageFolder(source, working / "flat"));
    EXPECT_TRUE(fs::exists(working / "flat" / "note_1.txt"));

    TextCreator orphan;
    // Without a delegate, create answers false before it makes even the destination folder.
    orphan.m_delegate = nullptr;
    EXPECT_FALSE(orphan.create(source, working / "never"));
    EXPECT_FALSE(fs::exists(working / "never"));
}

TEST_F(Queues, PictureCopies)
{
    writeFile(data / "images" / "bgimage_1.png", "bg");
    // The "./images/" path is resolved against the data folder, and the copy keeps it below
    // process1/data.
    EXPECT_TRUE(converter.copyImageFromZAM("./images/bgimage_1.png"));
    EXPECT_EQ(readFile(working / "process1" / "data" / "images" / "bgimage_1.png"), "bg");

    // A missing picture still makes the folders.
    fs::remove_all(working / "process1");
    EXPECT_TRUE(converter.copyImageFromZAM("./images/graphicimage_9.png"));
    EXPECT_TRUE(fs::is_directory(working / "process1" / "data" / "images"));

    writeFile(working / "process1" / "pic.png", "p");
    EXPECT_TRUE(converter.copyImageToZAM("pic.png"));
    EXPECT_EQ(readFile(working / "process2" / "images" / "pic.png"), "p");
    // A sub-folder under "images" is not created for the copy.
    writeFile(working / "process1" / "sub" / "pic.png", "p");
    EXPECT_THROW(converter.copyImageToZAM("sub/pic.png"), fs::filesystem_error);

    // A missing source counts as success and leaves no file behind, so a caller cannot learn from
    // the answer whether a copy was made.
    EXPECT_TRUE(converter.copyFile(working / "nothing.png", working / "nowhere.png"));
    EXPECT_FALSE(fs::exists(working / "nowhere.png"));
}

} // namespace
