/*
 * Checks that replacing a file is all or nothing: the target holds either its old content or the
 * complete new one, and no helper file stays beside it. Tests work in a scratch folder and compare
 * both the target and the list of names in it. A replacement is begun, filled by path or through a
 * feed, and then committed; dropping it without a commit gives it up. A hook called at fixed
 * points of the write lets tests refuse unnamed files, fill the disk or kill the process. The
 * parameterised tests run once for each way of making the new file.
 */
#include "base/FileReplacement.h"
#include "base/ReplacementFeed.h"
#include "base/WriteFaults.h"

#include "conversion/testkit/FileSizeLimit.h"
#include "conversion/testkit/TextShape.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The span only borrows the string's memory. Passing a temporary is fine within one call, because
// it lives until the end of the full expression, but the span must not be kept longer.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as an empty string, so an empty result alone does not prove
// that the file exists. The tests check the names in the folder as well.
std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes in place, without the code under test, to set up a starting state. The temporary stream
// is closed at the end of the statement, so the next step sees the whole text.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class FileReplacementTest : public ::testing::Test {
protected:
    // The names in the folder, sorted.
    std::set<std::string> names(const fs::path& folder) const
    {
        std::set<std::string> result;
        // The iterator also gives names that begin with a dot, so a forgotten ".replacing-" file
        // would show up in the comparisons.
        for (const auto& entry : fs::directory_iterator(folder))
            result.insert(entry.path().filename().string());
        return result;
    }

    // Must stay above m_folder, which is a reference into this object and is bound when the
    // fixture is built.
    ScratchFolder m_scratch {"quillan-replace"};
    const fs::path& m_folder = m_scratch.path();
};

// The functions return an error code, so ASSERT_FALSE means success. The second text is shorter
// than the first: a leftover tail would show that the old file had been written over instead of
// replaced.
TEST_F(FileReplacementTest, ReplacesTheContentAndLeavesNothingElse)
{
    const fs::path target = m_folder / "notes.txt";
    ASSERT_FALSE(base::replaceFile(target, bytesOf("first, the longer content")));
    ASSERT_FALSE(base::replaceFile(target, bytesOf("second")));
    EXPECT_EQ(contentOf(target), "second");
    // Empty input is a valid new content: it leaves an empty file, not the old text.
    ASSERT_FALSE(base::replaceFile(target, {}));
    EXPECT_EQ(contentOf(target), "");

    // 200003 bytes, with a distinct ending, so a copy that stops early is noticed.
    writeText(m_folder / "source", std::string(200000, 'x') + "end");
    ASSERT_FALSE(base::replaceFileWithCopyOf(target, m_folder / "source"));
    EXPECT_EQ(contentOf(target), contentOf(m_folder / "source"));
    EXPECT_EQ(names(m_folder), (std::set<std::string> {"notes.txt", "source"}));
}

TEST_F(FileReplacementTest, KeepsThePermissionsOfTheReplacedFile)
{
    // The umask belongs to the whole process, so the old value is put back at the end. With 022 a
    // file made with 0666 gets 0644, which is what a target without a predecessor must have.
    const mode_t mask = ::umask(022);
    const fs::path fresh = m_folder / "fresh";
    ASSERT_FALSE(base::replaceFile(fresh, bytesOf("new")));
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

    // 0444 is in the list because replacing goes by the rights on the folder: a file that may not
    // be written itself is still replaced, and stays read-only.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0444)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path target = m_folder / "kept";
        // The file of the previous round goes first, since writeText() opens the target for
        // writing and a read-only one could refuse that.
        fs::remove(target);
        writeText(target, "old");
        fs::permissions(target, mode);
        ASSERT_FALSE(base::replaceFile(target, bytesOf("new")));
        EXPECT_EQ(fs::status(target).permissions(), mode);
        EXPECT_EQ(contentOf(target), "new");
    }
    ::umask(mask);
}

// The two ways of making the new file: unnamed where the file system can, else named. The named way
// is forced through the seam, as a file system without O_TMPFILE refuses the unnamed file.
struct Way {
    // Also becomes the last part of the test's name, where only letters, digits and underscores
    // are allowed.
    const char* name;
    bool named;
};
const std::vector<Way> kWays = {{"unnamed", false}, {"named", true}};

