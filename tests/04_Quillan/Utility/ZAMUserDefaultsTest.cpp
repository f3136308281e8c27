/*
 * Checks a settings store that keeps its values in one property list file, which several processes
 * and threads may write at once. A write changes the given keys, carries the others along and puts
 * a whole new file in place, using a lock file beside it. Readers therefore meet the old content
 * or the new, never a part. A file that cannot be parsed counts as empty and is kept as a backup
 * before it is replaced, whereas a file that cannot be read makes the write fail.
 */
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "04_Quillan/Utility/ScratchHome.h"
#include "conversion/testkit/FileSizeLimit.h"

#include "platform/foundation/FileAccess.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::PropertyList;
using platform::PropertyListFormat;
using platform::Value;

namespace {

// Gives a null value for a missing key, where at() would throw and end the test at the first lost
// key.
Value entryOr(const Value::Dictionary& dictionary, const std::string& key)
{
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? Value() : it->second;
}

} // namespace

using ZAMUserDefaultsTest = ScratchHome;

TEST_F(ZAMUserDefaultsTest, SettingsFileLivesInTheHomeFolderUnderTheProductIdentifier)
{
    const std::string prefix(platform::kMakerPrefix);
    const std::string identifier = prefix + "Tavorin";
    EXPECT_EQ(ZAMUserDefaults::settingsIdentifier(), identifier);
    EXPECT_EQ(ZAMUserDefaults().plistPath(), home() / "Library/Preferences" / (identifier + ".Settings.plist"));
    // This path is fixed and does not move with the scratch home. It is only compared, never
    // opened here.
    EXPECT_EQ(ZAMUserDefaults().plistPathInstall(),
        std::filesystem::path("/Library/Preferences") / (identifier + ".Settings.plist"));
    EXPECT_EQ(platform::batchConverterBundleIdentifier(), prefix + "Projector.Varnel");
}

TEST_F(ZAMUserDefaultsTest, MissingFileReadsEmptyAndFirstWriteCreatesFoldersAndFile)
{
    ZAMUserDefaults store;
    EXPECT_TRUE(store.objectForKey("ToolBarSize").isNull());
    EXPECT_TRUE(store.plistDictionary().empty());
    // Reading must not create anything, not even the folder.
    EXPECT_FALSE(std::filesystem::exists(home() / "Library"));

    // 0 is a value like any other and must not be taken for a missing key.
    ASSERT_TRUE(store.setObjectForKey(0, "ToolBarSize"));
    EXPECT_EQ(store.objectForKey("ToolBarSize"), Value(0));
    EXPECT_EQ(store.plistDictionary().size(), 1u);
    EXPECT_EQ(fileText(store.plistPath()).rfind("<?xml", 0), 0u) << "written as XML";
}

