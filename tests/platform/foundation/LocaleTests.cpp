/*
 * Parses string tables from text and from files and looks up keys, where a key without an entry
 * comes back as its own text. Damage ends the table at that point and keeps the entries before it.
 */
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

using platform::LocalizedStrings;

TEST(LocalizedStringsTests, ReadsQuotedPairsWithEscapesAndComments)
{
    const LocalizedStrings table = LocalizedStrings::parse(R"(/* The program's name */
"STR_ZAM_APP_NAME" = "Quillan";
// a line comment
"STR_QUOTE"="say \"hi\"\\now\nnext" ;
)");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.localizedString("STR_ZAM_APP_NAME"), "Quillan");
    // Escapes are taken from left to right: `\\now` gives a backslash and "now", not a line break,
    // while the later `\n` does give one.
    EXPECT_EQ(table.localizedString("STR_QUOTE"), "say \"hi\"\\now\nnext");
    EXPECT_EQ(table.localizedString("STR_MISSING"), "STR_MISSING");
}

TEST(LocalizedStringsTests, ADamagedEntryEndsTheTableAndAMissingFileIsEmpty)
{
    const LocalizedStrings table = LocalizedStrings::parse(R"("A" = "1"; "B" = "2" "C" = "3";)");
    EXPECT_EQ(table.localizedString("A"), "1");
    // "B" has no semicolon after its value, so it is dropped together with all that follows.
    EXPECT_EQ(table.localizedString("B"), "B");
    EXPECT_EQ(table.localizedString("C"), "C");
    EXPECT_EQ(LocalizedStrings::parse(R"("open = "x";)").size(), 0u);

    QTemporaryDir scratch;
    const std::filesystem::path folder = scratch.path().toStdString();
    EXPECT_EQ(LocalizedStrings(folder / "none.strings").size(), 0u);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // table is read.
    std::ofstream(folder / "Localizable.strings") << R"("K" = "v";)";
    EXPECT_EQ(LocalizedStrings(folder / "Localizable.strings").localizedString("K"), "v");
}

} // namespace
