#pragma once

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The programs the user asked for from ours (the converter started from the menu, a page opened in
// the desktop's browser): their windows show in front of ours, which otherwise float above other
// programs. A program is known by the process we started, and by the startup identifier it was given
// as the desktop's startup notification has it: DESKTOP_STARTUP_ID in its environment, which toolkits
// write on their first window (_NET_STARTUP_ID) and hand on to the programs they start in turn (a
// browser started by the desktop's opener). A window that carries an identifier we gave makes its
// process one asked for too, so that its later windows come in front as well. A process is known by
// its number and the time it began: once it has ended it is forgotten, so that an unrelated program
// that is given the same number later is not taken for it.
// A program that a program asked for starts in turn (the viewer the converter's privacy link opens, through
// the desktop's opener) belongs to what the user asked for too: the identifiers we gave go into the
// environment of the program started as "QUILLAN_ASKED_FOR" (joined by spaces to those it held), which
// its own programs inherit, while toolkits take DESKTOP_STARTUP_ID out of theirs.
// A startup identifier no window has carried yet is waited for a while (kStartupWait): a program that
// runs already may take the request and write it on a window it had (the converter started a second
// time hands the request to the running one).
class ProgramsAskedFor {
public:
    // When the process began (any measure that tells two processes of one number apart); none once it
    // has ended.
    using ProcessStart = std::function<std::optional<std::uint64_t>(std::int64_t process)>;
    // The startup identifiers in the process's "QUILLAN_ASKED_FOR" (none without it).
    using ProcessAskedBy = std::function<std::vector<std::string>(std::int64_t process)>;

    explicit ProgramsAskedFor(
        ProcessStart processStart = processStartTime, ProcessAskedBy processAskedBy = processAskedByVariable);

    // A process that has ended already is not added; its startup identifier is.
    void add(std::int64_t process, std::string startupIdentifier);
    // Whether another program's window, with its process (0: unknown) and its startup identifier
    // (empty: none), is one of a program asked for.
    bool claims(std::int64_t process, const std::string& startupIdentifier);
    // Forgets the processes that have ended.
    void forgetEnded();
    bool empty() const { return m_processes.empty() && m_startupIdentifiers.empty(); }
    // Whether an identifier given less than kStartupWait before `now` has not been seen on a window yet.
    bool awaitsWindow(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const;
    static constexpr std::chrono::seconds kStartupWait {30};

    // The start of a process of this system (/proc/<process>/stat: clock ticks after boot); none when
    // no such process runs.
    static std::optional<std::uint64_t> processStartTime(std::int64_t process);
    // The identifiers of the process's "QUILLAN_ASKED_FOR" (/proc/<process>/environ).
    static std::vector<std::string> processAskedByVariable(std::int64_t process);

private:
    struct Process {
        std::int64_t number = 0;
        std::uint64_t start = 0;
    };
    // Whether the process is the one of that number that was added.
    bool runs(const Process& process) const;

    struct StartupIdentifier {
        std::string text;
        std::chrono::steady_clock::time_point given;
        bool seen = false;
    };
    // Marks the identifier seen on a window; whether it is one we gave.
    bool seeIdentifier(const std::string& identifier);

    ProcessStart m_processStart;
    ProcessAskedBy m_processAskedBy;
    std::vector<Process> m_processes;
    std::vector<StartupIdentifier> m_startupIdentifiers;
};

// The variable that names, in a program's environment, the startup identifiers of the programs asked for
// from ours that it descends from.
inline constexpr const char* kAskedForVariable = "QUILLAN_ASKED_FOR";

// A startup identifier for a program started now, unique on the display: the program's name, our
// process and the time in microseconds. No _TIME part: the time of the user's action is not known here,
// and a wrong one would cost the program the focus.
std::string newStartupIdentifier(const std::string& programName);

// Starts the program the user asked for, detached, with an argument list (no shell), its startup
// identifier in its environment; the shared window system shows its windows in front of ours.
// Whether it started.
bool startProgramAskedFor(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Opens a page or file the user asked for with the desktop's opener (xdg-open), as a program asked
// for; without that opener, through Qt's desktop services. Whether it was handed over.
bool openUrlAskedFor(const QUrl& url);

} // namespace platform
