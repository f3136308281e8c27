// Extraction with Unzip: archives of Debian's zip tool (also password-protected ones) and hand-made
// hostile archives that must not reach outside the destination, unpack more than they hold or leave
// anything behind when they are refused.

#include "conversion/engine/UnzipListening.h"
#include "conversion/engine/Zip.h"
#include "conversion/engine/ZipArchiveCheck.h"
#include "conversion/engine/ZipCrypto.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <optional>
#include <tuple>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace testkit;
using namespace testkit;

namespace {

constexpr int kBadArchive = -103;
constexpr int kCrcError = -105;
// Also the expected result for a wrong, empty or missing password, so callers cannot tell those
// from damaged data by the code alone.
constexpr int kDataError = Z_DATA_ERROR;
// Has to match the "-P secret" that the tests pass to the zip tool.
constexpr const char* kPassword = "secret";

// Gives each test a temporary folder that holds sources, archives and destinations side by side,
// and two kinds of content. Archives come either from the zip tool or, where their fields must
// contradict each other, from raw entries built by hand.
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
        // Describes the same files as makeSourceFolder, with paths relative to the source folder
        // as the archive names them. The two must be changed together.
        return {{"d/page.svg", m_text}, {"d/deeper/noise.bin", m_noise}};
    }

    // Packs the source folder with Debian's zip; `options` are passed on ("-P secret", "-0", "-D").
    fs::path zipWithDebianTool(const std::string& options, const std::string& name)
    {
        const fs::path source = makeSourceFolder();
        const fs::path archive = path(name);
        // Changes into the source folder first, so that the entry names start at "d" and do not
        // carry the path of the temporary folder.
        const std::string command = "cd " + shellQuote(source.string()) + " && zip -q -r " + options + " " +
            shellQuote(archive.string()) + " d";
        // The function returns a value, so it cannot use ASSERT, which returns without one. A
        // failed command is reported here and the test goes on.
        EXPECT_EQ(runCommand(command), 0) << command;
        return archive;
    }

    fs::path writeArchive(const std::string& name, const std::string& bytes)
    {
        const fs::path archive = path(name);
        writeFile(archive, bytes);
        return archive;
    }

    // Maps relative paths to contents, so one comparison finds missing, additional and changed
    // files. Folders do not appear and have to be checked separately.
    std::map<std::string, std::string> extractedFiles(const fs::path& destination) const
    {
        std::map<std::string, std::string> files;
        for (const std::string& file : filesBelow(destination)) {
            files[file] = readFile(destination / file);
        }
        return files;
    }

    TempFolder m_root;
    // 400 similar lines, repetitive enough to deflate well and different enough not to look like a
    // bomb.
    std::string m_text = [] {
        std::string text;
        for (int i = 0; i < 400; ++i) {
            text += "<path d=\"M " + std::to_string(i) + " 0 L 10 10\"/>\n";
        }
        return text;
    }();
    // Its size also serves as a measure: three copies make 27000 bytes, which the tests of the
    // total limit use.
    std::string m_noise = noiseBytes(9000, 11);
};

