// The application's string table against its code: every "STR_" key that the code of the program names
// (string literals of the application and of the platform layer) and every key of the alert catalogue
// has an English text in "Localizable.strings", and the table reads to its end.

#include "04_Quillan/Window/ZAMAlert.h"

#include "platform/foundation/LocalizedKeysInSources.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path kSource(QUILLAN_SOURCE_DIR);
const fs::path kTable = kSource / "04_Quillan/App/resources/Localizable.strings";

TEST(StringTableTest, EveryKeyTheCodeNamesHasAnEnglishText)
{
    const platform::LocalizedStrings table(kTable);
    EXPECT_EQ(
        localized_keys::keysWithoutEntry(table, localized_keys::keysWrittenInTable(kTable)), std::vector<std::string>())
        << "the table ends early";
    const std::set<std::string> keys =
        localized_keys::keysNamedInSources({kSource / "04_Quillan", kSource / "platform"});
    ASSERT_GT(keys.size(), 250u);
    EXPECT_EQ(localized_keys::keysWithoutEntry(table, keys), std::vector<std::string>());
}

TEST(StringTableTest, EveryKeyOfTheAlertCatalogueHasAnEnglishText)
{
    std::set<std::string> keys;
    for (const ZAMAlertKind& kind : kZAMAlertKinds) {
        for (const char* key : kind.messageKeys)
            if (key)
                keys.insert(key);
        for (const char* key : kind.buttons)
            if (key)
                keys.insert(key);
    }
    ASSERT_GT(keys.size(), 40u);
    const platform::LocalizedStrings table(kTable);
    EXPECT_EQ(localized_keys::keysWithoutEntry(table, keys), std::vector<std::string>());
    for (const std::string& key : keys)
        EXPECT_FALSE(table.localizedString(key).empty()) << key;
}

} // namespace
