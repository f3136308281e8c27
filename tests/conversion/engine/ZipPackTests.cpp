// Packing folders with Zip, ZipForCFF and ZipForDZV, checked with readers independent of minizip.

#include "conversion/engine/Zip.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipListing.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include <sys/stat.h>

using namespace testkit;
using namespace testkit;

namespace {

constexpr int kLevelBits = 0x0006; // deflate option bits of the general purpose flag

class ZipPackTest : public ::testing::Test {
protected:
    fs::path path(const std::string& relative) const { return m_root.path() / relative; }

    // The native document folder: "content.xml" and "images/x.png", plus what must stay out of archives.
    fs::path makeDataFolder()
    {
        const fs::path data = path("data");
        writeFile(data / "content.xml", m_content);
        writeFile(data / "images" / "x.png", m_picture);
        writeFile(data / ".DS_Store", "hidden");
        writeFile(data / ".cache" / "state", "hidden folder");
        fs::create_symlink("content.xml", data / "link.xml");
        m_contentTime = setLocalModificationTime(data / "content.xml", 2021, 3, 4, 5, 6, 8);
        return data;
    }

    std::set<std::string> entryNames(const ArchiveListing& listing) const
    {
        std::set<std::string> names;
        for (const ListedEntry& entry : listing.entries) {
            names.insert(entry.name);
        }
        return names;
    }

