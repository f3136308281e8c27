#pragma once

// The string table against the code: the "STR_" keys that a program's sources name as string literals,
// and the ones its table lacks. Used by the tests of each program's table.

#include "platform/foundation/Locale.h"

#include <filesystem>
#include <fstream>
#include <iterator>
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
    const auto isKeyCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    const std::string opening = "\"STR_";
    std::set<std::string> keys;
    for (const auto& folder : folders)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = fileText(entry.path());
            // A quote, "STR_", at least one more key character, and the closing quote; the search goes on after
            // a literal taken, and one character further after anything else.
            for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
                const std::size_t start = at + 1;
                std::size_t end = start + opening.size() - 1;
                while (end < text.size() && isKeyCharacter(text[end]))
                    ++end;
                if (end > start + opening.size() - 1 && end < text.size() && text[end] == '"') {
                    keys.insert(text.substr(start, end - start));
                    at = end + 1;
                } else {
                    at = at + 1;
                }
            }
        }
    return keys;
}

// The keys of the entries a table file writes (`"KEY" = ...` at the start of a line).
inline std::set<std::string> keysWrittenInTable(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::set<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        const std::size_t close = line.starts_with('"') ? line.find('"', 1) : std::string::npos;
        if (close == std::string::npos || close == 1)
            continue;
        const std::size_t equals = line.find_first_not_of(" \t\n\v\f\r", close + 1);
        if (equals != std::string::npos && line[equals] == '=')
            keys.insert(line.substr(1, close - 1));
    }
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
