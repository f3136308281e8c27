#pragma once

#include "platform/foundation/Error.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The folders a process unpacks, converts and packs in, so that processes of one user that run side by
// side never touch each other's files.
//
// Every process has a folder of its own inside the user's private temporary folder
// (privateTemporaryDirectory): "process-<pid>-XXXXXX", made with mkdtemp (mode 0700) on first use and
// removed with everything in it when the process ends. While it lives the process holds an advisory lock
// on that folder, so another process can tell that it is in use. Before a process makes its folder it
// removes the folders that processes of this user left behind (they were killed or crashed): those nobody
// holds locked whose process no longer runs. The folder of a running process is never removed.
//
// A folder follows $TMPDIR: when the private temporary folder changes (tests do that) or the folder was
// removed, the next call makes a new one there. Failures answer an empty path and an Error in the POSIX
// domain. Any thread.
std::filesystem::path processWorkingDirectory(Error* error);

// Removes the folders that ended processes left in `privateFolder` (see above) and answers how many.
// Entries that are not such folders (other names, links, files) are left alone.
std::size_t removeAbandonedWorkingDirectories(const std::filesystem::path& privateFolder);

// A fresh folder for one conversion inside the process's folder: "<prefix>-XXXXXX", mode 0700, removed
// with everything in it when the object goes (and with the process's folder at the latest).
class ConversionDirectory {
public:
    // None (and `*error` set) when no folder could be made.
    static std::optional<ConversionDirectory> make(std::string_view prefix, Error* error);

    ConversionDirectory(ConversionDirectory&& other) noexcept;
    ConversionDirectory& operator=(ConversionDirectory&& other) noexcept;
    ConversionDirectory(const ConversionDirectory&) = delete;
    ConversionDirectory& operator=(const ConversionDirectory&) = delete;
    ~ConversionDirectory();

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit ConversionDirectory(std::filesystem::path path) : m_path(std::move(path)) {}
    void remove();

    std::filesystem::path m_path;
};

} // namespace platform
