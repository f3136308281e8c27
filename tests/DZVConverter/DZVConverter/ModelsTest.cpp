// The converter's tables: status groups, collision-free names, the file list, the texts and the logger.

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"
#include "DZVConverter/DZVConverter/Output Path Validator/AlternateFileNameGenerator.h"
#include "DZVConverter/DZVConverter/Usage situation Reasarching/ConversionResultGroup.h"

#include "platform/foundation/LocalizedKeysInSources.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Group = ConversionResultGroup;

// Each row pairs a group with the statuses that must land in it. The last row holds values no
// other group claims, such as 2, 0, -1 and the round numbers -101 and -200, so neither a positive
// status nor a near neighbour of a known code may slip into a specific group. `1LL << 40` can
// stand in these braces only because the status type is wider than 32 bits.
TEST(ConversionResultGroupTest, EveryStatusFallsIntoItsGroup)
{
    const std::vector<std::pair<Group, std::vector<DZVConverterStatus>>> table {
        {Group::Success, {1}},
        {Group::FileError_Permission, {-102, -108, -302}},
        {Group::FileError_Access, {-103, -104, -301, -303, -207, -208, -306, -106, -304, -307}},
        {Group::FileError_Format, {-105, -201}},
        {Group::ConvertError_Process, {-107, -202, -209, -206, -305}},
        {Group::ConvertError_Password, {-203, -204, -205}},
        {Group::UnknownError, {2, 0, -1, -101, -200, std::numeric_limits<std::int32_t>::min(), 1LL << 40}},
    };
    for (const auto& [group, statuses] : table)
        for (DZVConverterStatus status : statuses)
            EXPECT_EQ(conversionResultGroup(status), group) << status;
}

TEST(ConversionResultGroupTest, GroupsAreCountedInTheirDeclaredOrder)
{
    EXPECT_EQ(kConversionResultGroups.front(), Group::Success);
    // Index 4 pins the middle of the order: with Success at 0, three groups must stand before
    // FileError_Access. Checking only the two ends would let the inner groups change places
    // unnoticed.
    EXPECT_EQ(kConversionResultGroups[4], Group::FileError_Access);
    EXPECT_EQ(kConversionResultGroups.back(), Group::UnknownError);
}

TEST(AlternateFileNameGeneratorTest, NamesCarryTheNumberBeforeTheirLastExtension)
{
    struct Case {
        std::string name;
        std::uint64_t number;
        std::string expected;
    };
    // Number 0 adds no bracket, and a higher number goes before the last dot only, so "a.b.dzv2"
    // with 1 becomes "a.b(1).dzv2". A name without an extension gains a trailing dot even at 0,
    // which makes "notes" and "notes." give the same "notes(1).".
    for (const Case& c : std::vector<Case> {{"plan.dzv2", 0, "plan.dzv2"}, {"plan.dzv2", 1, "plan(1).dzv2"},
             {"plan.dzv2", 12, "plan(12).dzv2"}, {"a.b.dzv2", 1, "a.b(1).dzv2"}, {"notes", 0, "notes."},
             {"notes", 1, "notes(1)."}, {"notes.", 1, "notes(1)."}}) {
        const auto named = AlternateFileNameGenerator::addBracket({c.name}, c.number);
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(named)) << c.name;
        EXPECT_EQ(std::get<std::vector<std::string>>(named), std::vector<std::string> {c.expected}) << c.name;
    }
    // One empty name turns the whole answer into the error, although "plan.dzv2" beside it is
    // valid; no partial list comes back.
    const auto empty = AlternateFileNameGenerator::addBracket({"plan.dzv2", ""}, 0);
    ASSERT_TRUE(std::holds_alternative<AlternateFileNameGenerationError>(empty));
    EXPECT_EQ(std::get<AlternateFileNameGenerationError>(empty).localizedDescription(), "Invalid source file name: ''");
}

