#pragma once

// The main application's settings file as the batch converter reads and writes it, key by key,
// through the settings store both programs share (and so under its lock); and the product's
// default save folder.

#include "platform/foundation/Value.h"

#include <filesystem>
#include <optional>
#include <string_view>

class ZAMPreference {
public:
    static ZAMPreference& shared();

    // "<home>/Library/Preferences/<settings identifier>.Settings.plist".
    static std::filesystem::path zamPlistPath();

    // The user's Documents folder, then "Tavorin"; none without a Documents folder.
    std::optional<std::filesystem::path> zamDefaultSaveFolderPath() const;
    // The converter's default save folder: zamDefaultSaveFolderPath, then "DZV2".
    std::optional<std::filesystem::path> converterDefaultSaveFolderPath() const;

    // The whole file; empty when it is missing or unreadable (logged).
    platform::Value::Dictionary loadStoredPreferences() const;
    // Rewrites the file with the key set; a failure is logged.
    void set(const platform::Value& value, std::string_view key) const;
};
