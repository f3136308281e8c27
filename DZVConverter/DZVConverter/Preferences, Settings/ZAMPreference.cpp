/*
 * Gives access to the shared settings store and derives the default save folders from the
 * Documents folder. Reading the whole file goes to the disk directly, while setting a key goes
 * through the store. Failures are logged here and not passed on to callers.
 */
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"

#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/FileAccess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDirectories.h"

#include <system_error>

namespace fs = std::filesystem;

ZAMPreference& ZAMPreference::shared()
{
    static ZAMPreference preference;
    return preference;
}

fs::path ZAMPreference::zamPlistPath()
{
    return ZAMUserDefaults::standardUserDefaults().plistPath();
}

std::optional<fs::path> ZAMPreference::zamDefaultSaveFolderPath() const
{
    const fs::path documents = platform::documentsDirectory();
    // Without this check an empty base would give the relative path "Tavorin", which depends on
    // the working directory.
    if (documents.empty())
        return std::nullopt;
    return documents / "Tavorin";
}

std::optional<fs::path> ZAMPreference::converterDefaultSaveFolderPath() const
{
    const std::optional<fs::path> product = zamDefaultSaveFolderPath();
    if (!product)
        return std::nullopt;
    // With Documents at "/home/u/Documents" this gives "/home/u/Documents/Tavorin/DZV2".
    return *product / "DZV2";
}

platform::Value::Dictionary ZAMPreference::loadStoredPreferences() const
{
    const fs::path path = zamPlistPath();
    const std::string name = path.filename().string();
    std::error_code error;
    // A missing file is logged as Info and an unusable one as Warning, but both return an empty
    // dictionary, so callers can't tell them apart.
    if (!fs::exists(path, error)) {
        VARNEL_LOG(Info, "ZAM plist file (" + name + ") not found.");
        return {};
    }
    const std::optional<platform::Bytes> bytes = platform::readFileContents(path, nullptr);
    // A failed read carries on as an empty optional, so the check below covers read errors, parse
    // errors and a root that isn't a dictionary.
    const std::optional<platform::Value> root =
        bytes ? platform::PropertyList::propertyListFromData(*bytes, nullptr) : std::nullopt;
    if (!root || !root->isDictionary()) {
        VARNEL_LOG(Warning, "Failed to load ZAM plist file (" + name + ").");
        return {};
    }
    return *root->asDictionary();
}

void ZAMPreference::set(const platform::Value& value, std::string_view key) const
{
    platform::Error error;
    if (!ZAMUserDefaults::standardUserDefaults().setObjectForKey(value, key, &error))
        VARNEL_LOG(Error,
            "Failed to write ZAM plist file (" + zamPlistPath().filename().string() +
                "). Reason: " + error.description);
}
