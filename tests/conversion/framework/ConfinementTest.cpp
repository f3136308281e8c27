/*
 * Checks that references are joined, copied and moved only within the folders they belong to,
 * using real files and symbolic links in a temporary folder. A table first drives confinedJoin on
 * its own. The fixture then sets up a working folder with a file outside it, and its tests hand
 * bad references to the converter's direct copies, to its copy queue run by convertCallback, and
 * to copyFile. Return values are backed by checks on the files themselves, because a result of
 * false alone would not show that nothing was written. OXMRecursiveMove, tested last, reports a
 * refusal by throwing instead.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMFileUtility.h"

// References taken from documents must never reach outside the folder they are relative to.
namespace {

namespace fs = boost::filesystem;
using frameworktest::readFile;
using frameworktest::TemporaryFolder;
using frameworktest::TestTools;
using frameworktest::writeFile;

TEST(ConfinedJoin, AcceptsOnlyPathsBelowTheBase)
{
    TemporaryFolder folder;
    const fs::path base = folder.path() / "base";
    fs::create_directories(base / "images");
    // The link points at the parent of the base, so images/link is below the base by its text but
    // leads outside it. Only a look at the file system can refuse the last two rows.
    fs::create_symlink(folder.path(), base / "images" / "link");

    struct Case {
        // A std::string and not a char pointer, because one row holds a NUL byte: built with
        // length 3 it keeps a, NUL and b, where a plain literal would end after the a.
        std::string reference;
        const char* expected; // relative to the base; nullptr for refused
    };
    // None of the pictures exist, so a join does not ask for its target to be there. The row
    // images/../a.png would end at a.png inside the base and is refused all the same: a result
    // below the base is not enough.
    const Case cases[] = {
        {"images/a.png", "images/a.png"},
        {"./images/a.png", "images/a.png"},
        {"a.png", "a.png"},
        {"", ""},
        {"../x", nullptr},
        {"../../x", nullptr},
        {"images/../../x", nullptr},
        {"images/../a.png", nullptr},
        {"/etc/passwd", nullptr},
        {"//etc/passwd", nullptr},
        {std::string("a\0b", 3), nullptr},
        {"images/link", nullptr},
        {"images/link/secret.txt", nullptr},
    };
    for (const auto& c : cases) {
        const auto joined = confinedJoin(base, c.reference);
        if (c.expected == nullptr) {
            EXPECT_FALSE(joined) << c.reference;
        } else {
            ASSERT_TRUE(joined) << c.reference;
            // The empty reference joins to the base itself, and the relative path from a folder to
            // itself is written as a dot.
            EXPECT_EQ((*joined).lexically_relative(base).string(), std::string(c.expected).empty() ? "." : c.expected)
                << c.reference;
        }
    }
}

class CraftedReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        writeFile(secret, "secret");
        writeFile(data / "images" / "a.png", "picture");
        converter.setWriteSrcPath(data);
    }

    // Everything that exists below the temporary folder, outside the working folder.
    std::vector<std::string> outsideEntries() const
    {
        std::vector<std::string> names;
        for (fs::recursive_directory_iterator it(folder.path()), end; it != end; ++it) {
            // With position 0, rfind can match only at the start, so this leaves out the entries
            // whose path begins with the working folder. Its parent, private, is still listed.
            if (it->path().string().rfind(working.string(), 0) != 0) {
                names.push_back(it->path().lexically_relative(folder.path()).string());
            }
        }
        // Directory iteration has no fixed order, and two of these lists are compared element by
        // element.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order of these members matters: each path is built from one above it, and destruction
    // runs backwards, so the converter goes first and the folder with its files last.
    TemporaryFolder folder;
    fs::path secret = folder.path() / "outside" / "secret.txt";
    fs::path working = folder.path() / "private" / "OXMFolder";
    fs::path data = working / "data";
    TestTools tools {working};
    CBaseConverter converter;
};

// The climbs differ in depth so that one of them hits the real file whatever the base is. From
// data or process1 the second entry reaches it; from the working folder itself the first and the
// third do.
const char* const kCraftedReferences[] = {"../../outside/secret.txt", "../../../outside/secret.txt",
    "images/../../../outside/secret.txt", "/etc/passwd", "/dev/null"};

TEST_F(CraftedReferences, PictureCopiesRefuseThem)
{
    const auto before = outsideEntries();
    for (const char* reference : kCraftedReferences) {
        EXPECT_FALSE(converter.copyImageFromZAM(reference)) << reference;
        EXPECT_FALSE(converter.copyImageToZAM(reference)) << reference;
    }
    EXPECT_EQ(outsideEntries(), before);
    EXPECT_EQ(readFile(secret), "secret");
    // outsideEntries leaves the working folder out, so wrong landings inside it are looked for
    // here: dropping the .. parts would give process1/outside, and keeping just the file name
    // would give images/secret.txt.
    EXPECT_FALSE(fs::exists(working / "process1" / "outside"));
    EXPECT_FALSE(fs::exists(working / "process2" / "images" / "secret.txt"));
}

TEST_F(CraftedReferences, QueuedCopiesSkipThem)
{
    const fs::path source = working / "process1";
    const fs::path destination = working / "process2";
    writeFile(source / "a.png", "picture");
    // Each reference is queued once as source and once as destination, so both ends of a pair have
    // to be checked.
    for (const char* reference : kCraftedReferences) {
        converter.addCopyFile(reference, "images/stolen.png");
        converter.addCopyFile("a.png", reference);
    }
    // Queued last, so its arrival shows that refused pairs are passed over without ending the run;
    // convertCallback still returns true.
    converter.addCopyFile("a.png", "images/a.png");

    const auto before = outsideEntries();
    EXPECT_TRUE(converter.convertCallback(source, destination));
    EXPECT_EQ(outsideEntries(), before);
    EXPECT_EQ(readFile(secret), "secret");
    EXPECT_FALSE(fs::exists(destination / "images" / "stolen.png"));
    EXPECT_EQ(readFile(destination / "images" / "a.png"), "picture");
}

TEST_F(CraftedReferences, LinksAreNotFollowed)
{
    // A link planted in the source folder, and one planted where a copy would land.
    fs::create_symlink(secret, data / "images" / "planted.png");
    EXPECT_FALSE(converter.copyImageFromZAM("./images/planted.png"));
    EXPECT_FALSE(fs::exists(working / "process1" / "data" / "images" / "planted.png"));

    fs::create_directories(working / "process1" / "data" / "images");
    // Now the source is a plain file and the link sits at the destination. Writing through it
    // would replace the secret, so its content is read afterwards.
    fs::create_symlink(secret, working / "process1" / "data" / "images" / "a.png");
    EXPECT_FALSE(converter.copyImageFromZAM("./images/a.png"));
    EXPECT_EQ(readFile(secret), "secret");

    // Here the link is a folder on the way and not the last part of linked/a.png, so checking just
    // the final name would let the copy through.
    fs::create_directory_symlink(folder.path() / "outside", working / "process1" / "data" / "linked");
    converter.addCopyFile("images/a.png", "linked/a.png");
    EXPECT_TRUE(converter.convertCallback(data, working / "process1" / "data"));
    EXPECT_FALSE(fs::exists(folder.path() / "outside" / "a.png"));

    // copyFile given a link as its destination refuses it.
    EXPECT_FALSE(converter.copyFile(data / "images" / "a.png", working / "process1" / "data" / "images" / "a.png"));
    EXPECT_EQ(readFile(secret), "secret");
}

TEST_F(CraftedReferences, ACopyOntoItselfIsRefused)
{
    // Both spellings name one file. Opening it for writing could empty it before it is read, hence
    // the check of its content.
    converter.addCopyFile("images/a.png", "./images/a.png");
    EXPECT_TRUE(converter.convertCallback(data, data));
    EXPECT_EQ(readFile(data / "images" / "a.png"), "picture");
    // The detour through .. makes the two paths differ as text although they name the same file.
    EXPECT_FALSE(converter.copyFile(data / "images" / "a.png", data / "images" / ".." / "images" / "a.png"));
    EXPECT_EQ(readFile(data / "images" / "a.png"), "picture");
}

} // namespace

namespace {

// A tree handed on by moving: the destination holds it whole and the source is gone; a destination that
// exists (even an empty folder, which a rename would replace) and a missing source are refused as a copy
// refuses them, and neither side changes.
TEST(RecursiveMove, HandsOnTheWholeTreeAndRefusesWhatACopyRefuses)
{
    TemporaryFolder folder;
    const fs::path source = folder.path() / "process2";
    writeFile(source / "content.xml", "<zam/>");
    writeFile(source / "images" / "bgimage_1.png", "png");

    const fs::path destination = folder.path() / "data" / "content";
    // Only the parent is made; the destination itself must not exist yet.
    fs::create_directories(destination.parent_path());
    ASSERT_TRUE(OXMRecursiveMove(source, destination));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(destination / "content.xml"), "<zam/>");
    EXPECT_EQ(readFile(destination / "images" / "bgimage_1.png"), "png");

    const fs::path other = folder.path() / "other";
    writeFile(other / "content.xml", "<other/>");
    const fs::path emptyFolder = folder.path() / "empty";
    fs::create_directories(emptyFolder);
    EXPECT_THROW(OXMRecursiveMove(other, emptyFolder), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(emptyFolder));
    EXPECT_THROW(OXMRecursiveMove(other, destination), std::runtime_error);
    EXPECT_EQ(readFile(other / "content.xml"), "<other/>");
    EXPECT_EQ(readFile(destination / "content.xml"), "<zam/>");
    EXPECT_THROW(OXMRecursiveMove(folder.path() / "missing", folder.path() / "anywhere"), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder.path() / "anywhere"));
}

} // namespace
