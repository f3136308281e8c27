// Extraction with Unzip: archives of Debian's zip tool (also password-protected ones) and hand-made
// hostile archives that must not reach outside the destination.

#include "conversion/engine/Zip.h"
#include "conversion/engine/ZipCrypto.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>
#include <tuple>

#include <sys/stat.h>

using namespace testkit;
using namespace testkit;

namespace {

constexpr int kBadArchive = -103;
constexpr int kFailure = -104;
constexpr int kCrcError = -105;
constexpr int kDataError = Z_DATA_ERROR;
constexpr const char* kPassword = "secret";

class UnzipTest : public ::testing::Test {
protected:
    fs::path path(const std::string& relative) const { return m_root.path() / relative; }

    // A folder as Debian's zip tool packs it: text that deflates, noise that it stores.
    fs::path makeSourceFolder()
    {
        const fs::path source = path("source");
        writeFile(source / "d" / "page.svg", m_text);
        writeFile(source / "d" / "deeper" / "noise.bin", m_noise);
        return source;
    }

    std::map<std::string, std::string> sourceFiles() const
    {
        return {{"d/page.svg", m_text}, {"d/deeper/noise.bin", m_noise}};
    }

    // Packs the source folder with Debian's zip; `options` are passed on ("-P secret", "-0", "-D").
    fs::path zipWithDebianTool(const std::string& options, const std::string& name)
    {
        const fs::path source = makeSourceFolder();
        const fs::path archive = path(name);
        const std::string command = "cd " + shellQuote(source.string()) + " && zip -q -r " + options + " " +
            shellQuote(archive.string()) + " d";
        EXPECT_EQ(runCommand(command), 0) << command;
        return archive;
    }

    fs::path writeArchive(const std::string& name, const std::string& bytes)
    {
        const fs::path archive = path(name);
        writeFile(archive, bytes);
        return archive;
    }

    std::map<std::string, std::string> extractedFiles(const fs::path& destination) const
    {
        std::map<std::string, std::string> files;
        for (const std::string& file : filesBelow(destination)) {
            files[file] = readFile(destination / file);
        }
        return files;
    }

    TempFolder m_root;
    std::string m_text = [] {
        std::string text;
        for (int i = 0; i < 400; ++i) {
            text += "<path d=\"M " + std::to_string(i) + " 0 L 10 10\"/>\n";
        }
        return text;
    }();
    std::string m_noise = noiseBytes(9000, 11);
};

TEST_F(UnzipTest, ExtractsArchivesOfDebianZipWithAndWithoutFolderEntries)
{
    for (const std::string options : {"", "-D"}) {
        SCOPED_TRACE("zip options: " + options);
        const fs::path archive = zipWithDebianTool(options, "plain" + options + ".zip");
        const fs::path destination = path("out" + options);
        ASSERT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(extractedFiles(destination), sourceFiles());
        EXPECT_TRUE(fs::is_directory(destination / "d" / "deeper"));
    }
}

TEST_F(UnzipTest, PasswordProtectedArchivesOfDebianZip)
{
    struct Case {
        const char* label;
        std::string zipOptions;
        const char* password;
        int expected;
    };
    const std::vector<Case> cases {
        {"deflated and stored, right password", "-P secret", kPassword, 0},
        {"all stored, right password", "-0 -P secret", kPassword, 0},
        {"deflated and stored, wrong password", "-P secret", "Secret", kDataError},
        {"all stored, wrong password", "-0 -P secret", "wrong", kDataError},
        {"no password", "-P secret", nullptr, kDataError},
        {"empty password", "-P secret", "", kDataError},
        // Entries without encryption are read as they are, also when a password is given.
        {"not encrypted, password given", "", kPassword, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "case" + std::to_string(index++);
        const fs::path archive = zipWithDebianTool(c.zipOptions, name + ".zip");
        const fs::path destination = path(name);
        EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, c.password), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(extractedFiles(destination), sourceFiles());
        } else {
            EXPECT_TRUE(filesBelow(destination).empty()) << "a failed entry leaves no file behind";
        }
    }
}