TEST_F(UnzipTest, ExtractsArchivesOfDebianZipWithAndWithoutFolderEntries)
{
    // With "-D" the zip tool writes no folder entries, so Unzip has to create "d" and "d/deeper"
    // from the file names. The option also goes into the names, which keeps the two rounds apart.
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
    // The password is a plain pointer so that null, meaning none given, can be told from an empty
    // string. Both are expected to fail on encrypted entries.
    struct Case {
        const char* label;
        std::string zipOptions;
        const char* password;
        int expected;
    };
    // Storing everything with "-0" matters for the wrong passwords: stored data has no deflate
    // stream that could break, so the error has to be found another way and still be reported as a
    // data error.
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
        // Every case needs an archive name of its own, because the zip tool adds to an archive
        // that exists instead of replacing it. Entries of the case before would stay in it.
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
    // Only the CRC is wanted here. It depends on the data and not on the entry's name, so it holds
    // for the entries built below as well.
    const std::uint32_t crc = storedZipEntry("x", data).crc;
    // A wrong password whose decrypted header still shows the right check byte (one in 256 do): only
    // the data or the CRC can tell, and that must still count as a wrong password.
    std::optional<std::string> lucky;
    // One candidate in 256 passes on average, so a few hundred tries are usually enough. The bound
    // only keeps the loop finite, and the assertion after it reports the unlikely failure.
    for (int i = 0; i < 100000 && !lucky; ++i) {
        const std::string candidate = "wrong" + std::to_string(i);
        std::string header = zipEncryptionHeader(crc);
        // Encrypting and decrypting each start with a fresh cipher object, because the keys change
        // with every byte processed. Continuing with a used object would give different bytes.
        CZipCrypto(kPassword).encrypt({reinterpret_cast<std::uint8_t*>(header.data()), header.size()});
        CZipCrypto(candidate).decrypt({reinterpret_cast<std::uint8_t*>(header.data()), header.size()});
        // The last byte of the header is compared with the top byte of the CRC: for a CRC of
        // 0xAB123456 the shift by 24 leaves 0xAB.
        if (static_cast<std::uint8_t>(header.back()) == static_cast<std::uint8_t>(crc >> 24)) {
            lucky = candidate;
        }
    }
    ASSERT_TRUE(lucky.has_value());

    for (const RawZipEntry& plain : {storedZipEntry("page.svg", data), deflatedZipEntry("page.svg", data)}) {
        SCOPED_TRACE(plain.method == 0 ? "stored" : "deflated");
        const fs::path archive = writeArchive("raw.zip", rawZipArchive({encryptedZipEntry(plain, kPassword)}));
        // The third password passes the header check and fails only on the data, the second may
        // fail at the header already. Both must give the same code.
        const std::vector<std::tuple<const char*, int, bool>> attempts {
            {kPassword, 0, true}, {"wrong", kDataError, false}, {lucky->c_str(), kDataError, false}};
        for (const auto& [password, expected, extracted] : attempts) {
            SCOPED_TRACE(password);
            const fs::path destination = path("out");
            // The attempts share one destination and the first one succeeds. Its file would make
            // the later checks for absence fail.
            fs::remove_all(destination);
            EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, password), expected);
            EXPECT_EQ(fs::exists(destination / "page.svg"), extracted);
            if (extracted) {
                EXPECT_EQ(readFile(destination / "page.svg"), data);
            }
        }
    }
}

