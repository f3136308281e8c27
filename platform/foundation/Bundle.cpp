/*
 * Finds the running program's folder through the /proc/self/exe link and passes failure on as an
 * empty path, which never becomes the relative path "resources".
 */
#include "platform/foundation/Bundle.h"

namespace platform {

std::filesystem::path mainBundleFolder()
{
    std::error_code failed;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::filesystem::path() : executable.parent_path();
}

std::filesystem::path mainBundleResourcesFolder()
{
    const std::filesystem::path folder = mainBundleFolder();
    return folder.empty() ? folder : folder / "resources";
}

} // namespace platform
