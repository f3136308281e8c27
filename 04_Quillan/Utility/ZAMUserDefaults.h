#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The key/value store over the user's settings file, which the main application and the batch
// converter share: "<home>/Library/Preferences/<settings identifier>.Settings.plist".
//
// Nothing is kept in memory: every read parses the file afresh and every write is one
// read-modify-write of the whole file. A write holds an exclusive lock on a lock file beside the
// settings file for its whole cycle, so concurrent writers (threads or processes) never lose each
// other's keys; it writes the XML form and replaces the file atomically, so readers always see a
// whole file. Keys the writer does not touch are carried along. A file that cannot be parsed as a
// dictionary is kept as "<name>.bak" beside it before it is replaced. Missing folders are created.
class ZAMUserDefaults {
public:
    using Entries = std::vector<std::pair<std::string, platform::Value>>;

    // The store over the settings file of the current home folder (looked up at each call).
    ZAMUserDefaults() = default;
    // The store over the file at `path`.
    explicit ZAMUserDefaults(std::filesystem::path path) : m_fixedPath(std::move(path)) {}

    // The shared store of the process.
    static ZAMUserDefaults& standardUserDefaults();

    // "<prefix>Tavorin": the name of the settings file without ".Settings.plist".
    static std::string settingsIdentifier();
    // The settings file in the given home folder.
    static std::filesystem::path settingsPathInHome(const std::filesystem::path& home);

    // The value stored under `key`; null when the file or the key is missing.
    platform::Value objectForKey(std::string_view key) const;

    // Sets `key` to `value` in the file. A null value is refused (nothing is written). Answers
    // false (and fills `*error`) when the file could not be written; the old file then stays.
    bool setObjectForKey(const platform::Value& value, std::string_view key, platform::Error* error = nullptr);
    // Sets every entry, in order, in one read-modify-write.
    bool setObjectsForKeys(const Entries& entries, platform::Error* error = nullptr);
    // Runs `change` on the file's dictionary while holding the lock, then writes the result.
    bool updateDictionary(
        const std::function<void(platform::Value::Dictionary&)>& change, platform::Error* error = nullptr);

    // The file's whole dictionary; empty when the file is missing or is not a dictionary.
    platform::Value::Dictionary plistDictionary() const;
    std::filesystem::path plistPath() const;

    // The same reads over the machine-wide settings file of installation time.
    platform::Value objectForKeyInstall(std::string_view key) const;
    platform::Value::Dictionary plistDictionaryInstall() const;
    std::filesystem::path plistPathInstall() const;

    // Names of the lock file and of the kept copy of an unreadable file, beside the settings file.
    static std::filesystem::path lockPathFor(const std::filesystem::path& settingsPath);
    static std::filesystem::path backupPathFor(const std::filesystem::path& settingsPath);

private:
    std::optional<std::filesystem::path> m_fixedPath;
};
