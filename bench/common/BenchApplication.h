#pragma once

// What every benchmark program sets up: its one Qt application and a folder of its own.

#include "platform/foundation/TemporaryDirectory.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

// The program's Qt application, made on first use under the program's name; one per process.
template <typename Application>
Application& application(const char* programName)
{
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    static Application app(argc, argv);
    return app;
}

// A folder of the benchmark's own in the private temporary folder, made when missing.
inline std::filesystem::path benchFolder(const char* folderName)
{
    const std::filesystem::path folder = platform::privateTemporaryDirectory(nullptr) / folderName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace bench