// For the named way, answers the attempt to make an unnamed file with "not supported"; at other
// points, and for the unnamed way, the empty code lets the write go on. Hooks with a task of their
// own end with this call, so they keep the chosen way in force.
std::error_code forceWay(const Way& way, base::WritePoint point)
{
    if (way.named && point == base::WritePoint::UnnamedFile)
        return std::make_error_code(std::errc::operation_not_supported);
    return {};
}

// Whether the folder's file system makes files without a name (overlayfs before Linux 6.6 and most FUSE
// file systems do not).
bool offersUnnamedFiles(const fs::path& folder)
{
    // O_TMPFILE takes the folder's path and makes a file without a name in it. As it is not
    // linked, it vanishes when the descriptor is closed, so the probe leaves nothing behind.
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// The tests of both ways: the unnamed way runs only where the file system offers it.
class FileReplacementWayTest : public FileReplacementTest, public ::testing::WithParamInterface<Way> {
protected:
    // A skip in SetUp() keeps the test body from running. The scratch folder is a member and
    // already exists here, so it can be probed.
    void SetUp() override
    {
        if (!GetParam().named && !offersUnnamedFiles(m_folder))
            GTEST_SKIP() << "the file system of " << m_folder << " makes no file without a name (O_TMPFILE)";
    }
};

// Whether the name is one the process gives a new file beside its target: ".replacing-<pid>-<8 letters or
// digits>.tmp".
bool isReplacementName(const std::string& name, pid_t pid)
{
    // Each 'X' stands for one letter or digit. The process id in the name lets a later save tell
    // whether the maker of a leftover file still runs.
    return testkit::hasShape(
        name, ".replacing-" + std::to_string(pid) + "-XXXXXXXX.tmp", 'X', testkit::isLetterOrDigit);
}

// Goes through the same replacement twice, first given up and then committed, and looks at the
// folder while the new file is open.
TEST_P(FileReplacementWayTest, TheNewFileIsUnnamedOrNamedAsThisProcesssBesideTheTarget)
{
    const fs::path target = m_folder / "picture.png";
    const Way& way = GetParam();
    writeText(target, "old");
    // The hook stays in place until the end of the test and so covers both replacements.
    base::ScopedWriteFaultHook hook(
        [&way](base::WritePoint point, const fs::path&, std::uintmax_t) { return forceWay(way, point); });
    std::error_code error;
    {
        std::optional<base::FileReplacement> replacement = base::FileReplacement::begin(target, &error);
        ASSERT_TRUE(replacement) << error.message();
        if (way.named) {
            EXPECT_EQ(replacement->temporaryPath().parent_path(), m_folder);
            EXPECT_TRUE(isReplacementName(replacement->temporaryPath().filename().string(), ::getpid()))
                << replacement->temporaryPath();
            // The target and the new file, both visible in the folder while the named way is at
            // work.
            EXPECT_EQ(names(m_folder).size(), 2u);
        } else {
            // Nothing shows in the folder while the new file is written: it is reached by its descriptor.
            EXPECT_EQ(replacement->temporaryPath().parent_path(), fs::path("/proc/self/fd"));
            EXPECT_EQ(names(m_folder), std::set<std::string> {"picture.png"});
        }
        // A writer that opens the new file by its name.
        std::ofstream(replacement->temporaryPath(), std::ios::binary) << "by name";
        // "by name" has 7 bytes. They were written through a separate stream, so the size has to
        // come from the file and not from a count of the replacement's own writes.
        EXPECT_EQ(replacement->size(), 7u);
        EXPECT_EQ(contentOf(target), "old");
        // Given up without commit: the target stays and the new file goes.
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(m_folder), std::set<std::string> {"picture.png"});

    std::optional<base::FileReplacement> replacement = base::FileReplacement::begin(target, &error);
    ASSERT_TRUE(replacement);
    std::ofstream(replacement->temporaryPath(), std::ios::binary) << "by name";
    // Commit puts the new file in the target's place, under the target's name, so the folder again
    // holds just one entry.
    ASSERT_FALSE(replacement->commit());
    EXPECT_EQ(contentOf(target), "by name");
    EXPECT_EQ(names(m_folder), std::set<std::string> {"picture.png"});
}

// For each point of a write, a child process is killed there with SIGKILL, so no destructor or
// handler can tidy up. The parent then checks the target and what is left in the folder, and saves
// another file to see the rest removed.
TEST_P(FileReplacementWayTest, AReplacementKilledAtAnyStepLeavesTheOldFileAndNothingForGood)
{
    using Point = base::WritePoint;
    struct KillCase {
        const char* name;
        Point point;
        bool replaced; // the rename was done before the kill
    };
    const std::vector<KillCase> cases = {
        {"created", Point::Created, false},
        {"writing", Point::Data, false},
        {"written", Point::Written, false},
        {"flushed", Point::Flushed, false},
        {"linked", Point::Linked, false},
        {"renamed", Point::Renamed, true},
    };
    const fs::path target = m_folder / "lesson.zam";
    // Old and new content differ in both letter and length, so a mixture or a cut-off file equals
    // neither.
    const std::string previous(300000, 'o');
    const std::string next(400000, 'n');
    const Way& way = GetParam();
    for (const KillCase& kill : cases) {
        SCOPED_TRACE(std::string(way.name) + ", killed when " + kill.name);
        writeText(target, previous);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set after the fork, so the hook exists in the child alone; the parent's own save
            // further down runs without it.
            base::setWriteFaultHook([&way, &kill](Point point, const fs::path&, std::uintmax_t) {
                if (point == kill.point)
                    ::raise(SIGKILL);
                return forceWay(way, point);
            });
            // If the kill point is not reached, the child ends normally with 0 and the check of
            // the signal below fails. Both ways must therefore pass through all six points.
            base::replaceFile(target, bytesOf(next));
            ::_exit(0);
        }
        int status = 0;
        // The wait also clears the ended child away. Until then its process id would still be in
        // use, and the later save could take the leftover for a file of a running process.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands of
        // letters.
        EXPECT_TRUE(contentOf(target) == (kill.replaced ? next : previous));
        const std::set<std::string> left = names(m_folder);
        // An unnamed file has a name only between its link and the rename.
        if (!way.named && kill.point != Point::Linked) {
            EXPECT_EQ(left, std::set<std::string> {"lesson.zam"});
        }
        // Anything beside the target must carry the child's process id in its name, not the
        // parent's.
        for (const std::string& name : left) {
            if (name != "lesson.zam") {
                EXPECT_TRUE(isReplacementName(name, child)) << name;
            }
        }

        // The next save into the folder removes what the killed one left.
        ASSERT_FALSE(base::replaceFile(m_folder / "other", bytesOf("other")));
        EXPECT_EQ(names(m_folder), (std::set<std::string> {"lesson.zam", "other"}));
        // Takes the extra file away again, so that the next case starts with the target alone.
        fs::remove(m_folder / "other");
    }
}

