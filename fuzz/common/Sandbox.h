#pragma once

// The sandbox folder of the fuzz targets that write files: each run works inside it, and what appears in it
// besides what a target allows is an escape or a leftover, which aborts the run.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzzcheck {

// The folder QUILLAN_FUZZ_SANDBOX names (run-fuzz.sh makes it), else a new temporary one named after the pattern
// ("quillan-<target>-fuzz-XXXXXX"), made once.
inline const std::filesystem::path& sandbox(const char* pattern)
{
    static const std::filesystem::path folder = [pattern] {
        if (const char* given = std::getenv("QUILLAN_FUZZ_SANDBOX"); given != nullptr && *given != '\0') {
            return std::filesystem::path(given);
        }
        std::string made = (std::filesystem::temp_directory_path() / pattern).string();
        if (::mkdtemp(made.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(made);
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& file, std::string_view contents)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Aborts when the folder (if it exists) holds an entry whose name is not allowed.
inline void expectOnly(const std::filesystem::path& folder, const std::set<std::string>& allowed)
{
    if (!std::filesystem::exists(folder)) {
        return;
    }
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        if (allowed.count(item.path().filename().string()) == 0) {
            std::cerr << "unexpected entry in the sandbox: " << item.path() << '\n';
            std::abort();
        }
    }
}

} // namespace fuzzcheck