// Gives each test its own empty output and save folders, side by side in one scratch folder. Tests
// fill them with touch() and read the generator's answer through targets().
class AlternatePathsTest : public ::testing::Test {
protected:
    AlternatePathsTest()
    {
        fs::create_directories(output());
        fs::create_directories(save());
    }
    fs::path output() const { return m_folder.path() / "output"; }
    fs::path save() const { return m_folder.path() / "save"; }
    static QUrl url(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }
    static void touch(const fs::path& file) { std::ofstream(file) << "x"; }

    // The target names of the output's items, by source name; none when the generator gives nothing.
    std::optional<std::map<std::string, std::string>> targets(std::uint64_t limit = 100) const
    {
        // The limit goes to the constructor, while the starting number is left at its default.
        // Tests that need another start call the generator directly.
        const auto pairs = AlternateFileNameGenerator(limit).generateAlternatePaths(url(output()), url(save()));
        if (!pairs)
            return std::nullopt;
        // A map keyed by source name makes the comparison independent of the order in which the
        // folder's items are listed. Since only file names are kept, the target's folder is
        // checked here, before it is dropped.
        std::map<std::string, std::string> names;
        for (const auto& [from, to] : *pairs) {
            EXPECT_EQ(to.parent_path(), save());
            names[from.filename().string()] = to.filename().string();
        }
        return names;
    }

private:
    ScratchFolder m_folder {"varnel-names"};
};

TEST_F(AlternatePathsTest, OneNumberServesEveryNameAndMovesOnAtAnyClash)
{
    touch(output() / "plan.dzv2");
    touch(output() / "plan.png");
    fs::create_directory(output() / "pictures");
    using Names = std::map<std::string, std::string>;
    // With nothing in the save folder, number 0 serves. The folder "pictures" follows the same
    // rule as a file without an extension and gets its trailing dot.
    EXPECT_EQ(targets(), (Names {{"plan.dzv2", "plan.dzv2"}, {"plan.png", "plan.png"}, {"pictures", "pictures."}}));
    touch(save() / "plan.png");
    // Only plan.png clashes, yet all three names move to 1, so items converted together keep a
    // common number.
    EXPECT_EQ(
        targets(), (Names {{"plan.dzv2", "plan(1).dzv2"}, {"plan.png", "plan(1).png"}, {"pictures", "pictures(1)."}}));
    touch(save() / "plan(1).dzv2");
    fs::create_directory(save() / "pictures(2).");
    // Number 1 is taken by plan(1).dzv2 and number 2 by a folder, which blocks a name just as a
    // file does. The first number free for all three is 3.
    EXPECT_EQ(
        targets(), (Names {{"plan.dzv2", "plan(3).dzv2"}, {"plan.png", "plan(3).png"}, {"pictures", "pictures(3)."}}));
}

TEST_F(AlternatePathsTest, NothingWithoutFoldersItemsOrAFreeNumber)
{
    // An empty output folder gives no value at all, not an empty list of pairs.
    EXPECT_EQ(targets(), std::nullopt) << "empty output folder";
    touch(output() / "plan.dzv2");
    touch(save() / "plan.dzv2");
    // The limit is itself the last number tried: limit 0 tries only the plain name, limit 1 also
    // tries plan(1), and limit 2 reaches the free plan(2).
    EXPECT_EQ(targets(0), std::nullopt) << "limit 0";
    touch(save() / "plan(1).dzv2");
    EXPECT_EQ(targets(1), std::nullopt) << "limit 1";
    EXPECT_EQ(targets(2), (std::map<std::string, std::string> {{"plan.dzv2", "plan(2).dzv2"}}));
    const AlternateFileNameGenerator generator(100);
    // The "missing" folder is never created. A save folder that does not exist, or a URL that is
    // not a local file on either side, yields nothing.
    EXPECT_EQ(generator.generateAlternatePaths(url(output()), url(save().parent_path() / "missing")), std::nullopt);
    EXPECT_EQ(generator.generateAlternatePaths(QUrl("https://example.invalid/out"), url(save())), std::nullopt);
    EXPECT_EQ(generator.generateAlternatePaths(url(output()), QUrl("https://example.invalid/save")), std::nullopt);
}

