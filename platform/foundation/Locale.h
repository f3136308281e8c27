#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {

// The user's preferred user-interface languages, most wanted first, as language tags ("de-DE",
// "en-US", "zh-Hans-CN").
std::vector<std::string> preferredLanguages();

// A table of localized texts read from a file of lines `"KEY" = "text";` (with `\"`, `\\` and `\n`
// escapes and `//` or `/* */` comments). A key the table lacks is its own text.
class LocalizedStrings {
public:
    LocalizedStrings() = default;
    // Reads the file; a missing or unreadable file gives an empty table, a damaged line ends it.
    explicit LocalizedStrings(const std::filesystem::path& file);
    static LocalizedStrings parse(const std::string& text);

    std::string localizedString(const std::string& key) const;
    // The text of `key`, or `value` when the table lacks the key.
    std::string localizedString(const std::string& key, const std::string& value) const;
    std::size_t size() const { return m_texts.size(); }

    // "Localizable.strings" in the program's resources folder, read once.
    static const LocalizedStrings& main();

private:
    std::map<std::string, std::string> m_texts;
};

} // namespace platform
