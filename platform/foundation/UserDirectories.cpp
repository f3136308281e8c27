/*
 * Finds the user's home and documents folders from the environment, the account database and Qt,
 * with a fallback for each source that gives nothing usable.
 */
#include "platform/foundation/UserDirectories.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::filesystem::path homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // sysconf() answers -1 when the system states no limit, hence the fixed size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // The call returns 0 even when no account matches, so `found` needs its own check. pw_dir
    // points into `buffer`; the returned path copies it.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::filesystem::path documentsDirectory()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return homeDirectory() / "Documents";
    return QDir::cleanPath(documents).toStdString();
}

} // namespace platform
