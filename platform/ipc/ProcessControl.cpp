/*
 * Finds running processes through /proc, signals the ones whose executable is on a given list, and
 * starts programs by path. The base class does the filtering and ordering and reaches the system
 * through its virtual methods, which the Linux class implements. An executable's path is read from
 * the process's exe link, compared with the list, and compared once more right before the signal
 * is sent.
 */
#include "platform/ipc/ProcessControl.h"

#include <QProcess>
#include <QString>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Uses the error code form so that nothing is thrown here: a process that has ended, or whose link
// this user may not read, gives an empty path, which terminateProcesses skips.
std::filesystem::path executableOf(pid_t pid)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::filesystem::path() : path;
}

class LinuxProcessControl final : public ProcessControl {
public:
    std::vector<Process> runningProcesses() override
    {
        std::vector<Process> processes;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            // Process directories have all-digit names: "1234" passes, "self" does not. This also
            // keeps non-numeric text away from stol below.
            if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            struct stat info {};
            // A process can end between the listing and this call; it is then left out.
            if (::stat(entry.path().c_str(), &info) != 0)
                continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            processes.push_back({pid, info.st_uid, executableOf(pid)});
        }
        return processes;
    }

    uid_t currentUserID() const override { return ::getuid(); }

    bool terminate(const Process& process) override
    {
        // Opened before the executable is compared. The other way round, the number could pass to
        // another process between the comparison and the open.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
        if (pidfd < 0)
            return false;
        // The pidfd holds this very process: checked again now, the executable cannot change owner.
        const bool same = executableOf(process.pid) == process.executable;
        // SIGTERM is a request that a program may handle, so true means sent, not ended.
        const bool sent = same && ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0;
        ::close(pidfd);
        return sent;
    }

    bool launch(const std::filesystem::path& executable) override
    {
        return QProcess::startDetached(QString::fromStdString(executable.string()), {});
    }
};

} // namespace

std::vector<std::filesystem::path> ProcessControl::terminateProcesses(const std::vector<std::filesystem::path>& allowed)
{
    std::vector<std::filesystem::path> terminated;
    if (allowed.empty())
        return terminated;
    const uid_t user = currentUserID();
    for (const Process& process : runningProcesses()) {
        if (process.uid != user || process.executable.empty() || !process.executable.is_absolute())
            continue;
        if (std::find(allowed.begin(), allowed.end(), process.executable) == allowed.end())
            continue;
        // The signal comes first in the condition, so a second process of the same program is
        // still signalled although its path is already noted.
        if (terminate(process) &&
            std::find(terminated.begin(), terminated.end(), process.executable) == terminated.end())
            terminated.push_back(process.executable);
    }
    // In the order of the list.
    std::vector<std::filesystem::path> ordered;
    // With a list of A, B, A and processes found as B then A, the answer is A, B.
    for (const auto& path : allowed)
        if (std::find(terminated.begin(), terminated.end(), path) != terminated.end() &&
            std::find(ordered.begin(), ordered.end(), path) == ordered.end())
            ordered.push_back(path);
    return ordered;
}

void ProcessControl::launchApplications(const std::vector<std::filesystem::path>& paths)
{
    for (const auto& path : paths)
        if (path.is_absolute())
            launch(path);
}

ProcessControl& ProcessControl::system()
{
    static LinuxProcessControl control;
    return control;
}

} // namespace platform
