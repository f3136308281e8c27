#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace platform {

// Whole-file reads and writes for small files that several processes share. Failures are Errors
// in the POSIX domain whose code is the errno value (ENOENT for a missing file).

// The whole content of the file; none when it cannot be opened or read.
std::optional<Bytes> readFileContents(const std::filesystem::path& path, Error* error);

// Replaces the file at `path` with `bytes` through base::replaceFile: readers see either the old or
// the new content, never a part; a new file gets mode 0666 less the umask, an existing file keeps its
// mode; a symbolic link has the file it points to replaced. The folder must exist. On failure the old
// file is untouched and no temporary file stays.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, Error* error);

// An exclusive advisory lock (flock) on a lock file, held for the object's lifetime. Every holder
// opens the lock file anew, so the lock excludes other processes and other threads alike.
class FileLock {
public:
    // Waits until the lock on `lockPath` is free and takes it; creates the lock file when missing.
    // None (and `*error` set) when the lock file cannot be opened or locked.
    static std::optional<FileLock> acquire(const std::filesystem::path& lockPath, Error* error);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor = -1;
};

} // namespace platform