TEST_F(AlternatePathsTest, TheLargestLimitEndsAtTheLimitWithoutWrappingRound)
{
    touch(output() / "plan.dzv2");
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t chosen = 0;
    const AlternateFileNameGenerator generator(largest);
    // The third argument is the number to start from, and the fourth receives the number chosen.
    // Starting at the largest value reaches the end of the range without counting up to it.
    const auto last = generator.generateAlternatePaths(url(output()), url(save()), largest, &chosen);
    ASSERT_TRUE(last);
    EXPECT_EQ(chosen, largest);
    EXPECT_EQ(last->front().second.filename(), "plan(" + std::to_string(largest) + ").dzv2");
    touch(save() / ("plan(" + std::to_string(largest) + ").dzv2"));
    // Adding one to the largest number would wrap to 0, where plan.dzv2 is still free in the save
    // folder. A search that wrapped would return that name, so an empty answer shows that it
    // stopped.
    EXPECT_EQ(generator.generateAlternatePaths(url(output()), url(save()), largest), std::nullopt);
}

// Records the notices of the list in order.
class ListRecorder : public TargetFilesModelDelegate {
public:
    void targetFilesModelDidAddedAt(const QUrl& file, int index) override
    {
        // A notice reads as sign, file name and zero-based index, so "+f9.dzv@8" is f9 added as
        // the ninth entry.
        notices.push_back("+" + file.fileName().toStdString() + "@" + std::to_string(index));
    }
    void targetFilesModelDidRemovedAt(const QUrl& file, int index) override
    {
        notices.push_back("-" + file.fileName().toStdString() + "@" + std::to_string(index));
    }
    std::vector<std::string> notices;
};

QUrl file(int number)
{
    return QUrl::fromLocalFile(QStringLiteral("/files/f%1.dzv").arg(number));
}

TEST(TargetFilesModelTest, HoldsTenFilesOnceEachAndTellsEveryChange)
{
    TargetFilesModel model;
    auto recorder = std::make_shared<ListRecorder>();
    model.setDelegate(recorder);
    for (int i = 1; i <= 8; ++i)
        model.add(file(i));
    // f3 is already listed, so adding it again leaves the count at 8.
    model.add(file(3));
    EXPECT_EQ(model.count(), 8);
    recorder->notices.clear();
    for (int i = 9; i <= 13; ++i)
        model.add(file(i));
    // f9 and f10 fill the last two places; f11 to f13 are dropped without a notice.
    EXPECT_EQ(recorder->notices, (std::vector<std::string> {"+f9.dzv@8", "+f10.dzv@9"}));
    EXPECT_EQ(model.count(), 10);

    recorder->notices.clear();
    EXPECT_EQ(model.remove(1), file(2));
    // f3 has moved up into the place of the removed f2. Nine files remain, so index 9 below is
    // just past the end.
    EXPECT_EQ(model.get(1), file(3));
    EXPECT_EQ(model.get(-1), std::nullopt);
    EXPECT_EQ(model.get(model.count()), std::nullopt);
    EXPECT_EQ(model.remove(9), std::nullopt);
    // Removing at index 3 until three files remain keeps f1, f3 and f4 for the next step.
    while (model.count() > 3)
        model.remove(3);
    recorder->notices.clear();
    model.removeAll();
    // The list is emptied from the front, and each notice gives the index at the moment of
    // removal, hence 0 every time.
    EXPECT_EQ(recorder->notices, (std::vector<std::string> {"-f1.dzv@0", "-f3.dzv@0", "-f4.dzv@0"}));
    recorder->notices.clear();
    EXPECT_EQ(model.remove(0), std::nullopt);
    EXPECT_TRUE(recorder->notices.empty());
}

