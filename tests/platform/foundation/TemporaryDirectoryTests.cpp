/*
 * Checks how a per-user temporary folder is created and vetted inside a base folder. Its name ends
 * in the effective user id, its mode is 0700, and a folder of the user's own that is already there
 * is reused. A symbolic link, a plain file or another user's folder at that path gives an empty
 * result and an errno code. The fixture only works out the expected path; each test puts there
 * what it needs before making the call.
 */
#include "platform/foundation/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Error;
using platform::privateTemporaryDirectoryIn;

namespace {

// A scratch root per test, so that the user's real temporary folder is never touched.
class PrivateTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillan-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_expected = m_root / ("quillan-" + std::to_string(::geteuid()));
    }
    void TearDown() override { fs::remove_all(m_root); }

    static mode_t modeOf(const fs::path& path)
    {
        // lstat describes the entry itself and does not follow a link. The mask drops the file
        // type bits and keeps the permission, setuid, setgid and sticky bits.
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    fs::path m_root;
    fs::path m_expected;
};

} // namespace

TEST_F(PrivateTemporaryDirectory, IsCreatedPrivateAndReused)
{
    // With no mask the 0700 must come from the function itself; a mask of 077 would turn even 0777
    // into 0700 and hide a wrong mode.
    const mode_t previousMask = ::umask(0);
    Error error;
    const fs::path path = privateTemporaryDirectoryIn(m_root, &error);
    ::umask(previousMask);
    EXPECT_EQ(path, m_expected) << error.description;
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(modeOf(path), 0700u);

    // The marker file survives only if the second call reuses the folder rather than making it
    // anew.
    std::ofstream(path / "kept.txt") << "x";
    EXPECT_EQ(privateTemporaryDirectoryIn(m_root, &error), m_expected);
    EXPECT_TRUE(fs::exists(path / "kept.txt"));
}

TEST_F(PrivateTemporaryDirectory, WrongModeIsCorrected)
{
    ASSERT_EQ(::mkdir(m_expected.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask but chmod's is not, so this gives exactly 0777.
    ASSERT_EQ(::chmod(m_expected.c_str(), 0777), 0);
    EXPECT_EQ(privateTemporaryDirectoryIn(m_root, nullptr), m_expected);
    EXPECT_EQ(modeOf(m_expected), 0700u);
}

TEST_F(PrivateTemporaryDirectory, PlantedSymlinkOrFileIsRefused)
{
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);
    // The target's mode of 0755 differs from 0700, so a mode correction that went through the link
    // would show below.
    fs::create_directory_symlink(elsewhere, m_expected);
    Error error;
    EXPECT_TRUE(privateTemporaryDirectoryIn(m_root, &error).empty());
    EXPECT_EQ(error.domain, platform::kPOSIXErrorDomain);
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "the link's target is left alone";

    fs::remove(m_expected);
    std::ofstream(m_expected) << "planted";
    EXPECT_TRUE(privateTemporaryDirectoryIn(m_root, &error).empty());
    EXPECT_EQ(error.code, ENOTDIR);
}

TEST_F(PrivateTemporaryDirectory, FolderOfAnotherUserIsRefused)
{
    // Only the superuser may give a folder to another user, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    ASSERT_EQ(::mkdir(m_expected.c_str(), 0700), 0);
    ASSERT_EQ(::chown(m_expected.c_str(), 65534, 65534), 0);
    Error error;
    EXPECT_TRUE(privateTemporaryDirectoryIn(m_root, &error).empty());
    EXPECT_EQ(error.code, EPERM);
}

TEST_F(PrivateTemporaryDirectory, MissingBaseIsAnError)
{
    Error error;
    EXPECT_TRUE(privateTemporaryDirectoryIn(m_root / "absent", &error).empty());
    EXPECT_EQ(error.code, ENOENT);
}

TEST(PrivateTemporaryDirectoryBase, FollowsTMPDIR)
{
    // Made before TMPDIR changes, since temp_directory_path() reads the same variable.
    std::string pattern = (fs::temp_directory_path() / "quillan-base-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const char* previous = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text getenv returned; afterwards the pointer only
    // tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", pattern.c_str(), 1);
    const fs::path path = platform::privateTemporaryDirectory(nullptr);
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(path.parent_path(), fs::path(pattern));
    fs::remove_all(pattern);
}