// Bytes that tell their place: a lost, repeated or misplaced piece shows.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    // The first term repeats every 256 bytes; the second shifts it by one every 4093 bytes, so
    // blocks of 4096 do not look alike. Byte 1 is 7, and byte 4093 is (28651 + 1) & 0xff = 236
    // where the first term alone would give 235.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
    return bytes;
}

// A writer that takes only a path writes through the feed's pipe, in pieces of every size, more than the pipe
// holds: the new file gets every byte in order.
TEST_P(FileReplacementWayTest, WhatAWriterWritesAtTheFeedsPathIsTheNewFile)
{
    const Way& way = GetParam();
    base::ScopedWriteFaultHook hook(
        [&way](base::WritePoint point, const fs::path&, std::uintmax_t) { return forceWay(way, point); });
    const fs::path target = m_folder / "lesson.pdf";
    writeText(target, "old");
    // 5 MiB and 17 bytes more, so the last piece does not end on a block boundary.
    const std::string bytes = patterned(5 * 1024 * 1024 + 17);
    std::error_code error;
    std::optional<base::FileReplacement> replacement = base::FileReplacement::begin(target, &error);
    ASSERT_TRUE(replacement) << error.message();
    {
        // The feed works on the replacement and lives in an inner block, so it is gone before the
        // commit.
        base::ReplacementFeed feed(*replacement);
        ASSERT_NE(feed.path(), replacement->temporaryPath()) << "the feed has a pipe of its own";
        // The "e" makes the descriptor close on exec, so a program started meanwhile could not
        // hold the pipe open.
        std::FILE* file = std::fopen(feed.path().c_str(), "wbe");
        ASSERT_TRUE(file) << feed.path();
        std::size_t done = 0;
        // `piece` runs 1, 4, 13, 40 and so on, which gives sizes of 2, 5, 14 and 41 bytes. The
        // remainder keeps a piece at 300000 bytes or less, and min() cuts the last one to what is
        // left.
        for (std::size_t piece = 1; done < bytes.size(); piece = piece * 3 + 1) {
            const std::size_t size = std::min(piece % 300000 + 1, bytes.size() - done);
            ASSERT_EQ(std::fwrite(bytes.data() + done, 1, size, file), size);
            done += size;
        }
        // Closing flushes what the stream still buffers and shuts the writer's end of the pipe. It
        // has to come before finish(), as the feed can see the end of the data only then.
        ASSERT_EQ(std::fclose(file), 0);
        EXPECT_FALSE(feed.finish());
        EXPECT_FALSE(feed.failed());
    }
    ASSERT_FALSE(replacement->commit());
    EXPECT_TRUE(contentOf(target) == bytes);
    EXPECT_EQ(names(m_folder), std::set<std::string> {"lesson.pdf"});
}