TEST_F(UnzipTest, HostileArchivesStayInsideTheDestinationAndLeaveNothing)
{
    const std::string okText = "first entry";
    // Comes first in the archives below, so a refusal that came too late would show as a file left
    // behind.
    const RawZipEntry ok = storedZipEntry("ok.txt", okText);
    const std::string zeros(8 << 20, '\0');
    // Room for 16 entries and 1 MiB in total. The 8 MiB of zeros exceed the bytes while the number
    // of entries stays far below its limit.
    const UnzipLimits small {16, 1 << 20};

    struct Case {
        const char* label;
        std::vector<RawZipEntry> entries;
        std::optional<int> expected; // none: any negative code
        // The complete state of the sandbox afterwards, with folders marked "<folder>". An empty
        // map means that not even the destination folder remains.
        std::map<std::string, std::string> tree;
        UnzipLimits limits = UnzipLimits {};
    };
    const std::map<std::string, std::string> nothing;
    RawZipEntry lyingBomb = deflatedZipEntry("bomb.bin", zeros);
    // Declares 100 bytes for 8 MiB, so checks of declared sizes let it pass. It has to be stopped
    // while it unpacks, and that counts as a mismatch.
    lyingBomb.uncompressedSize = 100;
    RawZipEntry hugeDeclared = storedZipEntry("huge.bin", "tiny");
    // Declares 4294967280 bytes for 4 bytes of data. One case refuses it by the byte limit,
    // another under the default limits because the data cannot hold that much.
    hugeDeclared.uncompressedSize = 0xfffffff0U;
    RawZipEntry shortData = storedZipEntry("short.bin", m_noise);
    // Declares 10000 bytes while 9000 are stored. Stored data must have equal sizes, so the
    // headers alone show the contradiction.
    shortData.uncompressedSize += 1000;
    RawZipEntry truncated = deflatedZipEntry("cut.bin", m_noise);
    // Only the payload is halved and the size fields stay, so the entry's declared data runs on
    // into whatever follows it in the archive. Which error that gives is not fixed, hence no exact
    // code for this case.
    truncated.payload.resize(truncated.payload.size() / 2);

    // Names, counts and sizes are refused before anything is written; data found wrong while unpacking
    // takes back what was unpacked before it.
    std::vector<Case> cases {
        {"climbing name", {ok, storedZipEntry("../evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"climbing inside", {ok, storedZipEntry("sub/../../evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"climbing folder", {ok, storedZipEntry("../evil/", "")}, UNZ_INTERNALERROR, nothing},
        {"name of two dots", {ok, storedZipEntry("..", "x")}, UNZ_INTERNALERROR, nothing},
        {"ending in two dots", {ok, storedZipEntry("sub/..", "x")}, UNZ_INTERNALERROR, nothing},
        {"absolute name", {ok, storedZipEntry("/evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"backslash climbing", {ok, storedZipEntry("..\\evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"backslash inside", {ok, storedZipEntry("sub\\..\\..\\evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"dot component", {ok, storedZipEntry("./evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"dot inside", {ok, storedZipEntry("sub/./evil.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"empty name", {ok, storedZipEntry("", "x")}, UNZ_INTERNALERROR, nothing},
        {"zero byte in name", {ok, storedZipEntry(std::string("ok2\0/../../evil.txt", 19), "x")}, UNZ_INTERNALERROR,
            nothing},
        {"too many entries", {ok, storedZipEntry("a", "x"), storedZipEntry("b", "x")}, UNZ_INTERNALERROR, nothing,
            UnzipLimits {2, 1 << 20}},
        {"honest bomb beyond the byte limit", {ok, deflatedZipEntry("bomb.bin", zeros)}, UNZ_INTERNALERROR, nothing,
            small},
        {"declared size beyond the byte limit", {ok, hugeDeclared}, UNZ_INTERNALERROR, nothing, small},
        {"stored size beyond the data", {ok, hugeDeclared}, UNZ_INTERNALERROR, nothing},
        {"bomb lying about its size", {ok, lyingBomb}, kCrcError, nothing},
        {"stored data shorter than declared", {ok, shortData}, UNZ_INTERNALERROR, nothing},
        {"truncated deflate data", {ok, truncated}, std::nullopt, nothing},
        {"file where a folder is needed", {ok, storedZipEntry("ok.txt/inner.txt", "x")}, UNZ_INTERNALERROR, nothing},
        {"odd but contained names",
            {ok, storedZipEntry("..a/b..txt", "y"), storedZipEntry(".hidden", "z"), storedZipEntry("x//y.txt", "w")}, 0,
            {{"dest", "<folder>"}, {"dest/ok.txt", okText}, {"dest/..a", "<folder>"}, {"dest/..a/b..txt", "y"},
                {"dest/.hidden", "z"}, {"dest/x", "<folder>"}, {"dest/x/y.txt", "w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = writeArchive("hostile.zip", rawZipArchive(c.entries));
        // The destination lies one level inside the sandbox, so a name such as "../evil.txt" would
        // land in the sandbox and show up in its tree.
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
    // Looks in the two places the sandbox does not cover: the folder above it, and the root of the
    // file system, where the absolute name would lead.
    EXPECT_FALSE(fs::exists(path("evil.txt")));
    EXPECT_FALSE(fs::exists("/evil.txt"));
}

TEST_F(UnzipTest, BombsAreRefusedBeforeAnythingIsUnpacked)
{
    // Each case holds honest entries that only the one check under test refuses (or none refuses).
    UnzipLimits noRatio;
    // Zero switches the ratio check off; the case with a total just below the bound passes with
    // this setting.
    noRatio.maxRatio = 0;
    // Copied after the ratio was switched off, so it has neither check. What is still refused
    // under it must fail for another reason, such as shared data or a full disk.
    UnzipLimits noBounds = noRatio;
    noBounds.maxTotalBytes = std::numeric_limits<std::uint64_t>::max();

    std::vector<std::string> parts;
    // Starts at 1000 so that all names have the same length, "part1000.svg" to "part1099.svg".
    for (int i = 0; i < 100; ++i) {
        parts.push_back("part" + std::to_string(1000 + i) + ".svg");
    }
    // Single-colour pictures deflate about a thousand to one: below the size where the ratio counts they are
    // unpacked, beyond it (or with the floor lowered to their size) the same ratio is refused.
    const std::string plainPicture(512 << 10, '\0');
    std::vector<RawZipEntry> plainPictures;
    // Eight pictures of 512 KiB make exactly 4 MiB, the floor set below. The same archive passes
    // with the default floor and is refused with that one, so the ratio counts as soon as the
    // floor is reached.
    for (int i = 0; i < 8; ++i) {
        plainPictures.push_back(deflatedZipEntry("z" + std::to_string(i) + ".bmp", plainPicture));
    }
    UnzipLimits lowFloor;
    lowFloor.ratioFloorBytes = 4 << 20;
    const RawZipEntry mebibyteOfZeros = zeroBombZipEntry("z", 1);
    // The entry is deflated once and copied 1024 times, which adds up to 1 GiB of zeros. The ratio
    // has to be judged over the archive, since a single entry of this kind is too small to count.
    std::vector<RawZipEntry> smallBombs(1024, mebibyteOfZeros);
    for (std::size_t i = 0; i < smallBombs.size(); ++i) {
        // Gives every copy a name of its own, so that repeated names cannot be the reason for the
        // refusal.
        smallBombs[i].name += std::to_string(i);
    }
    const std::vector<RawZipEntry> threeNoises {
        storedZipEntry("a.bin", m_noise), storedZipEntry("b.bin", m_noise), storedZipEntry("c.bin", m_noise)};
    UnzipLimits exactBound = noRatio;
    // The bound is exclusive: 27000 bytes against a bound of 27000 are refused, against 27001 they
    // are unpacked.
    exactBound.maxTotalBytes = 3 * m_noise.size();
    UnzipLimits aboveBound = exactBound;
    aboveBound.maxTotalBytes += 1;
    // Declares half as much again as the destination's file system has free (others may free space while
    // the test runs), in entries of at most 4 GiB with data of their own.
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(m_root.path().c_str(), &disk), 0);
    // f_bavail counts the blocks open to ordinary users in units of f_frsize. Both are widened to
    // 64 bits before the product is taken.
    const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    std::uint64_t beyond = available + available / 2;
    std::vector<RawZipEntry> overFull;
    // Splits the total because the size field holds 32 bits. With 10 GiB free, 15 GiB are declared
    // in four entries: three of 4 GiB less one byte and one with the rest.
    for (int i = 0; beyond > 0; ++i) {
        // Each entry brings data of its own, so the check for shared data does not refuse the
        // archive before the check for free space is reached.
        RawZipEntry entry = deflatedZipEntry("big" + std::to_string(i), m_text);
        entry.uncompressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(beyond, 0xffffffffU));
        beyond -= entry.uncompressedSize;
        overFull.push_back(entry);
    }

    struct Case {
        const char* label;
        std::string archive;
        UnzipLimits limits;
        int expected;
    };
    const std::vector<Case> cases {
        {"one deflated stream named by many entries",
            rawZipArchiveSharingData(deflatedZipEntry(parts[0], m_text), parts), noBounds, UNZ_INTERNALERROR},
        {"one stored file under two names",
            rawZipArchiveSharingData(storedZipEntry("a.bin", m_noise), {"a.bin", "b.bin"}), noBounds,
            UNZ_INTERNALERROR},
        {"a single-colour picture", rawZipArchive({deflatedZipEntry("white.bmp", plainPicture)}), UnzipLimits {}, 0},
        {"many single-colour pictures", rawZipArchive(plainPictures), UnzipLimits {}, 0},
        {"the same pictures with the ratio counting from their size", rawZipArchive(plainPictures), lowFloor,
            UNZ_INTERNALERROR},
        {"zeros made as the bombs are, honest below the floor", rawZipArchive({zeroBombZipEntry("zeros.bin", 2)}),
            UnzipLimits {}, 0},
        {"an entry that unpacks to a gigabyte from a megabyte", rawZipArchive({zeroBombZipEntry("white.bmp", 1024)}),
            UnzipLimits {}, UNZ_INTERNALERROR},
        {"small entries that together unpack to a gigabyte", rawZipArchive(smallBombs), UnzipLimits {},
            UNZ_INTERNALERROR},
        {"a total at exactly the bound", rawZipArchive(threeNoises), exactBound, UNZ_INTERNALERROR},
        {"a total one byte below the bound", rawZipArchive(threeNoises), aboveBound, 0},
        {"more than the destination's file system has free", rawZipArchive(overFull), noBounds, UNZ_INTERNALERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = writeArchive("bomb.zip", c.archive);
        const fs::path sandbox = path("sandbox");
        fs::remove_all(sandbox);
        fs::create_directories(sandbox);
        int progressCalls = 0;
        // Captures nothing so that it converts to a plain function pointer; the counter travels
        // through the user pointer.
        const ZipProgressCallback count = [](int, int, const char*, void* user) {
            ++*static_cast<int*>(user);
            return 0;
        };
        EXPECT_EQ(
            Unzip(archive.c_str(), (sandbox / "dest").c_str(), count, &progressCalls, nullptr, c.limits), c.expected);
        if (c.expected != 0) {
            // Tells a refusal in advance from one that cleaned up afterwards. Both leave an empty
            // tree, but only the first makes no progress call.
            EXPECT_EQ(progressCalls, 0) << "no entry was unpacked";
            EXPECT_TRUE(treeOf(sandbox).empty());
        }
    }
}

TEST_F(UnzipTest, EntriesMustHoldExactlyWhatTheyDeclare)
{
    const std::string zeros(1 << 20, '\0');
    RawZipEntry longer = deflatedZipEntry("longer.bin", zeros);
    // Declares 100 bytes for a stream that inflates to 1 MiB, so unpacking has to stop at the
    // declared size.
    longer.uncompressedSize = 100;
    RawZipEntry shorter = deflatedZipEntry("shorter.bin", m_text);
    shorter.uncompressedSize += 1;
    RawZipEntry trailing = deflatedZipEntry("trailing.bin", m_text);
    trailing.payload += "junk after the stream";
    // The compressed size has to cover the added bytes. Otherwise they would lie outside the entry
    // and nothing would be wrong with it.
    trailing.compressedSize = static_cast<std::uint32_t>(trailing.payload.size());
    RawZipEntry wrongCrc = deflatedZipEntry("crc.bin", m_text);
    // Flips one bit and leaves both sizes right, so only the CRC comparison can find it.
    wrongCrc.crc ^= 1;
    RawZipEntry storedLonger = storedZipEntry("stored.bin", m_text);
    // The data really is 5 bytes longer, so it matches the compressed size but not the
    // uncompressed one. For a stored entry the two must be equal.
    storedLonger.compressedSize += 5;
    storedLonger.payload += "12345";

    struct Case {
        const char* label;
        RawZipEntry entry;
        int expected;
    };
    const std::vector<Case> cases {
        {"inflates to more than declared", longer, kCrcError},
        {"inflates to less than declared", shorter, kCrcError},
        {"compressed data beyond the stream's end", trailing, kCrcError},
        {"data of another CRC", wrongCrc, kCrcError},
        {"stored with two different sizes", storedLonger, UNZ_INTERNALERROR},
    };
    // Every file may grow to its declared size and no further: a byte beyond would fail the write (EFBIG)
    // and give UNZ_INTERNALERROR instead of the size mismatch.
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with EFBIG, which the test can observe.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to be written before the limit is lowered, because the limit applies to every file
        // the process writes, the archive included.
        const fs::path archive = writeArchive("lying.zip", rawZipArchive({storedZipEntry("first.txt", "x"), c.entry}));
        const fs::path sandbox = path("sandbox");
        fs::remove_all(sandbox);
        fs::create_directories(sandbox);
        // Lowers only the soft limit, so it can be raised again afterwards. The minimum of 1
        // leaves room for the first entry, which holds a single byte.
        limit.rlim_cur = std::max<rlim_t>(c.entry.uncompressedSize, 1);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const int result = Unzip(archive.c_str(), (sandbox / "dest").c_str(), nullptr, nullptr, nullptr);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The old limit is back in place by now, so output from a failing check is not cut short.
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(treeOf(sandbox).empty()) << "the first entry is taken back too";
    }
    std::signal(SIGXFSZ, previous);
}

TEST_F(UnzipTest, AFailedExtractionRemovesOnlyWhatItMade)
{
    // Fails as the last of five entries: 65536 bytes are packed but 10 declared. By then the
    // others have been written and have to be taken back.
    RawZipEntry lying = deflatedZipEntry("d/e/last.bin", std::string(1 << 16, 'x'));
    lying.uncompressedSize = 10;
    const fs::path archive = writeArchive("a.zip",
        rawZipArchive({storedZipEntry("d/", ""), storedZipEntry("d/a.txt", "a"), storedZipEntry("d/e/b.txt", "b"),
            storedZipEntry("d/keep.txt", "new"), lying}));
    const fs::path destination = path("dest");
    // The folder "d" and this file exist before the extraction. The archive overwrites the file,
    // and its old content cannot be brought back, so it goes, while the folder stays.
    writeFile(destination / "d" / "keep.txt", "old");
    writeFile(destination / "mine.txt", "mine");
    EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, nullptr), kCrcError);
    // Folders and files that were there before stay; an overwritten file goes with the rest.
    EXPECT_EQ(treeOf(destination), (std::map<std::string, std::string> {{"d", "<folder>"}, {"mine.txt", "mine"}}));
}

TEST_F(UnzipTest, ArchivesThatCannotBeOpenedAndEmptyArchives)
{
    const fs::path destination = path("out");
    EXPECT_EQ(Unzip(path("missing.zip").c_str(), destination.c_str(), nullptr, nullptr, nullptr), kBadArchive);
    EXPECT_EQ(
        Unzip(writeArchive("text.zip", m_text).c_str(), destination.c_str(), nullptr, nullptr, nullptr), kBadArchive);
    const std::string whole = rawZipArchive({storedZipEntry("a.txt", m_text)});
    // The record that ends an archive takes 22 bytes when there is no comment, so cutting 30
    // removes it completely along with the end of the directory.
    EXPECT_EQ(Unzip(writeArchive("cut.zip", whole.substr(0, whole.size() - 30)).c_str(), destination.c_str(), nullptr,
                  nullptr, nullptr),
        kBadArchive);
    EXPECT_EQ(
        Unzip(writeArchive("empty.zip", rawZipArchive({})).c_str(), destination.c_str(), nullptr, nullptr, nullptr), 0);
    // Holds for all the attempts above, also for the empty archive that succeeded: the destination
    // is not created when there is nothing to put into it.
    EXPECT_FALSE(fs::exists(destination));
}

// Another process may replace the file while it is read (a save renames a new file over it): the check of the
// archive and the reading of its entries go on with the file that was opened.
TEST_F(UnzipTest, TheCheckAndTheReadSeeTheFileThatWasOpened)
{
    const struct {
        const char* name;
        std::optional<std::string> replacement; // none: the path is removed
    } cases[] = {
        {"a short file renamed over it", std::string("tiny")},
        {"another archive renamed over it", rawZipArchive({storedZipEntry("other.txt", "other")})},
        {"the path removed", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path archivePath = writeArchive("opened.zip", rawZipArchive({storedZipEntry("noise.bin", m_noise)}));
        // Opened before the path changes. From here on everything goes through this handle, and
        // opening the path again would find the wrong file or none.
        const UnzipArchive archive(archivePath.c_str());
        ASSERT_NE(archive.get(), nullptr);
        if (test.replacement) {
            // Renaming replaces only the name. The file that was opened stays readable until its
            // last handle is closed, and the same is true after the removal below.
            fs::rename(writeArchive("next.zip", *test.replacement), archivePath);
        } else {
            fs::remove(archivePath);
        }
        EXPECT_EQ(UnzipCheckArchive(archive, path("out").c_str(), UnzipLimits {}), UNZ_OK);
        ASSERT_EQ(unzGoToFirstFile(archive.get()), UNZ_OK);
        ASSERT_EQ(unzOpenCurrentFile(archive.get()), UNZ_OK);
        // One byte larger than the entry, so that reading too much would show in the count instead
        // of being cut off by the buffer.
        std::string read(m_noise.size() + 1, '\0');
        const int count = unzReadCurrentFile(archive.get(), read.data(), static_cast<unsigned>(read.size()));
        // Closing compares the CRC once the entry has been read to its end, so this result also
        // confirms the content.
        EXPECT_EQ(unzCloseCurrentFile(archive.get()), UNZ_OK);
        ASSERT_EQ(count, static_cast<int>(m_noise.size()));
        read.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(read, m_noise);
    }
}

TEST_F(UnzipTest, AShortWriteFailsAndRemovesThePartialFile)
{
    // This Linux device accepts being opened but fails every write as if the disk were full, which
    // gives a write error without filling one.
    ASSERT_TRUE(fs::exists("/dev/full"));
    const fs::path destination = path("out");
    fs::create_directories(destination);
    // Put where the entry will be unpacked, so that opening the output follows the link and the
    // writes reach the device.
    fs::create_symlink("/dev/full", destination / "noise.bin");
    const fs::path archive = writeArchive("a.zip", rawZipArchive({storedZipEntry("noise.bin", m_noise)}));
    EXPECT_EQ(Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, nullptr), UNZ_INTERNALERROR);
    // Asks about the link itself and does not follow it, so a link whose target is missing would
    // still count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination / "noise.bin")));
}

TEST_F(UnzipTest, ProgressReportsEveryEntryInArchiveOrder)
{
    std::vector<std::tuple<int, int, std::string>> calls;
    // Copies the name into a string, so the record does not depend on how long the pointer stays
    // valid. The list arrives through the user pointer.
    const ZipProgressCallback record = [](int current, int total, const char* name, void* user) {
        static_cast<std::vector<std::tuple<int, int, std::string>>*>(user)->emplace_back(current, total, name);
        return 1; // ignored by extraction
    };
    const fs::path archive = writeArchive("a.zip",
        rawZipArchive({storedZipEntry("f/", ""), storedZipEntry("f/a.txt", "a"), storedZipEntry("b.txt", "b")}));
    ASSERT_EQ(Unzip(archive.c_str(), path("out").c_str(), record, &calls, nullptr), 0);
    // The count starts at 1, and folder entries are counted and reported like files, with the
    // slash at the end of their name.
    EXPECT_EQ(
        calls, (std::vector<std::tuple<int, int, std::string>> {{1, 3, "f/"}, {2, 3, "f/a.txt"}, {3, 3, "b.txt"}}));
}

// A listener hears the chosen entries' bytes as they are written, and their end only when the entry matched
// its sizes and CRC.
TEST_F(UnzipTest, AListenerHearsTheChosenEntriesBytesAndTheirVerifiedEnd)
{
    struct Recorder : UnzipEntryListener {
        bool hearsEntry(std::string_view name) override
        {
            // Notes the question before answering it, so the list also holds the entry that is
            // turned down. Folder entries are not asked about, as the expected list shows.
            asked.emplace_back(name);
            return name != "skipped.txt";
        }
        void entryBytes(const std::uint8_t* data, std::size_t size) override
        {
            heard.append(reinterpret_cast<const char*>(data), size);
        }
        // Stores how many bytes were heard up to this point, which also proves that an entry's end
        // comes after its last bytes.
        void entryEnd() override { ends.push_back(heard.size()); }
        std::vector<std::string> asked;
        std::string heard;
        std::vector<std::size_t> ends;
    };
    // More than one block of inflated bytes.
    std::string large;
    // Thirty copies of the text, so that the bytes arrive in several calls and the recorder has to
    // join them in order.
    for (int i = 0; i < 30; ++i) {
        large += m_text;
    }
    const fs::path whole = writeArchive("whole.zip",
        rawZipArchive({storedZipEntry("f/", ""), deflatedZipEntry("f/large.xml", large),
            storedZipEntry("skipped.txt", "not heard"), storedZipEntry("small.txt", "small")}));
    Recorder recorder;
    ASSERT_EQ(Unzip(whole.c_str(), path("out").c_str(), nullptr, nullptr, nullptr, UnzipLimits {}, &recorder), 0);
    EXPECT_EQ(recorder.asked, (std::vector<std::string> {"f/large.xml", "skipped.txt", "small.txt"}));
    EXPECT_EQ(recorder.heard, large + "small");
    // The second end is 5 bytes after the first, the length of "small". The skipped entry adds
    // neither bytes nor an end.
    EXPECT_EQ(recorder.ends, (std::vector<std::size_t> {large.size(), large.size() + 5}));
    EXPECT_EQ(readFile(path("out") / "f" / "large.xml"), large);

    RawZipEntry wrongCrc = deflatedZipEntry("crc.xml", large);
    // The sizes are right, so the mismatch shows only after the last byte. The listener has heard
    // everything by then but gets no end, so it must not rely on the bytes before entryEnd is
    // called.
    wrongCrc.crc ^= 1;
    const fs::path broken = writeArchive("broken.zip", rawZipArchive({wrongCrc}));
    Recorder unfinished;
    EXPECT_EQ(Unzip(broken.c_str(), path("broken").c_str(), nullptr, nullptr, nullptr, UnzipLimits {}, &unfinished),
        kCrcError);
    EXPECT_EQ(unfinished.heard, large);
    EXPECT_TRUE(unfinished.ends.empty());
}

} // namespace
