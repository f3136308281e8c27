#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Ending and starting other programs of this user by the exact path of their executable. Only
// programs whose path is on the caller's list are touched, only processes of the current user,
// signals go through a pidfd (a pid reused meanwhile is never hit) and programs start by path,
// without a shell.
class ProcessControl {
public:
    struct Process {
        pid_t pid = 0;
        uid_t uid = 0;
        // The process's executable (/proc/<pid>/exe); empty when it cannot be read.
        std::filesystem::path executable;
    };

    virtual ~ProcessControl() = default;

    // Sends SIGTERM to every process of the current user whose executable is exactly one of
    // `allowed`; answers the executables of the processes signalled, each once, in list order.
    std::vector<std::filesystem::path> terminateProcesses(const std::vector<std::filesystem::path>& allowed);
    // Starts each program by its path; only absolute paths are started.
    void launchApplications(const std::vector<std::filesystem::path>& paths);

    // The running processes.
    virtual std::vector<Process> runningProcesses() = 0;
    virtual uid_t currentUserID() const = 0;
    // SIGTERM to the process, provided it still runs `executable`; false when it was not sent.
    virtual bool terminate(const Process& process) = 0;
    virtual bool launch(const std::filesystem::path& executable) = 0;

    // The machine's processes through /proc, pidfd_open and pidfd_send_signal; programs started
    // detached with QProcess.
    static ProcessControl& system();
};

} // namespace platform