// The disk fills after 1 MiB: the feed tells the file system's answer and drops the rest, reading on, so a
// writer that writes far more than the pipe holds is never held up. The old file stays, nothing beside it.
TEST_P(FileReplacementWayTest, AFeedTellsAFullDiskAndTheWriterGoesOnToItsEnd)
{
    constexpr std::uintmax_t kRoom = 1 << 20;
    const Way& way = GetParam();
    // Data that would go past 1 MiB is refused with ENOSPC, as a full disk would do; other points
    // follow the chosen way.
    base::ScopedWriteFaultHook hook([&way](base::WritePoint point, const fs::path&, std::uintmax_t size) {
        if (point == base::WritePoint::Data && size > kRoom)
            return std::error_code(ENOSPC, std::generic_category());
        return forceWay(way, point);
    });
    const fs::path target = m_folder / "lesson.pdf";
    writeText(target, "old");
    // 16 MiB against 1 MiB of room: 15 MiB have to be read and dropped for the writer to reach its
    // end.
    const std::string bytes = patterned(16 * 1024 * 1024);
    std::error_code error;
    std::optional<base::FileReplacement> replacement = base::FileReplacement::begin(target, &error);
    ASSERT_TRUE(replacement) << error.message();
    {
        base::ReplacementFeed feed(*replacement);
        // Non-blocking, so a feed that stops reading shows as a failed check below and not as a
        // test that hangs in write().
        const int file = ::open(feed.path().c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        ASSERT_GE(file, 0) << feed.path();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written =
                ::write(file, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 65536));
            if (written > 0) {
                done += static_cast<std::size_t>(written);
                continue;
            }
            // A full pipe (EAGAIN) or an interrupted call (EINTR) is a reason to wait and try
            // again. The feed's own failure must not reach the writer as an error.
            ASSERT_TRUE(written < 0 && (errno == EAGAIN || errno == EINTR)) << std::strerror(errno);
            // Waits up to 30 seconds for room. On a timeout poll() returns 0 and leaves revents
            // empty, so the second check reports the stall.
            pollfd room {file, POLLOUT, 0};
            ASSERT_GE(::poll(&room, 1, 30000), 0);
            ASSERT_TRUE(room.revents & POLLOUT) << "the feed stopped reading after " << done << " bytes";
        }
        ::close(file);
        EXPECT_EQ(feed.finish(), std::error_code(ENOSPC, std::generic_category()));
        EXPECT_TRUE(feed.failed());
        // The file may end somewhat short of the limit, depending on the size of the pieces
        // written, so more than half of the room is enough.
        EXPECT_GT(replacement->size(), kRoom / 2) << "the bytes before the disk filled were written";
        EXPECT_LE(replacement->size(), kRoom);
    }
    // Dropped without a commit, which is what a caller does after a failed feed: the old file
    // stays and the partial one goes.
    replacement.reset();
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(names(m_folder), std::set<std::string> {"lesson.pdf"});
}

// Names the runs "unnamed" and "named" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Ways, FileReplacementWayTest, ::testing::ValuesIn(kWays),
    [](const auto& info) { return std::string(info.param.name); });

