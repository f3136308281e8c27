/*
 * Reads whole files, replaces them through base::replaceFile and holds flock locks, turning each
 * system failure into a POSIX Error that names the path. Descriptors belong to small owning
 * objects, so every early return closes them. A lock lasts as long as the FileLock that holds its
 * descriptor.
 */
#include "platform/foundation/FileAccess.h"

#include "base/FileReplacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The code arrives by value, so building the text cannot change it even if errno moves. The false
// result lets a bool function return the call directly.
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

private:
    int m_fd;
};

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
        // A read may deliver less than the buffer holds, so only a result of 0 ends the loop. A
        // read interrupted by a signal is tried again.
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
    if (const std::error_code failure = base::replaceFile(path, bytes))
        return fail(error, failure.value(), "cannot write", path);
    return true;
}

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockPath, Error* error)
{
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and with it the
    // lock. O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        fail(error, errno, "cannot open lock file", lockPath);
        return std::nullopt;
    }
    // Takes ownership before waiting, so a failed flock closes the descriptor on return.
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
    // Without this test a self-move would close the descriptor and drop the lock. Otherwise the
    // lock held so far is released before the other one is taken over.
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
