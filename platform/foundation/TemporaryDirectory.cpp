/*
 * Provides a per-user folder with mode 0700 under a temporary base and returns its path, or an
 * empty path with the error set. The folder is created if absent, then opened, and its type, owner
 * and mode are judged on that descriptor. A folder left from an earlier call is reused after the
 * same checks.
 */
#include "platform/foundation/TemporaryDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes the code by value, so building the message cannot change the errno a caller passed.
std::filesystem::path fail(Error* error, int code, const std::filesystem::path& path, std::string_view what)
{
    setError(error,
        makeError(kPOSIXErrorDomain, code, std::string(what) + " " + path.string() + ": " + std::strerror(code)));
    return {};
}

// Closes a descriptor when it leaves scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor number twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::filesystem::path privateTemporaryDirectory(Error* error)
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::filesystem::path base = tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : "/tmp";
    if (!base.is_absolute())
        base = "/tmp";
    return privateTemporaryDirectoryIn(base, error);
}

std::filesystem::path privateTemporaryDirectoryIn(const std::filesystem::path& base, Error* error)
{
    const uid_t uid = ::geteuid();
    const std::filesystem::path path = base / ("quillan-" + std::to_string(uid));
    // An existing entry is accepted for now; whether it is a usable folder is settled below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(error, errno, path, "cannot create");

    // Checks and repairs go through one descriptor opened without following links, so the
    // folder cannot be swapped for a link between the check and the repair.
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        // Saved first, since lstat may overwrite errno; the lstat only picks a clearer message for
        // a link.
        const int code = errno;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return fail(error, ELOOP, path, "refusing symbolic link");
        return fail(error, code, path, "cannot open");
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        return fail(error, errno, path, "cannot inspect");
    if (!S_ISDIR(info.st_mode))
        return fail(error, ENOTDIR, path, "refusing non-directory");
    if (info.st_uid != uid)
        return fail(error, EPERM, path, "refusing folder of another user");
    // The mask covers the special bits too: a folder with 02700, as can arise under a setgid base,
    // differs from 0700 and is reset.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        return fail(error, errno, path, "cannot restrict");
    return path;
}

} // namespace platform