// Lays out leftovers and look-alikes in the folder, saves one file, and expects exactly one name
// to disappear: the unlocked file of a process that has ended.
TEST_F(FileReplacementTest, OnlyTheNewFilesOfProcessesThatNoLongerRunAreRemoved)
{
    // A child that exits at once and is waited for yields a process id that was real and is no
    // longer running.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string goneName = ".replacing-" + std::to_string(gone) + "-";
    // The parent of the test is certain to be running while the test does, so a file with its id
    // must be kept.
    const std::string runningName = ".replacing-" + std::to_string(::getppid()) + "-";
    writeText(m_folder / (goneName + "abcdEFGH.tmp"), "stale");
    writeText(m_folder / (runningName + "abcdEFGH.tmp"), "being written by the parent");
    // A process of another process-id space or machine holds the lock on its file: it stays.
    writeText(m_folder / (goneName + "lockedXY.tmp"), "locked");
    // flock() belongs to the open file and not to the process. The save below opens the file anew
    // and therefore meets this lock although both are in the same process.
    const int holder = ::open((m_folder / (goneName + "lockedXY.tmp")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // Names that are not ours stay.
    for (const std::string& foreign : {goneName + "short.tmp", goneName + "abcdEFGH.txt", std::string(".abcdEFGH.tmp"),
             ".replacing-x" + std::to_string(gone) + "-abcdEFGH.tmp"})
        writeText(m_folder / foreign, "foreign");
    // A folder whose name fits the pattern in full stays too: only files are removed.
    fs::create_directory(m_folder / (goneName + "folderXY.tmp"));
    // Taken from the folder as it stands, then changed by the two expected differences: the stale
    // file gone and the target added.
    std::set<std::string> expected = names(m_folder);
    expected.erase(goneName + "abcdEFGH.tmp");
    expected.insert("target");

    ASSERT_FALSE(base::replaceFile(m_folder / "target", bytesOf("new")));
    EXPECT_EQ(names(m_folder), expected);
    ::close(holder);
}

TEST_F(FileReplacementTest, NamesOfTheLongestLengthAreReplaced)
{
    // Asks for the limit of this file system instead of assuming one. Where it is 255, the loop
    // tries names of 250 and 255 bytes.
    const std::size_t longest = longestNameIn(m_folder);
    for (const std::size_t length : {longest - 5, longest}) {
        SCOPED_TRACE(length);
        // The ending ".png" takes 4 of the characters, so the name has exactly `length`. A helper
        // name made by adding to the target's name would be too long here.
        const fs::path target = m_folder / (std::string(length - 4, 'n') + ".png");
        ASSERT_FALSE(base::replaceFile(target, bytesOf("first")));
        ASSERT_FALSE(base::replaceFile(target, bytesOf("second")));
        EXPECT_EQ(contentOf(target), "second");
        EXPECT_EQ(names(m_folder), std::set<std::string> {target.filename().string()});
        fs::remove(target);
    }
}

// Saving through a symbolic link must change the file at its end and leave the link a link. The
// permissions come from the real file as well.
TEST_F(FileReplacementTest, ALinkHasTheFileItPointsToReplaced)
{
    fs::create_directories(m_folder / "real");
    fs::create_directories(m_folder / "links");
    writeText(m_folder / "real" / "file", "old");
    fs::permissions(m_folder / "real" / "file", fs::perms(0600));
    struct LinkCase {
        const char* name;
        fs::path link;
        fs::path pointsTo;
    };
    // The order matters: "chain" points to "relative", which the round before has created.
    // Relative targets count from the folder of the link, not from the current one.
    const std::vector<LinkCase> cases = {
        {"absolute", m_folder / "links" / "absolute", m_folder / "real" / "file"},
        {"relative", m_folder / "links" / "relative", "../real/file"},
        {"chain", m_folder / "links" / "chain", "relative"},
    };
    for (const LinkCase& link : cases) {
        SCOPED_TRACE(link.name);
        fs::create_symlink(link.pointsTo, link.link);
        // Each round writes the name of its case, so the content shows that this very round
        // reached the file.
        ASSERT_FALSE(base::replaceFile(link.link, bytesOf(link.name)));
        EXPECT_TRUE(fs::is_symlink(link.link));
        EXPECT_EQ(fs::read_symlink(link.link), link.pointsTo);
        EXPECT_EQ(contentOf(m_folder / "real" / "file"), link.name);
        EXPECT_EQ(fs::status(m_folder / "real" / "file").permissions(), fs::perms(0600));
    }
    // The new file was made beside the real file, not beside the links.
    EXPECT_EQ(names(m_folder / "real"), std::set<std::string> {"file"});

    // A dangling link gets its file; a loop of links is refused.
    fs::create_symlink("../real/later", m_folder / "links" / "dangling");
    ASSERT_FALSE(base::replaceFile(m_folder / "links" / "dangling", bytesOf("later")));
    EXPECT_EQ(contentOf(m_folder / "real" / "later"), "later");
    // The two links point to each other, so following them never reaches a file. The call reports
    // too many levels, and the links stay as they are.
    fs::create_symlink("loop-b", m_folder / "links" / "loop-a");
    fs::create_symlink("loop-a", m_folder / "links" / "loop-b");
    EXPECT_EQ(base::replaceFile(m_folder / "links" / "loop-a", bytesOf("x")), std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(fs::is_symlink(m_folder / "links" / "loop-a"));
}

// Lets writes fail in several ways and checks after them that the old bytes and the list of names
// are unchanged.
TEST_F(FileReplacementTest, AFailedWriteLeavesThePreviousFileByteForByte)
{
    const fs::path target = m_folder / "document.zam";
    std::string previous;
    // Holds every byte value once, zero and line ends included, so any change to the content would
    // be seen.
    for (int i = 0; i < 256; ++i)
        previous += static_cast<char>(i);
    writeText(target, previous);
    writeText(m_folder / "large", std::string(4096, 'L'));
    {
        // Files may not grow past 1024 bytes inside this block, so both 4096-byte writes fail part
        // of the way. The limit ends with the block and does not touch the later cases.
        testkit::FileSizeLimit limit(1024);
        EXPECT_EQ(base::replaceFile(target, bytesOf(std::string(4096, 'n'))), std::errc::file_too_large);
        EXPECT_EQ(base::replaceFileWithCopyOf(target, m_folder / "large"), std::errc::file_too_large);
    }
    EXPECT_EQ(contentOf(target), previous);
    EXPECT_EQ(names(m_folder), (std::set<std::string> {"document.zam", "large"}));

    struct FailureCase {
        const char* name;
        fs::path target;
        std::errc error;
    };
    fs::create_directories(m_folder / "occupied");
    // The folder on the way to a target is not created, and a folder is not replaced by a file,
    // with or without a trailing slash in the path.
    const std::vector<FailureCase> cases = {
        {"missing folder", m_folder / "missing" / "file", std::errc::no_such_file_or_directory},
        {"a folder in the way", m_folder / "occupied", std::errc::is_a_directory},
        {"a folder name", m_folder / "occupied" / "", std::errc::is_a_directory},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(base::replaceFile(failure.target, bytesOf("x")), failure.error);
    }
    // A source that does not exist is reported as such, and the target is not emptied on account
    // of it.
    EXPECT_EQ(base::replaceFileWithCopyOf(target, m_folder / "no-source"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(contentOf(target), previous);
    EXPECT_EQ(names(m_folder), (std::set<std::string> {"document.zam", "large", "occupied"}));
    EXPECT_TRUE(fs::is_empty(m_folder / "occupied"));
}

// One reader reads the file over and over while four writers replace it. Each read must give one
// of the eight versions in full.
TEST_F(FileReplacementTest, ReadersSeeOnlyWholeVersionsWhileWritersReplace)
{
    const fs::path target = m_folder / "shared";
    std::vector<std::string> versions;
    // The versions are 1000, 4000 and so on up to 22000 bytes long, each of a single letter of its
    // own. A cut-off or mixed content therefore matches none of them.
    for (int i = 0; i < 8; ++i)
        versions.push_back(std::string(1000 + 3000 * i, static_cast<char>('a' + i)));
    // The first version is in place before the reader starts, since a file not yet there would
    // read as empty and be counted as torn.
    ASSERT_FALSE(base::replaceFile(target, bytesOf(versions[0])));
    const std::set<std::string> whole(versions.begin(), versions.end());

    std::atomic<bool> writing {true};
    std::atomic<int> torn {0};
    std::thread reader([&] {
        while (writing)
            if (!whole.count(contentOf(target)))
                ++torn;
    });
    std::vector<std::thread> writers;
    std::atomic<int> failures {0};
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            // 4 writers with 25 rounds make 100 replacements. Adding `w` makes the writers begin
            // with different versions.
            for (int round = 0; round < 25; ++round)
                if (base::replaceFile(target, bytesOf(versions[(w + round) % versions.size()])))
                    ++failures;
        });
    for (std::thread& writer : writers)
        writer.join();
    // Cleared only after the writers have been joined, so the reader is at work during all
    // replacements.
    writing = false;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    // Writers in the same process and folder have neither disturbed each other's new files nor
    // left one behind.
    EXPECT_EQ(names(m_folder), std::set<std::string> {"shared"});
}

} // namespace
