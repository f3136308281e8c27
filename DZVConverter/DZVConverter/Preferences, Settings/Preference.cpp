/*
 * Reads and writes one key in a user-defaults file, opening a ZAMUserDefaults on that file for
 * each call, so no copy of the setting is held here. When nothing is stored, the folder comes from
 * ZAMPreference.
 */
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/UserDirectories.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSavePathKey = "SaveFilePathDZVConverter";
}

Preference& Preference::shared()
{
    static Preference preference;
    return preference;
}

fs::path Preference::userDefaultsPath()
{
    return platform::homeDirectory() / "Library" / "Preferences" /
        (platform::batchConverterBundleIdentifier() + ".plist");
}

std::optional<fs::path> Preference::storedSavePath() const
{
    const platform::Value value = ZAMUserDefaults(userDefaultsPath()).objectForKey(kSavePathKey);
    // A value of another type than text is treated as if nothing were stored.
    if (const std::string* text = value.asString())
        return fs::path(*text);
    return std::nullopt;
}

void Preference::setStoredSavePath(const std::optional<fs::path>& path) const
{
    ZAMUserDefaults store(userDefaultsPath());
    platform::Error error;
    const bool written = store.updateDictionary(
        [&](platform::Value::Dictionary& entries) {
            // Only this key is changed in the dictionary handed in; the other entries stay as they
            // are.
            if (path)
                entries[std::string(kSavePathKey)] = path->string();
            else
                entries.erase(std::string(kSavePathKey));
        },
        &error);
    // The failure ends in the log. The caller gets no result and can't tell that the folder wasn't
    // stored.
    if (!written)
        VARNEL_LOG(Error, "Failed to store the save folder: " + error.description);
}

std::optional<fs::path> Preference::availableSavePath() const
{
    if (std::optional<fs::path> stored = storedSavePath())
        return stored;
    return ZAMPreference::shared().converterDefaultSaveFolderPath();
}
