/*
 * Turns the command line into absolute paths and settles which process opens them. The claim on
 * the bus name decides: a start that gets the name runs and opens files through its delegate,
 * while one that finds it held sends its paths over the bus. Paths are made absolute first,
 * because the receiving process may have another working folder.
 */
#include "04_Quillan/App/QuillanCommandLine.h"

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanCompanionLink.h"

#include "platform/ipc/InterProcessService.h"

#include <QStringList>

namespace QuillanCommandLine {

std::vector<std::string> files(const QStringList& arguments, const std::filesystem::path& workingFolder)
{
    std::vector<std::string> result;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const std::filesystem::path file(arguments[index].toStdString());
        if (file.empty())
            continue;
        // Normalizing works on the text alone, without the disk: "../a.txt" in /home/u becomes
        // /home/a.txt.
        result.push_back((file.is_absolute() ? file : workingFolder / file).lexically_normal().string());
    }
    return result;
}

void openFiles(QuillanAppDelegate& delegate, const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        delegate.zam_openFile(file);
}

Start claimProgram()
{
    using Claim = platform::InterProcessService::BusNameClaim;
    switch (platform::InterProcessService::claimBusName(QuillanCompanionLink::kMainServiceName)) {
    case Claim::HeldByAnother: return Start::HandOver;
    case Claim::NoSessionBus: qWarning("No session bus: this program cannot tell whether another one runs"); break;
    case Claim::Claimed: break;
    }
    return Start::Run;
}

bool handOver(const std::vector<std::string>& files)
{
    const platform::InterProcessProxy running(QuillanCompanionLink::kMainServiceName);
    bool handed = true;
    for (const std::string& file : files) {
        // A failure does not end the loop: later files are still offered, each with its own
        // patience, and the result stays false.
        if (!running.callWhenOffered("zam_openFile", {QString::fromStdString(file)}, kHandOverPatience)) {
            qWarning("The running program did not take \"%s\"", file.c_str());
            handed = false;
        }
    }
    if (handed)
        qInfo("Quillan runs already: %zu file(s) handed to it", files.size());
    return handed;
}

} // namespace QuillanCommandLine