    TempFolder m_root;
    std::string m_content =
        std::string("<?xml version=\"1.0\"?>\n<document>\n") + std::string(2000, 'x') + "</document>\n";
    std::string m_picture = noiseBytes(20000, 7);
    std::time_t m_contentTime = 0;
};

TEST_F(ZipPackTest, ZipNamesEntriesAfterTheFolderWithFolderEntriesFirstAndUnpacksIdentically)
{
    const fs::path data = makeDataFolder();
    const fs::path archive = path("document.zam");
    ASSERT_EQ(Zip(data.c_str(), archive.c_str(), nullptr, nullptr, 1, 1), 0);

    const ArchiveListing listing = listArchive(archive);
    ASSERT_TRUE(listing.readable);
    EXPECT_TRUE(listing.intact);
    EXPECT_EQ(listing.comment, "");
    ASSERT_EQ(listing.entries.size(), 4U);
    EXPECT_EQ(listing.entries.front().name, "data/");
    EXPECT_EQ(entryNames(listing),
        (std::set<std::string> {"data/", "data/content.xml", "data/images/", "data/images/x.png"}));
    const auto position = [&](const std::string& name) {
        return std::find_if(listing.entries.begin(), listing.entries.end(), [&](const ListedEntry& entry) {
            return entry.name == name;
        }) - listing.entries.begin();
    };
    EXPECT_LT(position("data/images/"), position("data/images/x.png"));
    for (const ListedEntry& entry : listing.entries) {
        EXPECT_EQ(entry.method, 8) << entry.name;
        EXPECT_EQ(entry.flags & 1, 0) << entry.name;
        EXPECT_EQ(entry.flags & kLevelBits, 0) << entry.name;
        if (entry.name == "data/content.xml") {
            EXPECT_EQ(entry.dateTime, "2021-03-04 05:06:08");
        }
    }

    const std::map<std::string, std::string> expected {{"data", "<folder>"}, {"data/content.xml", m_content},
        {"data/images", "<folder>"}, {"data/images/x.png", m_picture}};
    const fs::path ours = path("ours");
    ASSERT_EQ(Unzip(archive.c_str(), ours.c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(treeOf(ours), expected);
    struct stat status {};
    ASSERT_EQ(::stat((ours / "data" / "content.xml").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, m_contentTime);

    const fs::path theirs = path("theirs");
    ASSERT_EQ(runCommand("unzip -q " + shellQuote(archive.string()) + " -d " + shellQuote(theirs.string())), 0);
    EXPECT_EQ(treeOf(theirs), expected);
}

TEST_F(ZipPackTest, FlatPackagesHaveTheSettingsOfTheirFormat)
{
    struct Case {
        const char* label;
        std::function<int(const char*, const char*)> pack;
        int levelBits;
        std::string comment;
    };
    const std::vector<Case> cases {
        {"ZipForDZV", [](const char* src, const char* dst) { return ZipForDZV(src, dst, nullptr, nullptr); },
            kLevelBits, "version2.0_0.0"},
        {"ZipForCFF", [](const char* src, const char* dst) { return ZipForCFF(src, dst, nullptr, nullptr); }, 0, ""},
    };
    const fs::path package = path("package");
    writeFile(package / "page_001.svg", "<svg/>" + std::string(3000, ' '));
    writeFile(package / "b.png", noiseBytes(5000, 3));
    writeFile(package / ".hidden", "hidden");
    writeFile(package / "images" / "c.png", noiseBytes(700, 4));
    fs::create_directories(package / "empty");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = path(std::string(c.label) + ".zip");
        ASSERT_EQ(c.pack(package.c_str(), archive.c_str()), 0);
        const ArchiveListing listing = listArchive(archive);
        ASSERT_TRUE(listing.readable);
        EXPECT_TRUE(listing.intact);
        EXPECT_EQ(listing.comment, c.comment);
        EXPECT_EQ(entryNames(listing), (std::set<std::string> {"page_001.svg", "b.png", "images/c.png"}));
        for (const ListedEntry& entry : listing.entries) {
            EXPECT_EQ(entry.method, 8) << entry.name;
            EXPECT_EQ(entry.flags & kLevelBits, c.levelBits) << entry.name;
        }
    }
}

TEST_F(ZipPackTest, SourcePathBoundsAndMissingFolders)
{
    using Pack = std::function<int(const char*, const char*)>;
    // A folder that does not exist packs nothing but, with folder entries, its own entry.
    const std::vector<std::tuple<const char*, Pack, std::size_t>> packers {
        {"Zip", [](const char* s, const char* d) { return Zip(s, d, nullptr, nullptr, 1, 1); }, 1},
        {"ZipForCFF", [](const char* s, const char* d) { return ZipForCFF(s, d, nullptr, nullptr); }, 0},
        {"ZipForDZV", [](const char* s, const char* d) { return ZipForDZV(s, d, nullptr, nullptr); }, 0},
    };
    const std::string base = m_root.path().string() + "/";
    const auto pathOfLength = [&](std::size_t length) { return base + std::string(length - base.size(), 'a'); };
    struct Case {
        std::string source;
        int expected;
    };
    const std::vector<Case> cases {
        {"", ZIP_INTERNALERROR}, {pathOfLength(1023), ZIP_INTERNALERROR},
        {pathOfLength(1022), 0}, // does not exist: an archive without entries
    };
    for (const auto& [label, pack, missingFolderEntries] : packers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(label) + " source length " + std::to_string(c.source.size()));
            const fs::path archive = path("out.zip");
            fs::remove(archive);
            EXPECT_EQ(pack(c.source.c_str(), archive.c_str()), c.expected);
            if (c.expected != 0) {
                EXPECT_FALSE(fs::exists(archive));
            } else {
                const ArchiveListing listing = listArchive(archive);
                EXPECT_TRUE(listing.readable);
                EXPECT_EQ(listing.entries.size(), missingFolderEntries);
                const fs::path out = path("out");
                EXPECT_EQ(Unzip(archive.c_str(), out.c_str(), nullptr, nullptr, nullptr), 0);
                fs::remove_all(out);
            }
        }
    }

    // With the folder's name in the entry names, the folder needs a parent.
    const fs::path archive = path("single.zip");
    EXPECT_EQ(Zip("/data", archive.c_str(), nullptr, nullptr, 1, 1), ZIP_INTERNALERROR);
    EXPECT_EQ(Zip("data", archive.c_str(), nullptr, nullptr, 1, 1), ZIP_INTERNALERROR);
    EXPECT_FALSE(fs::exists(archive));

    // An archive that cannot be created.
    const fs::path data = makeDataFolder();
    EXPECT_EQ(ZipForCFF(data.c_str(), path("missing/out.zip").c_str(), nullptr, nullptr), ZIP_INTERNALERROR);
}

TEST_F(ZipPackTest, ProgressCountsEveryEntryAndCanStopThePacking)
{
    struct Progress {
        std::vector<std::tuple<int, int, std::string>> calls;
        int stopAt = 0;
    };
    const ZipProgressCallback record = [](int current, int total, const char* name, void* user) {
        auto* progress = static_cast<Progress*>(user);
        progress->calls.emplace_back(current, total, name);
        return current == progress->stopAt ? 7 : 0;
    };
    const fs::path data = makeDataFolder();

    Progress all;
    ASSERT_EQ(Zip(data.c_str(), path("all.zip").c_str(), record, &all, 1, 1), 0);
    ASSERT_EQ(all.calls.size(), 4U);
    EXPECT_EQ(all.calls.front(), std::make_tuple(1, 4, std::string("data/")));
    for (std::size_t i = 0; i < all.calls.size(); ++i) {
        EXPECT_EQ(std::get<0>(all.calls[i]), static_cast<int>(i + 1));
        EXPECT_EQ(std::get<1>(all.calls[i]), 4);
    }

    Progress stopped;
    stopped.stopAt = 2;
    EXPECT_EQ(Zip(data.c_str(), path("stopped.zip").c_str(), record, &stopped, 1, 1), 7);
    EXPECT_EQ(stopped.calls.size(), 2U);
}

} // namespace

