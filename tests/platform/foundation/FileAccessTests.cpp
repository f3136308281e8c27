#include "platform/foundation/FileAccess.h"
#include "platform/foundation/UserDirectories.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillan-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
};

platform::Bytes bytesOf(std::string_view text)
{
    return platform::Bytes(text.begin(), text.end());
}

} // namespace

using FileAccess = ScratchFolder;

TEST_F(FileAccess, WrittenFileReadsBackAndReplacesTheOldContent)
{
    const auto path = m_folder / "settings.plist";
    ASSERT_TRUE(platform::writeFileAtomically(path, bytesOf("first, longer content"), nullptr));
    ASSERT_TRUE(platform::writeFileAtomically(path, bytesOf("second"), nullptr));
    EXPECT_EQ(platform::readFileContents(path, nullptr), bytesOf("second"));
    ASSERT_TRUE(platform::writeFileAtomically(path, {}, nullptr));
    EXPECT_EQ(platform::readFileContents(path, nullptr), platform::Bytes());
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
        auto moved = std::move(*first);
    }
    EXPECT_TRUE(platform::FileLock::acquire(lockPath, nullptr)) << "would wait forever if still held";

    platform::Error error;
    EXPECT_FALSE(platform::FileLock::acquire(m_folder / "missing" / "file.lock", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FileAccess, HomeAndDocumentsFollowTheHomeVariable)
{
    const char* saved = std::getenv("HOME");
    const std::optional<std::string> savedHome = saved ? std::optional<std::string>(saved) : std::nullopt;
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> savedConfigHome =
        savedConfig ? std::optional<std::string>(savedConfig) : std::nullopt;
    ::setenv("HOME", m_folder.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(platform::homeDirectory(), m_folder);
    EXPECT_EQ(platform::documentsDirectory(), m_folder / "Documents");

    ::setenv("HOME", "relative/path", 1);
    EXPECT_TRUE(platform::homeDirectory().is_absolute()) << "a relative $HOME is not trusted";

    if (savedHome)
        ::setenv("HOME", savedHome->c_str(), 1);
    else
        ::unsetenv("HOME");
    if (savedConfigHome)
        ::setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
}
