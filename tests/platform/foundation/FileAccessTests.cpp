/*
 * Checks reading, atomic replacement and locking of files, and how the home and documents folders
 * follow the environment. GoogleTest builds a new fixture for each test, so what one test leaves
 * in its scratch folder is not seen by the next. The tests look at the result and also at what is
 * left on disk: the link still there, no stray entry, the lock free again.
 */
#include "platform/foundation/FileAccess.h"
#include "platform/foundation/UserDirectories.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

using platform::bytesOf;

namespace {

class FileAccess : public ::testing::Test {
protected:
    ScratchFolder m_scratch {"quillan-files"};
    // Initialised from m_scratch, so it must stay declared after it: members are set up in order
    // of declaration.
    const std::filesystem::path& m_folder = m_scratch.path();
};

} // namespace

TEST_F(FileAccess, WrittenFileReadsBackAndReplacesTheOldContent)
{
    const auto path = m_folder / "settings.plist";
    // The longer text goes first, so a write that did not shorten the file would leave a tail
    // behind "second".
    ASSERT_TRUE(platform::writeFileAtomically(path, bytesOf("first, longer content"), nullptr));
    ASSERT_TRUE(platform::writeFileAtomically(path, bytesOf("second"), nullptr));
    EXPECT_EQ(platform::readFileContents(path, nullptr), bytesOf("second"));
    ASSERT_TRUE(platform::writeFileAtomically(path, {}, nullptr));
    // An empty file reads as empty bytes, which differs from the empty optional of a failed read.
    EXPECT_EQ(platform::readFileContents(path, nullptr), platform::Bytes());
}

TEST_F(FileAccess, ALinkHasTheFileItPointsToReplacedAndStays)
{
    std::filesystem::create_directory(m_folder / "real");
    ASSERT_TRUE(platform::writeFileAtomically(m_folder / "real" / "settings.plist", bytesOf("old"), nullptr));
    // A relative target is resolved from the link's own folder, not from the working directory.
    std::filesystem::create_symlink("real/settings.plist", m_folder / "settings.plist");
    ASSERT_TRUE(platform::writeFileAtomically(m_folder / "settings.plist", bytesOf("new"), nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "settings.plist"));
    EXPECT_EQ(platform::readFileContents(m_folder / "real" / "settings.plist", nullptr), bytesOf("new"));
}

TEST_F(FileAccess, FailuresAreReportedWithTheirErrnoAndLeaveNothingBehind)
{
    platform::Error error;
    EXPECT_FALSE(platform::readFileContents(m_folder / "missing", &error));
    EXPECT_EQ(error.domain, platform::kPOSIXErrorDomain);
    EXPECT_EQ(error.code, ENOENT);

    EXPECT_FALSE(platform::writeFileAtomically(m_folder / "no-folder" / "file", bytesOf("x"), &error));
    EXPECT_EQ(error.code, ENOENT);

    std::filesystem::create_directory(m_folder / "occupied");
    EXPECT_FALSE(platform::writeFileAtomically(m_folder / "occupied", bytesOf("x"), &error));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "occupied"));
    // Only "occupied" may be there, so this also shows that the write into "no-folder" did not
    // create that folder.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file stays after a failed write";
}

TEST_F(FileAccess, LockIsReleasedWhenTheHolderGoesAway)
{
    const auto lockPath = m_folder / "file.lock";
    {
        auto first = platform::FileLock::acquire(lockPath, nullptr);
        ASSERT_TRUE(first);
        // Ownership passes to `moved`; the end of this block must release the lock once, though
        // two objects are destroyed.
        auto moved = std::move(*first);
    }
    EXPECT_TRUE(platform::FileLock::acquire(lockPath, nullptr)) << "would wait forever if still held";

    platform::Error error;
    EXPECT_FALSE(platform::FileLock::acquire(m_folder / "missing" / "file.lock", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FileAccess, HomeAndDocumentsFollowTheHomeVariable)
{
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", std::nullopt);
    {
        const ScopedEnvironment home("HOME", m_folder.string());
        EXPECT_EQ(platform::homeDirectory(), m_folder);
        EXPECT_EQ(platform::documentsDirectory(), m_folder / "Documents");
    }
    // Set only after the block above has put HOME back, so the two overrides do not overlap.
    const ScopedEnvironment relativeHome("HOME", "relative/path");
    EXPECT_TRUE(platform::homeDirectory().is_absolute()) << "a relative $HOME is not trusted";
}
