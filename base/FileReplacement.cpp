#include "base/FileReplacement.h"

#include "base/WriteFaults.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace base {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;
constexpr std::size_t kRandomCharacters = 8;

std::error_code errnoCode(int code)
{
    return {code, std::generic_category()};
}

// The file the links from `path` lead to; none when there are too many of them.
std::optional<fs::path> followLinks(const fs::path& path)
{
    fs::path current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error)
            return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

constexpr std::string_view kNamePrefix = ".replacing-";
constexpr std::string_view kNameSuffix = ".tmp";
constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// ".replacing-" + the process id + "-" + eight random letters or digits + ".tmp".
std::string temporaryName(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string name = std::string(kNamePrefix) + std::to_string(::getpid()) + "-";
    for (std::size_t i = 0; i < kRandomCharacters; ++i)
        name += kCharacters[pick(random)];
    return name + std::string(kNameSuffix);
}

// The process that made a file of that name; none for any other name.
std::optional<pid_t> makerOf(std::string_view name)
{
    if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix))
        return std::nullopt;
    name = name.substr(kNamePrefix.size(), name.size() - kNamePrefix.size() - kNameSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomCharacters)
        return std::nullopt;
    if (name.find_first_not_of(std::string_view(kCharacters), dash + 1) != std::string_view::npos)
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + dash, pid);
    if (failure != std::errc() || end != name.data() + dash || pid <= 0)
        return std::nullopt;
    return pid;
}

bool isRunning(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the new files that replacements of processes which no longer run left in the folder: those of a
// killed save. A file stays while its process runs, while anyone holds the lock its maker takes (a
// process of another process-id space or machine), and when it is not this user's regular file.
void removeLeftovers(const fs::path& folder)
{
    DIR* const listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int directory = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<pid_t> maker = makerOf(entry->d_name);
        if (!maker || isRunning(*maker))
            continue;
        const int file = ::openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat status {};
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(directory, entry->d_name, 0);
        ::close(file);
    }
    ::closedir(listing);
}

// The path through which an unnamed file's descriptor reaches it.
fs::path descriptorPath(int descriptor)
{
    return fs::path("/proc/self/fd") / std::to_string(descriptor);
}

// A new file without a name in the folder; none where the file system cannot make one or the file could
// not be reached by its descriptor's path (which gives it its name later).
std::optional<int> unnamedFile(const fs::path& folder)
{
    if (writeFault(WritePoint::UnnamedFile, folder))
        return std::nullopt;
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::stat(descriptorPath(descriptor).c_str(), &status) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

// Writes the bytes into the new file and counts them in `fileSize`, the bytes written into it so far.
std::error_code writeAll(
    int descriptor, const std::uint8_t* data, std::size_t size, const fs::path& target, std::uintmax_t& fileSize)
{
    if (const std::error_code fault = writeFault(WritePoint::Data, target, fileSize + size))
        return fault;
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errnoCode(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        fileSize += static_cast<std::uintmax_t>(written);
    }
    return {};
}

} // namespace

std::optional<FileReplacement> FileReplacement::begin(const fs::path& requested, std::error_code* error)
{
    const std::optional<fs::path> target = followLinks(requested);
    std::error_code failure;
    if (!target)
        failure = errnoCode(ELOOP);
    else if (target->filename().empty() || target->filename() == "." || target->filename() == "..")
        failure = errnoCode(EISDIR);
    std::optional<FileReplacement> replacement;
    if (!failure) {
        const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
        removeLeftovers(folder);
        if (const std::optional<int> descriptor = unnamedFile(folder)) {
            replacement = FileReplacement(*target, descriptorPath(*descriptor), *descriptor, true);
        } else {
            std::random_device seed;
            std::mt19937 random(seed());
            int code = EEXIST;
            for (int attempt = 0; attempt < kNameAttempts && code == EEXIST; ++attempt) {
                fs::path temporary = folder / temporaryName(random);
                const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (descriptor >= 0) {
                    replacement = FileReplacement(*target, std::move(temporary), descriptor, false);
                    break;
                }
                code = errno;
            }
            if (!replacement)
                failure = errnoCode(code);
        }
    }
    if (replacement) {
        // The lock tells a later replacement in this folder that the file is still being written, also
        // where the process id cannot (another process-id space or machine); it goes with the process.
        ::flock(replacement->m_descriptor, LOCK_EX | LOCK_NB);
        if (!(failure = writeFault(WritePoint::Created, replacement->m_target)))
            return replacement;
    }
    if (error)
        *error = failure;
    return std::nullopt;
}