TEST_F(ZipPackTest, LargeAndEmptyFilesUnpackIdenticallyWithOtherTools)
{
    // Many megabytes of text like a heavy whiteboard's content, an empty file and a picture.
    std::string content;
    for (int row = 0; content.size() < (std::size_t {6} << 20); ++row) {
        content += "<zam:polyline points=\"" + std::to_string(row % 1280) + ".125000," + std::to_string(row % 800) +
            ".500000\" stroke-width=\"3.000000\"/>\n";
    }
    const fs::path data = path("data");
    writeFile(data / "content.xml", content);
    writeFile(data / "empty.txt", "");
    writeFile(data / "images" / "x.png", m_picture);
    // Megabytes that do not shrink, deflated in several pieces like the text.
    const std::string noise = noiseBytes(std::size_t {3} << 20, 9);
    writeFile(data / "images" / "noise.png", noise);
    const fs::path archive = path("large.zam");
    ASSERT_EQ(Zip(data.c_str(), archive.c_str(), nullptr, nullptr, 1, 1), 0);

    const ArchiveListing listing = listArchive(archive);
    ASSERT_TRUE(listing.readable);
    EXPECT_TRUE(listing.intact);
    const std::map<std::string, std::string> expected {{"data", "<folder>"}, {"data/content.xml", content},
        {"data/empty.txt", ""}, {"data/images", "<folder>"}, {"data/images/x.png", m_picture},
        {"data/images/noise.png", noise}};
    const fs::path theirs = path("theirs");
    ASSERT_EQ(runCommand("unzip -q " + shellQuote(archive.string()) + " -d " + shellQuote(theirs.string())), 0);
    EXPECT_EQ(treeOf(theirs), expected);
    // Deflated: the text shrinks to a small part of its size.
    EXPECT_LT(fs::file_size(archive), content.size() / 4 + noise.size() + 4096);
}

TEST_F(ZipPackTest, FilesDeflatedAheadArePackedFromThereWhileTheyStayAsTheyWere)
{
    // The data deflated ahead differs from the file's (same size), so the archive shows which was packed.
    const std::string onDisk = "<zam>file on disk</zam>";
    const std::string ahead = "<zam>deflated ahead</zam>";
    ASSERT_EQ(onDisk.size() + 2, ahead.size());
    const std::string written = onDisk + "\n\n";
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> afterDeflating;
        int level;
        std::string packed;
    };
    const std::vector<Case> cases {
        {"unchanged", [](const fs::path&) {}, kZipDefaultLevel, ahead},
        {"written again",
            [&](const fs::path& file) {
                writeFile(file, written);
                fs::last_write_time(file, fs::last_write_time(file) + 5);
            },
            kZipDefaultLevel, written},
        {"another level", [](const fs::path&) {}, 1, written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path data = path(std::string("ahead-") + c.label) / "data";
        writeFile(data / "content.xml", written);
        ZipDeflater deflater(c.level);
        ASSERT_TRUE(deflater.write(ahead.data(), ahead.size()));
        auto deflated = deflater.finish();
        const auto stamp = zipFileStamp((data / "content.xml").c_str());
        ASSERT_TRUE(deflated && stamp);
        ZipDeflatedFiles files;
        files.push_back(ZipDeflatedFile {*stamp, c.level, std::move(*deflated)});
        c.afterDeflating(data / "content.xml");

        const fs::path archive = data.parent_path() / "out.zam";
        ASSERT_EQ(Zip(data.c_str(), archive.c_str(), nullptr, nullptr, 1, 1, &files), 0);
        const fs::path theirs = data.parent_path() / "theirs";
        ASSERT_EQ(runCommand("unzip -q " + shellQuote(archive.string()) + " -d " + shellQuote(theirs.string())), 0);
        EXPECT_EQ(readFile(theirs / "data" / "content.xml"), c.packed);
    }
}
