#pragma once

#include <QUrl>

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
class ProgramsAskedFor {
public:
    // When the process began (any measure that tells two processes of one number apart); none once it
    // has ended.
    using ProcessStart = std::function<std::optional<std::uint64_t>(std::int64_t process)>;

    explicit ProgramsAskedFor(ProcessStart processStart = processStartTime);

    // A process that has ended already is not added; its startup identifier is.
    void add(std::int64_t process, std::string startupIdentifier);
    // Whether another program's window, with its process (0: unknown) and its startup identifier
    // (empty: none), is one of a program asked for.
    bool claims(std::int64_t process, const std::string& startupIdentifier);
    // Forgets the processes that have ended.
    void forgetEnded();
    bool empty() const { return m_processes.empty() && m_startupIdentifiers.empty(); }

    // The start of a process of this system (/proc/<process>/stat: clock ticks after boot); none when
    // no such process runs.
    static std::optional<std::uint64_t> processStartTime(std::int64_t process);

private:
    struct Process {
        std::int64_t number = 0;
        std::uint64_t start = 0;
    };
    // Whether the process is the one of that number that was added.
    bool runs(const Process& process) const;

    ProcessStart m_processStart;
    std::vector<Process> m_processes;
    std::vector<std::string> m_startupIdentifiers;
};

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
