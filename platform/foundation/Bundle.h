#pragma once

#include <filesystem>

namespace platform {

// The folder of the running program's executable; empty when it cannot be found.
std::filesystem::path mainBundleFolder();
// The program's resources: the folder "resources" beside its executable; empty when the
// executable cannot be found.
std::filesystem::path mainBundleResourcesFolder();

} // namespace platform
