#include "platform/ui/ProgramsAskedFor.h"

#include "platform/ui/WindowSystem.h"

#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace platform {

void ProgramsAskedFor::add(std::int64_t process, std::string startupIdentifier)
{
    if (process > 0 && std::find(m_processes.begin(), m_processes.end(), process) == m_processes.end())
        m_processes.push_back(process);
    if (!startupIdentifier.empty())
        m_startupIdentifiers.push_back(std::move(startupIdentifier));
}

bool ProgramsAskedFor::claims(std::int64_t process, const std::string& startupIdentifier)
{
    if (process > 0 && std::find(m_processes.begin(), m_processes.end(), process) != m_processes.end())
        return true;
    if (startupIdentifier.empty() ||
        std::find(m_startupIdentifiers.begin(), m_startupIdentifiers.end(), startupIdentifier) ==
            m_startupIdentifiers.end())
        return false;
    add(process, {});
    return true;
}

std::string newStartupIdentifier(const std::string& programName)
{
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
    process.setProcessEnvironment(environment);
    qint64 started = 0;
    if (!process.startDetached(&started))
        return false;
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
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    return startDetached(opener, {url.toString(QUrl::FullyEncoded)}, newStartupIdentifier("xdg-open"));
}

} // namespace platform