FileReplacement::FileReplacement(fs::path target, fs::path temporary, int descriptor, bool unnamed)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_descriptor(descriptor), m_unnamed(unnamed)
{
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, {})),
      m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_unnamed(std::exchange(other.m_unnamed, false)),
      m_written(std::exchange(other.m_written, 0))
{
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, {});
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_unnamed = std::exchange(other.m_unnamed, false);
        m_written = std::exchange(other.m_written, 0);
    }
    return *this;
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
    // An unnamed file goes with its descriptor.
    if (!m_temporary.empty() && !std::exchange(m_unnamed, false))
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

std::error_code FileReplacement::link()
{
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937 random(seed());
    int code = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && code == EEXIST; ++attempt) {
        fs::path named = folder / temporaryName(random);
        if (::linkat(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = std::move(named);
            m_unnamed = false;
            return {};
        }
        code = errno;
    }
    return errnoCode(code);
}

std::error_code FileReplacement::write(std::span<const std::uint8_t> bytes)
{
    if (m_descriptor < 0)
        return errnoCode(EBADF);
    return writeAll(m_descriptor, bytes.data(), bytes.size(), m_target, m_written);
}

std::error_code FileReplacement::writeContentsOf(const fs::path& source)
{
    if (m_descriptor < 0)
        return errnoCode(EBADF);
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return errnoCode(errno);
    std::array<std::uint8_t, 64 * 1024> buffer;
    std::error_code result;
    for (;;) {
        const ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = errnoCode(errno);
        if (got <= 0)
            break;
        result = writeAll(m_descriptor, buffer.data(), static_cast<std::size_t>(got), m_target, m_written);
        if (result)
            break;
    }
    ::close(input);
    return result;
}

std::uintmax_t FileReplacement::size() const
{
    struct stat status {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return 0;
    return static_cast<std::uintmax_t>(status.st_size);
}

std::error_code FileReplacement::commit()
{
    if (m_descriptor < 0)
        return errnoCode(EBADF);
    std::error_code result = writeFault(WritePoint::Written, m_target);
    struct stat existing {};
    if (!result && ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(m_descriptor, existing.st_mode & 07777) != 0)
        result = errnoCode(errno);
    if (!result && ::fsync(m_descriptor) != 0)
        result = errnoCode(errno);
    if (!result)
        result = writeFault(WritePoint::Flushed, m_target);
    // The unnamed file gets a name only for the rename, while its descriptor still holds it.
    if (!result && m_unnamed)
        result = link();
    if (!result)
        result = writeFault(WritePoint::Linked, m_target);
    if (::close(std::exchange(m_descriptor, -1)) != 0 && !result)
        result = errnoCode(errno);
    if (!result && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        result = errnoCode(errno);
    if (result) {
        discard();
        return result;
    }
    m_temporary.clear();
    // Past the rename a fault changes nothing: the target is replaced.
    static_cast<void>(writeFault(WritePoint::Renamed, m_target));
    // Makes the rename itself durable; the file is complete either way.
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return {};
}

namespace {

// Begins a replacement of the target, fills the new file with `write` and commits it.
template <typename Write>
std::error_code replaceWith(const fs::path& target, Write write)
{
    std::error_code error;
    std::optional<FileReplacement> replacement = FileReplacement::begin(target, &error);
    if (!replacement)
        return error;
    if ((error = write(*replacement)))
        return error;
    return replacement->commit();
}

} // namespace

std::error_code replaceFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    return replaceWith(target, [&](FileReplacement& replacement) { return replacement.write(bytes); });
}

std::error_code replaceFileWithCopyOf(const fs::path& target, const fs::path& source)
{
    return replaceWith(target, [&](FileReplacement& replacement) { return replacement.writeContentsOf(source); });
}

} // namespace base
