// Moving a conversion's output into the save folder: never over an existing item (a name taken while
// moving moves every file on to the next free number), across file systems by copying and linking,
// and, when a move fails, back into "output" whatever was already placed.

#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSession.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Output Path Validator/AlternateFileNameGenerator.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {


// A copy of the file in `folder` under a hidden temporary name; empty on failure (errno set).
fs::path copyBeside(const fs::path& file, const fs::path& folder)
{
    std::string name = (folder / ".varnel-XXXXXX").string();
    const int out = ::mkstemp(name.data());
    if (out < 0)
        return {};
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0 && ::fchmod(out, 0644) == 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            ok = put > 0;
            done += ok ? put : 0;
        }
    }
    const int savedErrno = errno;
    if (in >= 0)
        ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(name.c_str());
        errno = savedErrno ? savedErrno : EIO;
        return {};
    }
    return name;
}

// A copy of the folder tree (folders and regular files) in `folder` under a hidden temporary name.
fs::path copyFolderBeside(const fs::path& tree, const fs::path& folder)
{
    std::string name = (folder / ".varnel-XXXXXX").string();
    if (!::mkdtemp(name.data()))
        return {};
    std::error_code error;
    fs::copy(tree, name, fs::copy_options::recursive | fs::copy_options::skip_symlinks, error);
    if (error) {
        fs::remove_all(name, error);
        errno = EIO;
        return {};
    }
    ::chmod(name.c_str(), 0755);
    return name;
}

// Moves `from` to `to`, never replacing an item there: 0, EEXIST when `to` is taken, or the errno of
// another failure.
int moveWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return errno;
    // Another file system (or one that cannot rename without replacing): a copy in the target folder
    // takes the name by a link (files) or a rename within that folder (folders).
    std::error_code error;
    const bool folder = fs::is_directory(fs::symlink_status(from, error));
    const fs::path copy = folder ? copyFolderBeside(from, to.parent_path()) : copyBeside(from, to.parent_path());
    if (copy.empty())
        return errno ? errno : EIO;
    int result = 0;
    if (folder) {
        if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            result =
                errno == EINVAL && !fs::exists(fs::symlink_status(to, error)) && ::rename(copy.c_str(), to.c_str()) == 0
                ? 0
                : errno;
        if (result != 0)
            fs::remove_all(copy, error);
    } else {
        result = ::link(copy.c_str(), to.c_str()) == 0 ? 0 : errno;
        ::unlink(copy.c_str());
    }
    if (result == 0)
        fs::remove_all(from, error);
    return result;
}

bool isMovable(const fs::path& item)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    return fs::is_regular_file(status) || fs::is_directory(status);
}

void moveBack(const std::vector<AlternateFileNameGenerator::PathPair>& placed)
{
    for (const auto& [from, to] : placed)
        if (const int failure = moveWithoutReplacing(to, from))
            VARNEL_LOG(Error, "Not moved back: " + to.string() + ": " + std::strerror(failure));
}

} // namespace

DZVConverterStatus ConvertSession::relocate(const fs::path& outputDir, const fs::path& saveDir)
{
    const AlternateFileNameGenerator generator(kCounterLimit);
    const QUrl source = QUrl::fromLocalFile(QString::fromStdString(outputDir.string()));
    const QUrl save = QUrl::fromLocalFile(QString::fromStdString(saveDir.string()));
    std::uint64_t number = 0;
    for (;;) {
        const auto pairs = generator.generateAlternatePaths(source, save, number, &number);
        if (!pairs)
            return kRelocationFailed;
        std::vector<AlternateFileNameGenerator::PathPair> placed;
        bool taken = false;
        for (const auto& [from, to] : *pairs) {
            if (!isMovable(from)) {
                VARNEL_LOG(Warning, "Left in the output folder (not a file or folder): " + from.filename().string());
                continue;
            }
            VARNEL_LOG(Debug, from.filename().string() + " -> " + to.filename().string());
            const int failure = moveWithoutReplacing(from, to);
            if (failure == EEXIST) {
                taken = true;
                break;
            }
            if (failure) {
                VARNEL_LOG(Error, std::string("Move failed: ") + std::strerror(failure));
                moveBack(placed);
                return kRelocationFailed;
            }
            placed.emplace_back(from, to);
        }
        if (!taken)
            return kConverted;
        // A name was taken meanwhile: every file moves on to the next number.
        moveBack(placed);
        if (number == kCounterLimit)
            return kRelocationFailed;
        ++number;
    }
}
