// libFuzzer target of Unzip: every input is extracted twice (without and with a password) into a
// destination inside a sandbox folder; anything that appears in the sandbox outside the destination
// is an escape, and a failed extraction that leaves anything behind is a leftover: both abort the run.

#include "conversion/engine/Zip.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Small bounds keep each run fast; the bounds themselves are part of what is exercised.
constexpr UnzipLimits kLimits {64, 1 << 20};

// The folder QUILLAN_FUZZ_SANDBOX names (run-fuzz.sh makes and removes it), else a new temporary one.
const fs::path& sandbox()
{
    static const fs::path folder = [] {
        if (const char* given = std::getenv("QUILLAN_FUZZ_SANDBOX"); given != nullptr && *given != '\0') {
            return fs::path(given);
        }
        std::string pattern = (fs::temp_directory_path() / "quillan-unzip-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return folder;
}

void expectOnly(const fs::path& folder, const std::set<std::string>& allowed)
{
    for (const auto& item : fs::directory_iterator(folder)) {
        if (allowed.count(item.path().filename().string()) == 0) {
            std::cerr << "entry escaped the destination: " << item.path() << '\n';
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path archive = sandbox() / "input.zip";
    const fs::path box = sandbox() / "box";
    const fs::path destination = box / "dest";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* password : {static_cast<const char*>(nullptr), "secret"}) {
        fs::create_directories(box);
        const int result = Unzip(archive.c_str(), destination.c_str(), nullptr, nullptr, password, kLimits);
        expectOnly(sandbox(), {"input.zip", "box"});
        expectOnly(box, result == 0 ? std::set<std::string> {"dest"} : std::set<std::string> {});
        std::error_code ignored;
        fs::remove_all(destination, ignored);
    }
    return 0;
}
