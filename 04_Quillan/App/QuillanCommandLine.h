#pragma once

// The program's command line: `Quillan FILE...` opens each file as the menu application's
// "zam_openFile" request would (the same checks and refusals, logged). One program runs per user:
// the first start holds the bus name of the main service from the start, and a later start hands
// its files to that program over the session bus instead of running beside it.

#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class QuillanAppDelegate;

namespace QuillanCommandLine {

// How long a later start waits for a first one that is still starting to offer its service.
inline constexpr std::chrono::seconds kHandOverPatience {20};

// The files named by the arguments after the program's name, each made absolute against the working
// folder (empty arguments are dropped); whether they exist and open is checked where they are opened.
std::vector<std::string> files(const QStringList& arguments, const std::filesystem::path& workingFolder);

// Opens the files one after the other through the delegate's "zam_openFile".
void openFiles(QuillanAppDelegate& delegate, const std::vector<std::string>& files);

// What a start does: run the program, or hand its files to the one that runs.
enum class Start { Run, HandOver };
// Claims the main service's bus name for this program. Without a session bus the program runs on its
// own.
Start claimProgram();
// Hands each file to the running program's "zam_openFile"; false (logged) when it did not take them all.
bool handOver(const std::vector<std::string>& files);

} // namespace QuillanCommandLine
