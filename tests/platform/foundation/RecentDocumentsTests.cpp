/*
 * Checks a most-recently-used list of file paths that is held in memory and saved to a property
 * list file. The tests note paths through one store and read them back through a second one opened
 * on the same path, so the comparison covers what reached the disk as well as what the first store
 * remembers. GoogleTest builds a new fixture for each test, so each starts with its own empty
 * scratch folder. The cases go from order and duplicates through the size limit, damaged files and
 * a path that cannot be written to the default location and concurrent callers.
 */
#include "platform/foundation/RecentDocuments.h"

#include "platform/foundation/FileAccess.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/ValuePrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::RecentDocuments;
using Paths = std::vector<fs::path>;

namespace {

class RecentDocumentsTest : public testing::Test {
protected:
    // The "data" folder is missing in a fresh scratch folder, so a store given this path has to
    // create it for its first save to succeed.
    fs::path file() const { return folder.path() / "data" / "RecentDocuments.plist"; }
    void writeFile(const std::string& text) const
    {
        // An ofstream creates no folders; without this step the text would be lost silently and
        // the test would see a missing file instead of a bad one.
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }

    ScratchFolder folder {"quillan-recent"};
};

TEST_F(RecentDocumentsTest, ListSurvivesInTheNextStoreNewestFirstWithoutDuplicates)
{
    {
        RecentDocuments store(file());
        EXPECT_TRUE(store.isEmpty()) << "no file yet";
        EXPECT_TRUE(store.noteDocumentPath("/boards/a.zam"));
        // Noting puts a path in front and moves one already listed: a, then b a, then c b a, then
        // a c b. The empty path adds nothing, and "/boards/./c.dzv" is listed in its normalised
        // form.
        store.noteDocumentPath("/boards/b.iwb");
        store.noteDocumentPath("/boards/./c.dzv");
        store.noteDocumentPath("/boards/a.zam");
        store.noteDocumentPath("");
        EXPECT_EQ(store.paths(), (Paths {"/boards/a.zam", "/boards/c.dzv", "/boards/b.iwb"}));
    }
    RecentDocuments reopened(file());
    EXPECT_EQ(reopened.paths(), (Paths {"/boards/a.zam", "/boards/c.dzv", "/boards/b.iwb"}));

    // The file is an XML property list of path strings.
    const auto bytes = platform::readFileContents(file(), nullptr);
    ASSERT_TRUE(bytes);
    platform::PropertyListFormat format {};
    const auto root = platform::PropertyList::propertyListFromData(*bytes, nullptr, &format);
    ASSERT_TRUE(root);
    EXPECT_EQ(format, platform::PropertyListFormat::XML);
    EXPECT_EQ(*root, platform::Value::array({"/boards/a.zam", "/boards/c.dzv", "/boards/b.iwb"}));

    reopened.clear();
    // A new store on the same file shows that clear() emptied the saved list too, not just the one
    // in memory.
    EXPECT_TRUE(RecentDocuments(file()).isEmpty());
}

TEST_F(RecentDocumentsTest, KeepsOnlyTheNewestUpToTheMaximum)
{
    RecentDocuments store(file(), 3);
    // With room for three the list goes 1, 2 1, 3 2 1, 4 3 2, 2 4 3, 5 2 4. Noting 2 again only
    // moves it, so nothing is dropped at that step; noting 5 drops 3.
    for (const char* name : {"/1.zam", "/2.zam", "/3.zam", "/4.zam", "/2.zam", "/5.zam"})
        store.noteDocumentPath(name);
    EXPECT_EQ(store.paths(), (Paths {"/5.zam", "/2.zam", "/4.zam"}));

    // A store with a smaller maximum reads only the newest of a longer file.
    EXPECT_EQ(RecentDocuments(file(), 2).paths(), (Paths {"/5.zam", "/2.zam"}));
    EXPECT_EQ(RecentDocuments(folder.path() / "none.plist").maximumCount(), 10u);

    // Relative paths are listed by their absolute form.
    store.noteDocumentPath("relative.zam");
    EXPECT_EQ(store.paths().front(), (fs::current_path() / "relative.zam").lexically_normal());
}

TEST_F(RecentDocumentsTest, UnreadableFilesReadAsEmptyAndBadEntriesAreDropped)
{
    // In order: no bytes, plain text, XML cut off before its closing tags, a binary property list
    // signature followed by junk, and a well-formed list whose root is a dictionary instead of an
    // array.
    const std::string cases[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>/a.zam</string>",
        "bplist00\xff\xff\xff",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>/a.zam</string></dict></plist>",
    };
    for (const std::string& text : cases) {
        writeFile(text);
        RecentDocuments store(file());
        EXPECT_TRUE(store.isEmpty()) << text;
        store.noteDocumentPath("/b.zam");
        EXPECT_EQ(RecentDocuments(file()).paths(), (Paths {"/b.zam"})) << "a bad file is replaced: " << text;
    }

    // Entries are judged one by one: the number, the relative path, the empty string and the
    // second /a.zam are dropped, and the two good paths keep their order.
    writeFile("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>/a.zam</string><integer>3</integer>"
              "<string>relative.zam</string><string></string><string>/a.zam</string><string>/b.iwb</string>"
              "</array></plist>");
    EXPECT_EQ(RecentDocuments(file()).paths(), (Paths {"/a.zam", "/b.iwb"}));

    // A file that is a folder cannot be read or written; the list still works in memory.
    fs::create_directories(folder.path() / "folder.plist");
    RecentDocuments blocked(folder.path() / "folder.plist");
    EXPECT_TRUE(blocked.isEmpty());
    platform::Error error;
    // The result tells whether the list was saved, not whether the path was listed: it is false
    // here, yet /c.zam is in the list below.
    EXPECT_FALSE(blocked.noteDocumentPath("/c.zam", &error));
    EXPECT_EQ(error.domain, platform::kPOSIXErrorDomain);
    EXPECT_EQ(blocked.paths(), (Paths {"/c.zam"}));
}

TEST_F(RecentDocumentsTest, DefaultFileLiesInTheUsersDataFolder)
{
    ScopedEnvironment home("HOME", folder.path().string());
    const std::string name = platform::productBundleIdentifier();
    const fs::path identifier(name);
    {
        // No value removes the variable, so the path falls back to .local/share below HOME, which
        // points into the scratch folder.
        ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(
            RecentDocuments::defaultFilePath(), folder.path() / ".local/share" / identifier / "RecentDocuments.plist");
    }
    {
        ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
        // The two parent_path() calls strip the file name and the identifier folder, leaving the
        // base folder to compare.
        EXPECT_EQ(RecentDocuments::defaultFilePath().parent_path().parent_path(), folder.path() / ".local/share")
            << "a relative data folder is ignored";
    }
    // Must be set before the store is built, as the store is given no path and takes the default
    // one.
    ScopedEnvironment data("XDG_DATA_HOME", (folder.path() / "data").string());
    RecentDocuments store;
    store.noteDocumentPath("/a.zam");
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "data" / identifier / "RecentDocuments.plist"));
}

TEST_F(RecentDocumentsTest, ThreadsNoteFilesAtOnce)
{
    RecentDocuments store(file(), 10);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&store, thread] {
            // Four threads with five names each make 20 different paths, twice the maximum, so the
            // list must end up full at 10 whatever the interleaving. Which paths remain depends on
            // timing, so only the count and the match with the file are checked.
            for (int round = 0; round < 25; ++round)
                store.noteDocumentPath("/t" + std::to_string(thread) + "-" + std::to_string(round % 5) + ".zam");
        });
    for (auto& thread : threads)
        thread.join();
    const Paths listed = store.paths();
    EXPECT_EQ(listed.size(), 10u);
    EXPECT_EQ(RecentDocuments(file()).paths(), listed) << "the file holds the last state";
}

} // namespace
