#pragma once

#include "platform/foundation/Error.h"

#include <filesystem>

namespace platform {

// The per-user private temporary folder that every part of the system uses for its working files:
// "quillan-<uid>" under $TMPDIR (when it names an absolute path) or /tmp, mode 0700.
//
// The folder is created when missing. An existing one is used only when it is a real directory
// (not a symlink) owned by the current user; a wrong mode is corrected to 0700. Anything else is
// refused, so that another user cannot plant or read our files. Failures answer an empty path and
// an Error in the POSIX domain (code: the errno value; ELOOP for a symlink, ENOTDIR for a
// non-directory, EPERM for a folder owned by someone else).
std::filesystem::path privateTemporaryDirectory(Error* error);

// The same folder under `base` instead of the system's temporary folder (which must exist).
std::filesystem::path privateTemporaryDirectoryIn(const std::filesystem::path& base, Error* error);

} // namespace platform