TEST_F(ZAMUserDefaultsTest, ValuesOfEveryKindRoundTripAndOtherKeysSurvive)
{
    ZAMUserDefaults store;
    writePlist(store.plistPath(), Value::dictionary({{"FutureKey", Value::array({1, "two"})}, {"ToolBarSize", 1}}),
        PropertyListFormat::Binary);

    // The empty text is here because it has to be stored and read back as a value, unlike null,
    // which the store refuses.
    const Value values[] = {Value(7), Value("/home/someone/Documents/Tavorin"), Value(""),
        Value("{{100, 200}, {800, 500}}"), Value(2.5), Value(true)};
    for (const Value& value : values) {
        ASSERT_TRUE(store.setObjectForKey(value, "Key"));
        EXPECT_EQ(store.objectForKey("Key"), value);
    }
    ASSERT_TRUE(store.setObjectsForKeys({{"ToolBarSize", 0}, {"ToolBarDirection", 1}}));
    const Value::Dictionary all = store.plistDictionary();
    EXPECT_EQ(all.at("FutureKey"), Value::array({1, "two"})) << "unknown keys are carried along";
    EXPECT_EQ(all.at("ToolBarSize"), Value(0));
    EXPECT_EQ(all.at("ToolBarDirection"), Value(1));
    // FutureKey, ToolBarSize, ToolBarDirection and Key, whose value was replaced on each turn of
    // the loop.
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(ZAMUserDefaultsTest, NullValueIsRefusedAndNothingIsWritten)
{
    ZAMUserDefaults store;
    platform::Error error;
    // A property list has no form for null, so the write has to fail before a file is made.
    EXPECT_FALSE(store.setObjectForKey(Value(), "ResearchUsageSituationClientID", &error));
    EXPECT_FALSE(error.domain.empty());
    EXPECT_FALSE(std::filesystem::exists(store.plistPath()));
}

TEST_F(ZAMUserDefaultsTest, DamagedFileIsKeptAsBackupBeforeItIsReplaced)
{
    ZAMUserDefaults store;
    struct Case {
        const char* name;
        std::string content;
    };
    // The third text is a well-formed list, but its root has no keys, so it counts as damaged like
    // the others.
    const Case cases[] = {
        {"not a property list", "this is not a property list"},
        {"truncated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key>"},
        {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same for every case, so from the second one on a backup is already there
        // and must be replaced by the newest damaged text.
        writeText(store.plistPath(), c.content);
        EXPECT_TRUE(store.plistDictionary().empty()) << "treated as missing";
        ASSERT_TRUE(store.setObjectForKey(1, "ToolBarSize"));
        EXPECT_EQ(fileText(ZAMUserDefaults::backupPathFor(store.plistPath())), c.content);
        EXPECT_EQ(store.plistDictionary(), (Value::Dictionary {{"ToolBarSize", 1}}));
    }
}

TEST_F(ZAMUserDefaultsTest, UnreadableFileIsNotReplaced)
{
    ZAMUserDefaults store;
    writePlist(store.plistPath(), Value::dictionary({{"ToolBarSize", 0}}), PropertyListFormat::XML);
    const std::string before = fileText(store.plistPath());
    ASSERT_EQ(::chmod(store.plistPath().c_str(), 0), 0);
    // File modes do not stop the superuser, so the check runs as another user. Replacing a file
    // needs rights on its folder only, so the system would allow it; the store itself has to
    // refuse when it cannot read the old keys, or they would be lost.
    EXPECT_TRUE(runAsUnprivilegedUser(home(), [&]() -> std::string {
        if (ZAMUserDefaults().setObjectForKey(1, "ToolBarDirection"))
            return "an unreadable settings file was replaced";
        return {};
    }));
    ::chmod(store.plistPath().c_str(), 0644);
    EXPECT_EQ(fileText(store.plistPath()), before);
}

TEST_F(ZAMUserDefaultsTest, FileThatIsAFolderReportsTheFailure)
{
    ZAMUserDefaults store;
    // A folder in the place of the file makes the system calls fail, so the error has to carry the
    // system's domain. Reading gives an empty dictionary all the same.
    std::filesystem::create_directories(store.plistPath());
    platform::Error error;
    EXPECT_FALSE(store.setObjectForKey(1, "ToolBarSize", &error));
    EXPECT_EQ(error.domain, platform::kPOSIXErrorDomain);
    EXPECT_TRUE(store.plistDictionary().empty());
}

TEST_F(ZAMUserDefaultsTest, WriteKeepsTheModeOfTheExistingFileAndLeavesNoTemporaryFiles)
{
    ZAMUserDefaults store;
    ASSERT_TRUE(store.setObjectForKey(1, "ToolBarSize"));
    // The replacement is a new file, which would get the usual mode for new files unless the old
    // mode, 0600, is carried over.
    ASSERT_EQ(::chmod(store.plistPath().c_str(), 0600), 0);
    ASSERT_TRUE(store.setObjectForKey(0, "ToolBarSize"));
    struct stat info {};
    ASSERT_EQ(::stat(store.plistPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (const auto& entry : std::filesystem::directory_iterator(store.plistPath().parent_path())) {
        const std::string name = entry.path().filename().string();
        // The lock file may stay beside the settings; any other name is a leftover of the write.
        EXPECT_TRUE(name == store.plistPath().filename().string() ||
            entry.path() == ZAMUserDefaults::lockPathFor(store.plistPath()))
            << "left behind: " << name;
    }
}

TEST_F(ZAMUserDefaultsTest, ASettingsFileOfA250ByteNameIsReplacedWholeOrNotAtAll)
{
    // 250 bytes where names have up to 255: its lock file's name is of the longest length.
    const std::filesystem::path path = home() / (std::string(longestNameIn(home()) - 5 - 6, 's') + ".plist");
    // With a limit of 255 the name has 244 letters and the 6 of ".plist", 250 in all. That leaves
    // 5 bytes for the lock file's suffix, and a temporary name made by adding more than that could
    // not be created.
    ZAMUserDefaults store(path);
    ASSERT_TRUE(store.setObjectForKey("first", "Name"));
    ASSERT_TRUE(store.setObjectForKey(1, "ToolBarSize"));
    EXPECT_EQ(store.objectForKey("ToolBarSize"), Value(1));
    const std::string written = fileText(path);

    {
        // No file may grow that large: the new file cannot be written whole.
        testkit::FileSizeLimit limit(written.size() + 16);
        // The limit is 16 bytes above the present size, so a text of 4096 letters cannot fit and
        // the write breaks off with EFBIG.
        platform::Error error;
        EXPECT_FALSE(store.setObjectForKey(std::string(4096, 'x'), "Name", &error));
        EXPECT_EQ(error.code, EFBIG);
    }
    EXPECT_EQ(fileText(path), written);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home()))
        names.insert(entry.path().filename().string());
    // After the failure, too, only the settings file and its lock file remain.
    EXPECT_EQ(names,
        (std::set<std::string> {path.filename().string(), ZAMUserDefaults::lockPathFor(path).filename().string()}));
}

TEST_F(ZAMUserDefaultsTest, ConcurrentProcessesNeverLoseEachOthersKeys)
{
    constexpr int kProcesses = 4;
    constexpr int kWritesEach = 40;
    ZAMUserDefaults store;
    ASSERT_TRUE(store.setObjectForKey("kept", "FutureKey"));

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ZAMUserDefaults own;
            bool ok = true;
            // Every write adds a new key. Without a lock around reading and writing, two processes
            // could both read 10 keys and each write 11, and the later file would drop the other's
            // key.
            for (int i = 0; i < kWritesEach; ++i)
                ok = own.setObjectForKey(i, "Process" + std::to_string(p) + "Key" + std::to_string(i)) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const Value::Dictionary all = store.plistDictionary();
    // 4 processes with 40 keys each, and FutureKey: 161.
    EXPECT_EQ(all.size(), std::size_t(kProcesses * kWritesEach + 1));
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWritesEach; ++i)
            EXPECT_EQ(entryOr(all, "Process" + std::to_string(p) + "Key" + std::to_string(i)), Value(i));
    EXPECT_EQ(all.at("FutureKey"), Value("kept"));
}

TEST_F(ZAMUserDefaultsTest, ConcurrentThreadsWithTheirOwnStoresNeverLoseKeys)
{
    constexpr int kThreads = 4;
    constexpr int kWritesEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Takes the number by value because the loop goes on changing it. Threads need a test of
        // their own, since some kinds of file lock belong to the process and do not hold back its
        // other threads.
        threads.emplace_back([t] {
            ZAMUserDefaults own;
            for (int i = 0; i < kWritesEach; ++i)
                EXPECT_TRUE(own.setObjectForKey(i, "Thread" + std::to_string(t) + "Key" + std::to_string(i)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ZAMUserDefaults().plistDictionary().size(), std::size_t(kThreads * kWritesEach));
}

TEST_F(ZAMUserDefaultsTest, ReadersNeverSeeAPartialFileWhileAnotherProcessWrites)
{
    ZAMUserDefaults store;
    // The key is there before the child starts, so a read without it can only mean a file that was
    // missing or partial.
    ASSERT_TRUE(store.setObjectForKey(0, "Counter"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ZAMUserDefaults own;
        for (int i = 1; i <= 60; ++i)
            own.setObjectForKey(i, "Counter");
        ::_exit(0);
    }
    int readsWithoutTheKey = 0;
    // With WNOHANG waitpid gives 0 while the child runs and its process number once it has ended,
    // which stops the loop below.
    int status = 0;
    // Reads without a pause for as long as the other process writes: each read is a chance to meet a partial file.
    while (::waitpid(child, &status, WNOHANG) == 0)
        readsWithoutTheKey += store.objectForKey("Counter").isNull() ? 1 : 0;
    EXPECT_EQ(readsWithoutTheKey, 0);
    EXPECT_EQ(store.objectForKey("Counter"), Value(60));
    // A backup would mean that the writer itself had met a file it took for damaged.
    EXPECT_FALSE(std::filesystem::exists(ZAMUserDefaults::backupPathFor(store.plistPath())));
}
