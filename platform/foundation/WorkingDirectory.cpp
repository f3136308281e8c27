/*
 * Gives the process a locked folder in the user's private temporary folder, and makes conversion
 * folders inside it. ConversionDirectory::make asks processWorkingDirectory, which finds the
 * private folder and passes it to the one ProcessFolders object. That object reuses a folder it
 * remembers or, after sweeping abandoned ones, makes and locks a new one. A mutex guards its list,
 * and the descriptor kept open for each folder carries the lock.
 */
#include "platform/foundation/WorkingDirectory.h"

#include "platform/foundation/TemporaryDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::string_view kProcessPrefix = "process-";

Error posixError(int code, const fs::path& path, std::string_view what)
{
    return makeError(kPOSIXErrorDomain, code, std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

// A link as the last part of the path is refused. An flock lock lasts while a copy of its
// descriptor is open, so O_CLOEXEC keeps a program started from here from prolonging it.
int openFolder(const fs::path& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Uses lstat, so a link to a folder doesn't count as one.
bool isRealFolder(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The process id a folder's name gives ("process-<pid>-XXXXXX"); none for other names.
std::optional<pid_t> ownerOf(const std::string& name)
{
    if (name.compare(0, kProcessPrefix.size(), kProcessPrefix) != 0)
        return std::nullopt;
    long pid = 0;
    std::size_t at = kProcessPrefix.size();
    // Stops taking digits once the value reaches 2^31, so a long row of digits can't grow without
    // bound; the check below then rejects it.
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1L << 31; ++at)
        pid = pid * 10 + (name[at] - '0');
    // "process-123-abc" gives 123, with `at` on the second dash. "process-" has no digits and
    // "process-12" no dash after them, so both give none.
    if (at == kProcessPrefix.size() || at >= name.size() || name[at] != '-' || pid <= 0 || pid >= 1L << 31)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and just checks the process; EPERM means that it exists but may not be
// signalled. If an unrelated process has taken over the id, the folder stays until a later sweep.
bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

void removeTree(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The folders this process made, each with the descriptor that holds its lock. They go when the process
// ends normally; a child that was forked and ends without exec leaves its parent's folders alone.
class ProcessFolders {
public:
    static ProcessFolders& shared()
    {
        static ProcessFolders folders;
        return folders;
    }

    ProcessFolders(const ProcessFolders&) = delete;
    ProcessFolders& operator=(const ProcessFolders&) = delete;
    ~ProcessFolders()
    {
        std::lock_guard lock(m_mutex);
        for (const Folder& folder : m_folders) {
            // A forked child has another process id. It closes its copies of the descriptors,
            // which leaves the parent's locks in force.
            if (::getpid() == m_creator)
                removeTree(folder.path);
            ::close(folder.lock);
        }
    }

    fs::path folderIn(const fs::path& privateFolder, Error* error)
    {
        std::lock_guard lock(m_mutex);
        for (auto folder = m_folders.begin(); folder != m_folders.end(); ++folder) {
            // Folders under other private folders stay in the list, so going back to an earlier
            // $TMPDIR finds its folder again.
            if (folder->path.parent_path() != privateFolder)
                continue;
            if (isRealFolder(folder->path))
                return folder->path;
            // Removed from outside (a test's scratch folder went): a new one is made below.
            ::close(folder->lock);
            // Erasing invalidates the iterator, so the loop must end here. No second match is
            // lost, as a folder is added only when none is listed for this parent.
            m_folders.erase(folder);
            break;
        }
        removeAbandonedWorkingDirectories(privateFolder);
        std::string pattern =
            (privateFolder / (std::string(kProcessPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        // mkdtemp writes the real name over the X's, so from here on `pattern` is the path of the
        // new folder.
        if (!::mkdtemp(pattern.data())) {
            setError(error, posixError(errno, pattern, "cannot create"));
            return {};
        }
        const int held = openFolder(pattern);
        if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, because close and the removal can overwrite errno.
            const int code = errno;
            if (held >= 0)
                ::close(held);
            removeTree(pattern);
            setError(error, posixError(code, pattern, "cannot lock"));
            return {};
        }
        // The descriptor stays open in the list: closing it would release the lock and make the
        // folder look unused.
        m_folders.push_back({pattern, held});
        return m_folders.back().path;
    }

private:
    ProcessFolders() = default;

    struct Folder {
        fs::path path;
        int lock = -1;
    };
    std::mutex m_mutex;
    std::vector<Folder> m_folders;
    const pid_t m_creator = ::getpid();
};

} // namespace

fs::path processWorkingDirectory(Error* error)
{
    const fs::path privateFolder = privateTemporaryDirectory(error);
    if (privateFolder.empty())
        return {};
    return ProcessFolders::shared().folderIn(privateFolder, error);
}

std::size_t removeAbandonedWorkingDirectories(const fs::path& privateFolder)
{
    std::size_t removed = 0;
    std::error_code error;
    // Iteration errors end the loop without being reported; the result is then the count so far, 0
    // if the folder couldn't be opened.
    for (fs::directory_iterator entry(privateFolder, error), end; !error && entry != end; entry.increment(error)) {
        const std::optional<pid_t> owner = ownerOf(entry->path().filename().string());
        if (!owner || !isRealFolder(entry->path()))
            continue;
        const int folder = openFolder(entry->path());
        if (folder < 0)
            continue;
        // A folder is in use while its process holds the lock; the process id covers the moment between
        // the folder's creation and its lock.
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0 && !processRuns(*owner)) {
            // Removed with the lock still held, so another process sweeping meanwhile fails to get
            // the lock and skips the folder.
            removeTree(entry->path());
            ++removed;
        }
        ::close(folder);
    }
    return removed;
}

std::optional<ConversionDirectory> ConversionDirectory::make(std::string_view prefix, Error* error)
{
    const fs::path base = processWorkingDirectory(error);
    if (base.empty())
        return std::nullopt;
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        setError(error, posixError(errno, pattern, "cannot create"));
        return std::nullopt;
    }
    return ConversionDirectory(fs::path(pattern));
}

// The source is left with an empty path, so its destructor removes nothing.
ConversionDirectory::ConversionDirectory(ConversionDirectory&& other) noexcept
    : m_path(std::exchange(other.m_path, fs::path()))
{
}

ConversionDirectory& ConversionDirectory::operator=(ConversionDirectory&& other) noexcept
{
    // Without this check a self-assignment would delete the very folder it should keep.
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, fs::path());
    }
    return *this;
}

ConversionDirectory::~ConversionDirectory()
{
    remove();
}

// The path is emptied as it is handed over, so a second call does nothing.
void ConversionDirectory::remove()
{
    if (!m_path.empty())
        removeTree(std::exchange(m_path, fs::path()));
}

} // namespace platform
