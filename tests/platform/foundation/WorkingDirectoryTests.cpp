/*
 * Checks, with real folders and processes, the working folders of the program: one locked folder
 * for the process, fresh ones inside it for conversions, and the removal of those whose process
 * has ended. The fixture points TMPDIR at a scratch folder, so the calls under test work below it.
 * A process folder is tied to its owner by the process id in its name and by a lock on the
 * directory. LockHolder supplies a second process with both, which a test can kill at a chosen
 * moment.
 */
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/WorkingDirectory.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat, so that a link would be described itself and not its target. The mask drops the file
// type and keeps the permission bits together with setuid, setgid and sticky.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Whether some other open of the folder could lock it now.
bool isLockedByAnother(const fs::path& folder)
{
    // A flock belongs to the open file and not to the process, so this separate open collides even
    // with a lock that the test process itself holds.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // LOCK_NB makes the call return at once instead of waiting. If the lock was free, it is taken
    // for a moment and given up by the close below.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    // A directory is listed in no fixed order; the set makes the comparison independent of it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A private temporary folder of the test's own, through $TMPDIR.
class WorkingDirectoryTest : public ::testing::Test {
protected:
    fs::path privateFolder() const { return platform::privateTemporaryDirectory(nullptr); }

    // Has to come before m_tmpdir, whose initialiser reads its path. Members are destroyed in
    // reverse, so the folder outlives the setting that names it.
    ScratchFolder m_root {"quillan-working"};
    ScopedEnvironment m_tmpdir {"TMPDIR", m_root.path().string()};
};

// Another process that holds the lock of a folder named after it, as a running program does, until it is
// killed. Between fork and exit the child makes only system calls.
class LockHolder {
public:
    explicit LockHolder(const fs::path& privateFolder)
    {
        // The folder's name contains the child's process id, which is known only after the fork,
        // so the path goes to the child through one pipe and its one-byte answer comes back
        // through the other.
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        // The child must close its copy of the writing end first; while that is open, its own read
        // loop would never see the end of the path.
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            char path[4096] = {};
            std::size_t length = 0;
            // A read may bring only part of the path, so it goes on until the parent closes the
            // pipe. One byte is held back and stays zero, which ends the string.
            while (length < sizeof path - 1) {
                const ssize_t got = ::read(toChild[0], path + length, sizeof path - 1 - length);
                if (got <= 0)
                    break;
                length += static_cast<std::size_t>(got);
            }
            // The descriptor is deliberately left open: the lock lasts as long as it does, that is
            // until the process is killed.
            const int folder = ::open(path, O_RDONLY | O_DIRECTORY);
            const char ready = folder >= 0 && ::flock(folder, LOCK_EX) == 0 ? 'y' : 'n';
            (void)::write(fromChild[1], &ready, 1);
            // The child must not return from here, or it would carry on with the tests as a second
            // copy. The loop is needed because pause() returns after a handled signal.
            for (;;)
                ::pause();
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_folder = privateFolder / ("process-" + std::to_string(m_pid) + "-held");
        // Must exist before the path is sent, because the child opens it as soon as the pipe is
        // closed.
        fs::create_directory(m_folder);
        const std::string path = m_folder.string();
        const bool sent = ::write(toChild[1], path.data(), path.size()) == static_cast<ssize_t>(path.size());
        ::close(toChild[1]);
        char ready = 'n';
        // Waits for the child's answer, so the lock is held once the constructor returns. If the
        // child died first, the read gives 0 bytes, because the parent has closed its own copy of
        // the writing end.
        m_locked = sent && ::read(fromChild[0], &ready, 1) == 1 && ready == 'y';
        ::close(fromChild[0]);
    }
    ~LockHolder() { end(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Kills the process, as a crash would end it, and waits for it.
    void end()
    {
        // The check matters: kill with -1 would signal every process this user may signal. It also
        // lets the destructor follow an explicit call of end().
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            // Until it is waited for, a killed child remains as a zombie and its process id still
            // exists.
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    bool locked() const { return m_locked; }
    const fs::path& folder() const { return m_folder; }

private:
    pid_t m_pid = -1;
    fs::path m_folder;
    bool m_locked = false;
};

} // namespace

TEST_F(WorkingDirectoryTest, TheProcessFolderIsPrivateLockedAndKept)
{
    platform::Error error;
    const fs::path folder = platform::processWorkingDirectory(&error);
    ASSERT_FALSE(folder.empty()) << error.description;
    EXPECT_EQ(folder.parent_path(), privateFolder());
    // Searching back from position 0 can match only there, so this tests for a prefix; whatever
    // follows the second hyphen is left open.
    EXPECT_EQ(folder.filename().string().rfind("process-" + std::to_string(::getpid()) + "-", 0), 0u) << folder;
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(isLockedByAnother(folder));
    EXPECT_EQ(platform::processWorkingDirectory(nullptr), folder);

    // A folder removed from outside is made anew.
    fs::remove_all(folder);
    const fs::path again = platform::processWorkingDirectory(nullptr);
    // The old lock belonged to the removed directory, so the new folder needs one of its own.
    EXPECT_NE(again, folder);
    EXPECT_TRUE(fs::is_directory(again));
    EXPECT_TRUE(isLockedByAnother(again));
}

TEST_F(WorkingDirectoryTest, EachConversionHasAFreshFolderGoneWithIt)
{
    std::optional<platform::ConversionDirectory> first = platform::ConversionDirectory::make("conversion", nullptr);
    std::optional<platform::ConversionDirectory> second = platform::ConversionDirectory::make("conversion", nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_EQ(first->path().parent_path(), platform::processWorkingDirectory(nullptr));
    EXPECT_EQ(modeOf(first->path()), 0700u);

    const fs::path firstPath = first->path();
    fs::create_directories(firstPath / "data" / "images");
    std::ofstream(firstPath / "data" / "content.xml") << "<zam/>";
    // From here on the new object owns the first folder, and destroying the emptied one must leave
    // the files alone.
    platform::ConversionDirectory moved = std::move(*first);
    first.reset();
    EXPECT_TRUE(fs::exists(firstPath / "data" / "content.xml")) << "a moved-from folder removes nothing";
    // Assigning has to remove the folder held so far, with all its contents, before or while
    // taking over the second.
    moved = std::move(*second);
    EXPECT_FALSE(fs::exists(firstPath)) << "replaced, the folder went";
    const fs::path secondPath = moved.path();
    second.reset();
    EXPECT_TRUE(fs::exists(secondPath));
    {
        // Takes the folder over and removes it at the end of the block.
        const platform::ConversionDirectory gone = std::move(moved);
    }
    EXPECT_FALSE(fs::exists(secondPath));
}

TEST_F(WorkingDirectoryTest, OnlyFoldersOfEndedProcessesAreRemoved)
{
    const fs::path base = privateFolder();
    ASSERT_FALSE(base.empty());
    LockHolder running(base);
    ASSERT_TRUE(running.locked());

    // Our own folder and one of a running process that has not locked it yet stay; so does everything that
    // is not a process folder, also a link named like one.
    const fs::path own = platform::processWorkingDirectory(nullptr);
    // Has no lock; the id of a living process in its name has to be enough to keep it.
    const fs::path starting = base / ("process-" + std::to_string(::getpid()) + "-starting");
    fs::create_directory(starting);
    const fs::path elsewhere = m_root.path() / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "kept.txt") << "kept";
    // Yields the id of a process that has ended: the child leaves at once and is waited for. It
    // uses _exit so that it neither runs the parent's exit handlers nor flushes copies of its
    // buffers.
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    const std::string goneName = "process-" + std::to_string(gone) + "-";
    // Removing through this link would delete kept.txt in a folder that does not belong here,
    // which is checked below.
    fs::create_directory_symlink(elsewhere, base / (goneName + "link"));
    std::ofstream(base / (goneName + "file")) << "a file";
    fs::create_directories(base / "OXMFolder" / "data");
    fs::create_directory(base / "process-x-unnamed");
    fs::create_directory(base / "tarnby-abcdef");
    // A folder left by a process that ended.
    fs::create_directories(base / (goneName + "left") / "data" / "images");
    std::ofstream(base / (goneName + "left") / "data" / "content.xml") << "<zam/>";

    // Only the folder ending in "left" qualifies: a real directory, named for an ended process and
    // not locked. It counts once, however much lies inside it.
    EXPECT_EQ(platform::removeAbandonedWorkingDirectories(base), 1u);
    const std::set<std::string> kept {own.filename().string(), running.folder().filename().string(),
        starting.filename().string(), goneName + "link", goneName + "file", "OXMFolder", "process-x-unnamed",
        "tarnby-abcdef"};
    EXPECT_EQ(namesIn(base), kept);
    EXPECT_TRUE(fs::exists(elsewhere / "kept.txt"));

    // Once the process is killed, its folder goes.
    running.end();
    // Both signs of life, the process and its lock, are gone now, while the two folders of the
    // test process stay.
    EXPECT_EQ(platform::removeAbandonedWorkingDirectories(base), 1u);
    EXPECT_FALSE(fs::exists(running.folder()));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(fs::exists(starting));
}