TEST_F(UnzipTest, EncryptedEntriesAreCheckedByTheirHeaderByteAndTheirCrc)
{
    // Entries without a data descriptor: the check byte is the high byte of the CRC.
    const std::string data = m_text;
    const std::uint32_t crc = storedZipEntry("x", data).crc;
    // A wrong password whose decrypted header still shows the right check byte (one in 256 do): only
    // the data or the CRC can tell, and that must still count as a wrong password.
    std::optional<std::string> lucky;
    for (int i = 0; i < 100000 && !lucky; ++i) {
        const std::string candidate = "wrong" + std::to_string(i);
        std::string header = zipEncryptionHeader(crc);
        CZipCrypto(kPassword).encrypt({reinterpret_cast<std::uint8_t*>(header.data()), header.size()});
        CZipCrypto(candidate).decrypt({reinterpret_cast<std::uint8_t*>(header.data()), header.size()});
        if (static_cast<std::uint8_t>(header.back()) == static_cast<std::uint8_t>(crc >> 24)) {
            lucky = candidate;
        }
    }
    ASSERT_TRUE(lucky.has_value());

    for (const RawZipEntry& plain : {storedZipEntry("page.svg", data), deflatedZipEntry("page.svg", data)}) {
        SCOPED_TRACE(plain.method == 0 ? "stored" : "deflated");
        const fs::path archive = writeArchive("raw.zip", rawZipArchive({encryptedZipEntry(plain, kPassword)}));
        const std::vector<std::tuple<const char*, int, bool>> attempts {
            {kPassword, 0, true}, {"wrong", kDataError, false}, {lucky->c_str(), kDataError, false}};
        for (const auto& [password, expected, extracted] : attempts) {
            SCOPED_TRACE(password);
            const fs::path destination = path("out");
            fs::remove_all(destination);
            EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, password), expected);
            EXPECT_EQ(fs::exists(destination / "page.svg"), extracted);
            if (extracted) {
                EXPECT_EQ(readFile(destination / "page.svg"), data);
            }
        }
    }
}

