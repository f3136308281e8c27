// libFuzzer target of Unzip: every input is extracted twice (without and with a password) into a
// destination inside a sandbox folder; anything that appears in the sandbox outside the destination
// is an escape, and a failed extraction that leaves anything behind is a leftover: both abort the run.

#include "conversion/engine/Zip.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/common/Sandbox.h"

namespace fs = std::filesystem;
using fuzzcheck::expectOnly;

namespace {

// Small bounds keep each run fast; the bounds themselves are part of what is exercised.
constexpr UnzipLimits kLimits {64, 1 << 20};

const fs::path& sandbox()
{
    return fuzzcheck::sandbox("quillan-unzip-fuzz-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path archive = sandbox() / "input.zip";
    const fs::path box = sandbox() / "box";
    const fs::path destination = box / "dest";
    fuzzcheck::writeFile(archive, std::string_view(reinterpret_cast<const char*>(data), size));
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
