#include "platform/foundation/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

bool fail(Error* error, int code, std::string_view what, const std::filesystem::path& path)
{
    setError(error,
        makeError(kPOSIXErrorDomain, code, std::string(what) + " " + path.string() + ": " + std::strerror(code)));
    return false;
}

// Closes a descriptor when it leaves scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and answers the errno of a failed close (0 when it succeeded).
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

std::string temporaryNameFor(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter {0};
    thread_local std::minstd_rand random(std::random_device {}());
    return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
        "-" + std::to_string(random());
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::optional<Bytes> readFileContents(const std::filesystem::path& path, Error* error)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        fail(error, errno, "cannot open", path);
        return std::nullopt;
    }
    Bytes content;
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(error, errno, "cannot read", path);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.insert(content.end(), buffer, buffer + got);
    }
    return content;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, Error* error)
{
    if (path.filename().empty())
        return fail(error, EISDIR, "cannot write", path);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporaryNameFor(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, errno, "cannot create a file beside", path);
    }
    if (fd < 0)
        return fail(error, EEXIST, "cannot create a file beside", path);
    Descriptor file(fd);

    int code = 0;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(file.get(), existing.st_mode & 07777) != 0)
        code = errno;
    if (code == 0 && (!writeAll(file.get(), bytes.data(), bytes.size()) || ::fsync(file.get()) != 0))
        code = errno;
    if (const int closed = file.close(); code == 0)
        code = closed;
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return fail(error, code, "cannot write", path);
    }
    // Makes the rename itself durable; a failure here leaves a complete file either way.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return true;
}

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockPath, Error* error)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        fail(error, errno, "cannot open lock file", lockPath);
        return std::nullopt;
    }
    FileLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail(error, errno, "cannot lock", lockPath);
            return std::nullopt;
        }
    }
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    // Closing the only descriptor of the open file releases its lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace platform