TEST_F(UnzipTest, HostileArchivesStayInsideTheDestination)
{
    const std::string okText = "first entry";
    const RawZipEntry ok = storedZipEntry("ok.txt", okText);
    const std::string zeros(8 << 20, '\0');
    const UnzipLimits small {16, 1 << 20};

    struct Case {
        const char* label;
        std::vector<RawZipEntry> entries;
        std::optional<int> expected; // none: any negative code
        std::map<std::string, std::string> tree;
        UnzipLimits limits = UnzipLimits {};
    };
    const std::map<std::string, std::string> onlyOk {{"dest", "<folder>"}, {"dest/ok.txt", okText}};
    RawZipEntry lyingBomb = deflatedZipEntry("bomb.bin", zeros);
    lyingBomb.uncompressedSize = 100;
    RawZipEntry hugeDeclared = storedZipEntry("huge.bin", "tiny");
    hugeDeclared.uncompressedSize = 0xfffffff0U;
    RawZipEntry shortData = storedZipEntry("short.bin", m_noise);
    shortData.uncompressedSize += 1000;
    RawZipEntry truncated = deflatedZipEntry("cut.bin", m_noise);
    truncated.payload.resize(truncated.payload.size() / 2);

    std::vector<Case> cases {
        {"climbing name", {ok, storedZipEntry("../evil.txt", "x")}, kFailure, onlyOk},
        {"climbing inside", {ok, storedZipEntry("sub/../../evil.txt", "x")}, kFailure, onlyOk},
        {"climbing folder", {ok, storedZipEntry("../evil/", "")}, kFailure, onlyOk},
        {"name of two dots", {ok, storedZipEntry("..", "x")}, kFailure, onlyOk},
        {"ending in two dots", {ok, storedZipEntry("sub/..", "x")}, kFailure, onlyOk},
        {"absolute name", {ok, storedZipEntry("/evil.txt", "x")}, kFailure, onlyOk},
        {"backslash climbing", {ok, storedZipEntry("..\\evil.txt", "x")}, kFailure, onlyOk},
        {"backslash inside", {ok, storedZipEntry("sub\\..\\..\\evil.txt", "x")}, kFailure, onlyOk},
        {"dot component", {ok, storedZipEntry("./evil.txt", "x")}, kFailure, onlyOk},
        {"dot inside", {ok, storedZipEntry("sub/./evil.txt", "x")}, kFailure, onlyOk},
        {"empty name", {ok, storedZipEntry("", "x")}, kFailure, onlyOk},
        {"zero byte in name", {ok, storedZipEntry(std::string("ok2\0/../../evil.txt", 19), "x")}, kFailure, onlyOk},
        {"too many entries", {ok, storedZipEntry("a", "x"), storedZipEntry("b", "x")}, kFailure, {},
            UnzipLimits {2, 1 << 20}},
        {"honest bomb beyond the byte limit", {ok, deflatedZipEntry("bomb.bin", zeros)}, kFailure, onlyOk, small},
        {"declared size beyond the byte limit", {ok, hugeDeclared}, kFailure, onlyOk, small},
        {"declared size beyond the data", {ok, hugeDeclared}, kCrcError, onlyOk},
        {"bomb lying about its size", {ok, lyingBomb}, kCrcError, onlyOk},
        {"data shorter than declared", {ok, shortData}, kCrcError, onlyOk},
        {"truncated deflate data", {ok, truncated}, std::nullopt, onlyOk},
        {"file where a folder is needed", {ok, storedZipEntry("ok.txt/inner.txt", "x")}, kFailure, onlyOk},
        {"odd but contained names",
            {ok, storedZipEntry("..a/b..txt", "y"), storedZipEntry(".hidden", "z"), storedZipEntry("x//y.txt", "w")}, 0,
            {{"dest", "<folder>"}, {"dest/ok.txt", okText}, {"dest/..a", "<folder>"}, {"dest/..a/b..txt", "y"},
                {"dest/.hidden", "z"}, {"dest/x", "<folder>"}, {"dest/x/y.txt", "w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = writeArchive("hostile.zip", rawZipArchive(c.entries));
        const fs::path sandbox = path("sandbox");
        fs::remove_all(sandbox);
        fs::create_directories(sandbox);
        const int result = Unzip(archive.c_str(), (sandbox / "dest").c_str(), nullptr, nullptr, nullptr, c.limits);
        if (c.expected) {
            EXPECT_EQ(result, *c.expected);
        } else {
            EXPECT_LT(result, 0);
        }
        EXPECT_EQ(treeOf(sandbox), c.tree);
    }
    EXPECT_FALSE(fs::exists(path("evil.txt")));
    EXPECT_FALSE(fs::exists("/evil.txt"));
}

TEST_F(UnzipTest, ArchivesThatCannotBeOpenedAndEmptyArchives)
{
    const fs::path destination = path("out");
    EXPECT_EQ(Unzip(path("missing.zip").c_str(), destination.c_str(), nullptr, nullptr, nullptr), kBadArchive);
    EXPECT_EQ(
        Unzip(writeArchive("text.zip", m_text).c_str(), destination.c_str(), nullptr, nullptr, nullptr), kBadArchive);
    const std::string whole = rawZipArchive({storedZipEntry("a.txt", m_text)});
    EXPECT_EQ(Unzip(writeArchive("cut.zip", whole.substr(0, whole.size() - 30)).c_str(), destination.c_str(), nullptr,
                  nullptr, nullptr),
        kBadArchive);
    EXPECT_EQ(
        Unzip(writeArchive("empty.zip", rawZipArchive({})).c_str(), destination.c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(UnzipTest, AShortWriteFailsAndRemovesThePartialFile)
{
    ASSERT_TRUE(fs::exists("/dev/full"));
    const fs::path destination = path("out");
    fs::create_directories(destination);
    fs::create_symlink("/dev/full", destination / "noise.bin");
    const fs::path archive = writeArchive("a.zip", rawZipArchive({storedZipEntry("noise.bin", m_noise)}));
    EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, nullptr), kFailure);
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination / "noise.bin")));
}

TEST_F(UnzipTest, ProgressReportsEveryEntryInArchiveOrder)
{
    std::vector<std::tuple<int, int, std::string>> calls;
    const ZipProgressCallback record = [](int current, int total, const char* name, void* user) {
        static_cast<std::vector<std::tuple<int, int, std::string>>*>(user)->emplace_back(current, total, name);
        return 1; // ignored by extraction
    };
    const fs::path archive = writeArchive("a.zip",
        rawZipArchive({storedZipEntry("f/", ""), storedZipEntry("f/a.txt", "a"), storedZipEntry("b.txt", "b")}));
    ASSERT_EQ(Unzip(archive.c_str(), path("out").c_str(), record, &calls, nullptr), 0);
    EXPECT_EQ(
        calls, (std::vector<std::tuple<int, int, std::string>> {{1, 3, "f/"}, {2, 3, "f/a.txt"}, {3, 3, "b.txt"}}));
}

} // namespace
