#pragma once

// The string table against the code: the "STR_" keys that a program's sources name as string literals,
// and the ones its table lacks. Used by the tests of each program's table.

#include "platform/foundation/Locale.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace localized_keys {

inline std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every string literal that starts with "STR_" in the C++ sources under the folders.
inline std::set<std::string> keysNamedInSources(const std::vector<std::filesystem::path>& folders)
{
    static const std::regex literal(R"re("(STR_[A-Za-z0-9_]+)")re");
    std::set<std::string> keys;
    for (const auto& folder : folders)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = fileText(entry.path());
            for (auto match = std::sregex_iterator(text.begin(), text.end(), literal); match != std::sregex_iterator();
                 ++match)
                keys.insert((*match)[1]);
        }
    return keys;
}

// The keys of the entries a table file writes (`"KEY" = ...` at the start of a line).
inline std::set<std::string> keysWrittenInTable(const std::filesystem::path& file)
{
    static const std::regex entry(R"re(^"([^"]+)"\s*=)re");
    std::ifstream in(file);
    std::set<std::string> keys;
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, entry))
            keys.insert(match[1]);
    return keys;
}

// The keys that the table has no entry for (an entry may hold an empty text).
inline std::vector<std::string> keysWithoutEntry(
    const platform::LocalizedStrings& table, const std::set<std::string>& keys)
{
    static const std::string absent = "\x01 absent";
    std::vector<std::string> missing;
    for (const std::string& key : keys)
        if (table.localizedString(key, absent) == absent)
            missing.push_back(key);
    return missing;
}

} // namespace localized_keys
