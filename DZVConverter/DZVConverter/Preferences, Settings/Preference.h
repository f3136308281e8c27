#pragma once

// The batch converter's own setting, its save folder, under "SaveFilePathDZVConverter" in the
// converter's own user-defaults file "<home>/Library/Preferences/<bundle identifier>.plist". Safe to
// use from several threads: every read parses the file, every write replaces it whole under a lock.

#include <filesystem>
#include <optional>

class Preference {
public:
    static Preference& shared();

    // The converter's user-defaults file.
    static std::filesystem::path userDefaultsPath();

    std::optional<std::filesystem::path> storedSavePath() const;
    // A path is stored as text; none removes the key.
    void setStoredSavePath(const std::optional<std::filesystem::path>& path) const;
    // The stored folder (not checked), else the converter's default save folder, else none.
    std::optional<std::filesystem::path> availableSavePath() const;
};
