#pragma once

#include <filesystem>

namespace platform {

// The user's home folder: $HOME when it names an absolute path, else the home folder of the
// account. Read at each call, so a changed $HOME (tests point it at a scratch folder) takes effect.
std::filesystem::path homeDirectory();

// The user's Documents folder: the XDG documents folder of the user's "user-dirs.dirs" when one
// is set, else "Documents" in the home folder.
std::filesystem::path documentsDirectory();

} // namespace platform
