#include "base/FileReplacement.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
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

// "." + eight random letters or digits + ".tmp".
std::string temporaryName(std::mt19937& random)
{
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string name = ".";
    for (std::size_t i = 0; i < kRandomCharacters; ++i)
        name += kCharacters[pick(random)];
    return name + ".tmp";
}

std::error_code writeAll(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errnoCode(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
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
    if (!failure) {
        const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
        std::random_device seed;
        std::mt19937 random(seed());
        int code = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && code == EEXIST; ++attempt) {
            fs::path temporary = folder / temporaryName(random);
            const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0)
                return FileReplacement(*target, std::move(temporary), descriptor);
            code = errno;
        }
        failure = errnoCode(code);
    }
    if (error)
        *error = failure;
    return std::nullopt;
}

FileReplacement::FileReplacement(fs::path target, fs::path temporary, int descriptor)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_descriptor(descriptor)
{
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, {})),
      m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, {});
        m_descriptor = std::exchange(other.m_descriptor, -1);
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
    if (!m_temporary.empty())
        ::unlink(std::exchange(m_temporary, {}).c_str());
}

std::error_code FileReplacement::write(std::span<const std::uint8_t> bytes)
{
    if (m_descriptor < 0)
        return errnoCode(EBADF);
    return writeAll(m_descriptor, bytes.data(), bytes.size());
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
        result = writeAll(m_descriptor, buffer.data(), static_cast<std::size_t>(got));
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
    std::error_code result;
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(m_descriptor, existing.st_mode & 07777) != 0)
        result = errnoCode(errno);
    if (!result && ::fsync(m_descriptor) != 0)
        result = errnoCode(errno);
    if (::close(std::exchange(m_descriptor, -1)) != 0 && !result)
        result = errnoCode(errno);
    if (!result && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        result = errnoCode(errno);
    if (result) {
        discard();
        return result;
    }
    m_temporary.clear();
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
