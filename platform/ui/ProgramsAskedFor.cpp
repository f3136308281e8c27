/*
 * Remembers the programs the user started from this one, so that a process met later can be
 * recognised as one of theirs. Each start makes a new identifier, passes it on in two environment
 * variables and reports the process to the shared window system. claims() matches a process or
 * identifier against those noted, then falls back to identifiers the process inherited. A process
 * is kept by number and start time together, because the system reuses numbers.
 */
#include "platform/ui/ProgramsAskedFor.h"

#include "platform/ui/WindowSystem.h"

#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace platform {

ProgramsAskedFor::ProgramsAskedFor(ProcessStart processStart, ProcessAskedBy processAskedBy)
    : m_processStart(std::move(processStart)), m_processAskedBy(std::move(processAskedBy))
{
}

std::vector<std::string> ProgramsAskedFor::processAskedByVariable(std::int64_t process)
{
    if (process <= 0)
        return {};
    std::ifstream file("/proc/" + std::to_string(process) + "/environ", std::ios::binary);
    const std::string prefix = std::string(kAskedForVariable) + "=";
    std::vector<std::string> identifiers;
    // Entries in environ end with a null byte, not a newline. A file that cannot be opened gives
    // an empty list.
    for (std::string entry; std::getline(file, entry, '\0');) {
        if (!entry.starts_with(prefix))
            continue;
        // The value can hold several identifiers parted by spaces, since startDetached() appends
        // its own to the one it inherited.
        std::istringstream words(entry.substr(prefix.size()));
        for (std::string word; words >> word;)
            identifiers.push_back(word);
    }
    return identifiers;
}

std::optional<std::uint64_t> ProgramsAskedFor::processStartTime(std::int64_t process)
{
    if (process <= 0)
        return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), {});
    // pid (comm) state ppid ...: the command's name may hold spaces and parentheses, so the fields are
    // counted from its closing parenthesis; the start is the 22nd field, the 20th after it.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    // A process that has ended but was not reaped yet (zombie, dead) runs no more.
    std::string state;
    if (!(fields >> state) || state == "Z" || state == "X" || state == "x")
        return std::nullopt;
    // The state counts as the first of the 20 fields, so a full read leaves the start time in
    // `field`.
    std::string field = state;
    int read = 1;
    while (read < 20 && fields >> field)
        ++read;
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
    // A line cut short or a field that is not wholly a number gives no start time rather than a
    // wrong one.
    if (read < 20 || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return start;
}

bool ProgramsAskedFor::runs(const Process& process) const
{
    // False when the process has ended, and also when its number now belongs to a newer process,
    // whose start time differs.
    return m_processStart(process.number) == process.start;
}

void ProgramsAskedFor::add(std::int64_t process, std::string startupIdentifier)
{
    // A process that has already ended is not noted, but its identifier below still is, so a
    // program it handed over to can be recognised by that.
    const std::optional<std::uint64_t> start = process > 0 ? m_processStart(process) : std::nullopt;
    if (start && std::none_of(m_processes.begin(), m_processes.end(), [&](const Process& known) {
            return known.number == process && known.start == *start;
        }))
        m_processes.push_back({process, *start});
    if (!startupIdentifier.empty())
        m_startupIdentifiers.push_back({std::move(startupIdentifier), std::chrono::steady_clock::now()});
}

bool ProgramsAskedFor::seeIdentifier(const std::string& identifier)
{
    const auto found = std::find_if(m_startupIdentifiers.begin(), m_startupIdentifiers.end(),
        [&](const StartupIdentifier& given) { return given.text == identifier; });
    if (identifier.empty() || found == m_startupIdentifiers.end())
        return false;
    // Ends the wait in awaitsWindow() for this identifier. It stays in the list, so later uses of
    // it are still recognised.
    found->seen = true;
    return true;
}

bool ProgramsAskedFor::awaitsWindow(std::chrono::steady_clock::time_point now) const
{
    // The time limit keeps a program that never shows its identifier from holding up the wait for
    // good; the identifier itself can still be claimed later.
    return std::any_of(m_startupIdentifiers.begin(), m_startupIdentifiers.end(),
        [&](const StartupIdentifier& given) { return !given.seen && now - given.given < kStartupWait; });
}

void ProgramsAskedFor::forgetEnded()
{
    std::erase_if(m_processes, [this](const Process& process) { return !runs(process); });
}

bool ProgramsAskedFor::claims(std::int64_t process, const std::string& startupIdentifier)
{
    if (process > 0) {
        // Must come first: the search below compares numbers alone and would take a new process
        // with a reused number for the ended one.
        forgetEnded();
        if (std::any_of(m_processes.begin(), m_processes.end(),
                [&](const Process& known) { return known.number == process; })) {
            // The process is enough for the claim; this call only marks the identifier as seen.
            seeIdentifier(startupIdentifier);
            return true;
        }
    }
    // Its own identifier, else one it inherited from a program asked for that started it.
    bool known = seeIdentifier(startupIdentifier);
    // seeIdentifier() stands before the || so that it runs for each inherited identifier and marks
    // every match as seen, not just the first.
    if (!known && process > 0)
        for (const std::string& identifier : m_processAskedBy(process))
            known = seeIdentifier(identifier) || known;
    if (!known)
        return false;
    // From here on the process is recognised by its number, even when it gives no identifier. None
    // is passed, as the matching one is already listed.
    add(process, {});
    return true;
}

std::string newStartupIdentifier(const std::string& programName)
{
    // The list of identifiers is split at spaces, so a space in the name would break one in two.
    // Process number and microseconds tell starts apart: "my_tool" from process 42 at 1000 gives
    // "my-tool-42-1000".
    std::string name;
    for (const char c : programName)
        name += (c == ' ' || c == '_') ? '-' : c;
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return name + "-" + std::to_string(::getpid()) + "-" + std::to_string(now.count());
}

namespace {

bool startDetached(const QString& program, const QStringList& arguments, const std::string& startupIdentifier)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromStdString(startupIdentifier));
    const QString askedFor = QString::fromLatin1(kAskedForVariable);
    const QString inherited = environment.value(askedFor);
    // Inherited identifiers are kept in front, so the new program can be recognised by each
    // program in the chain: "a-1-5" and a new "b-2-9" become "a-1-5 b-2-9".
    environment.insert(
        askedFor, (inherited.isEmpty() ? QString() : inherited + u' ') + QString::fromStdString(startupIdentifier));
    process.setProcessEnvironment(environment);
    qint64 started = 0;
    if (!process.startDetached(&started))
        return false;
    // Comes after the start because the process number is not known before it, and a failed start
    // leaves nothing noted.
    WindowSystem::shared().noteProgramAskedFor(started, startupIdentifier);
    return true;
}

} // namespace

bool startProgramAskedFor(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return startDetached(
        QString::fromStdString(program.string()), list, newStartupIdentifier(program.filename().string()));
}

bool openUrlAskedFor(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open Qt opens the address itself, and no process or identifier is noted here.
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The process noted is xdg-open; a browser it launches inherits the environment variable and
    // can be recognised through that.
    return startDetached(opener, {url.toString(QUrl::FullyEncoded)}, newStartupIdentifier("xdg-open"));
}

} // namespace platform