TEST(LocalizedTest, AKeyWithoutTextIsMarkedUnlocalized)
{
    // An empty text counts as a translation and is returned as it is, whereas the text "# INVALID
    // KEY #" is treated like a missing key.
    const auto table =
        platform::LocalizedStrings::parse(R"("STR_OK" = "OK"; "STR_EMPTY" = ""; "STR_BAD" = "# INVALID KEY #";)");
    EXPECT_EQ(localized("STR_OK", table), "OK");
    EXPECT_EQ(localized("STR_EMPTY", table), "");
    EXPECT_EQ(localized("STR_BAD", table), "!!UNLOCALIZED!!");
    EXPECT_EQ(localized("STR_MISSING", table), "!!UNLOCALIZED!!");
}

// Every key that the converter's code names (its own and the code it links from Quillan) has an English
// text in its table, and the table reads to its end.
TEST(LocalizedTest, TheProgramsTableHasAnEnglishTextForEveryKeyItsCodeNames)
{
    const fs::path source(QUILLAN_SOURCE_DIR);
    const fs::path file = source / "DZVConverter/DZVConverter/resources/Localizable.strings";
    const platform::LocalizedStrings table(file);
    // Compares the keys written in the file with those the parsed table holds, so a parse that
    // stopped partway shows up here and not as a puzzling missing key later.
    EXPECT_EQ(
        localized_keys::keysWithoutEntry(table, localized_keys::keysWrittenInTable(file)), std::vector<std::string>())
        << "the table ends early";
    const std::set<std::string> keys = localized_keys::keysNamedInSources(
        {source / "DZVConverter", source / "04_Quillan/Utility", source / "platform/foundation"});
    // Guards the checks below, which would pass without testing anything if the source scan found
    // no keys.
    ASSERT_GT(keys.size(), 30u);
    EXPECT_EQ(localized_keys::keysWithoutEntry(table, keys), std::vector<std::string>());
    // Having an entry is not enough: an empty text or the invalid marker would pass the check
    // above but fail here.
    for (const std::string& key : keys) {
        const std::string text = localized(key, table);
        EXPECT_NE(text, "!!UNLOCALIZED!!") << key;
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST(LoggingTest, LevelsAndTheSilentSharedLogger)
{
    EXPECT_EQ(Logging::levelFromRawValue(20), Logging::Level::Warning);
    // Only exact raw values map to a level; 25 is not rounded down to the 20 of Warning.
    for (int raw : {25, 5, 15, 50, -10})
        EXPECT_EQ(Logging::levelFromRawValue(raw), std::nullopt) << raw;
    EXPECT_LT(Logging::Level::Warning, Logging::Level::Error);
    EXPECT_LT(Logging::Level::Error, Logging::Level::Critical);
    EXPECT_EQ(Logging::displayName(Logging::Level::Critical), "CRITICAL");
    EXPECT_TRUE(Logging::logger().isLogOutputSuppressed());
    EXPECT_EQ(Logging::logger().level(), Logging::Level::Debug);

    std::ostringstream out;
    // The second argument suppresses output and outranks the level: even a Critical message at the
    // Debug threshold writes nothing.
    const Logging silent(Logging::Level::Debug, true, out);
    silent.log(Logging::Level::Critical, "lost", "file.cpp", 3);
    EXPECT_TRUE(out.str().empty());
    const Logging warnings(Logging::Level::Warning, false, out);
    warnings.log(Logging::Level::Info, "held back", "file.cpp", 4);
    warnings.log(Logging::Level::Error, "written", "file.cpp", 5);
    // Both loggers write to the same stream, so this exact match also shows that the Info message,
    // below the Warning threshold, left no trace.
    EXPECT_EQ(out.str(), "ERROR written (file.cpp:5)\n");
}

} // namespace
