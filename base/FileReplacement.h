#pragma once

// Replacing a user's file so that every reader sees either the old content or the whole new one, never a
// part, and a failure leaves the old file as it was:
//   1. a new file is made in the file's folder without a name (O_TMPFILE), so that a process killed while
//      it writes leaves nothing behind; where the file system cannot do that, it is created exclusively
//      beside the file under a short name that tells whose it is (".replacing-<process id>-<eight random
//      letters or digits>.tmp");
//   2. the new content is written in full and flushed to the disk (fsync);
//   3. it takes the permissions of the file it replaces (a new file: 0666 less the umask);
//   4. an unnamed file is linked under such a name only now, and renamed over the file at once; the folder
//      is flushed.
// A file name that is a symbolic link has the file it points to replaced (the link stays); a dangling link
// has its file created. A temporary file left over by a failure is removed; one that a killed process left
// (its process no longer runs and holds no lock on it) is removed by the next replacement in its folder.
//
// C++ standard library and POSIX only. Failures are POSIX error codes (errno values) in the generic
// category.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace base {

// One replacement under way: the new file beside the target, for callers that write it themselves (through
// write() or by its name). Gone without commit(), the new file is removed and the target is untouched.
class FileReplacement {
public:
    // Reserves the new file beside the file `target` resolves to; none (and `*error` set) when it cannot be
    // created.
    static std::optional<FileReplacement> begin(const std::filesystem::path& target, std::error_code* error);

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // The new file, for writers that open it by name (it exists, empty, until they write it); an unnamed
    // file is reached through its descriptor ("/proc/self/fd/<n>") while the replacement lasts.
    const std::filesystem::path& temporaryPath() const { return m_temporary; }
    // The file that commit() replaces: the target with its links followed.
    const std::filesystem::path& target() const { return m_target; }

    // Appends the bytes to the new file.
    std::error_code write(std::span<const std::uint8_t> bytes);
    // Appends the content of the file at `source`.
    std::error_code writeContentsOf(const std::filesystem::path& source);
    // The size of the new file as written so far (also by others through its name).
    std::uintmax_t size() const;

    // Flushes the new file, gives it the target's permissions and renames it over the target. After a
    // failure the target is untouched and the new file is gone.
    std::error_code commit();

private:
    FileReplacement(std::filesystem::path target, std::filesystem::path temporary, int descriptor, bool unnamed);
    void discard();
    // Gives an unnamed new file its temporary name beside the target.
    std::error_code link();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_descriptor = -1;
    // The new file has no name yet; m_temporary reaches it through the descriptor.
    bool m_unnamed = false;
    // The bytes written through write() and writeContentsOf().
    std::uintmax_t m_written = 0;
};

// Replaces the file with the bytes.
std::error_code replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
// Replaces the file with a copy of the file at `source`.
std::error_code replaceFileWithCopyOf(const std::filesystem::path& target, const std::filesystem::path& source);

} // namespace base
