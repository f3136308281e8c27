// Programs the user asked for from ours: which windows of other programs belong to them, and the
// startup identifier a program asked for is started with.

#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/WindowSystem.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <csignal>
#include <unistd.h>

TEST(ProgramsAskedForTest, AWindowBelongsToAProgramAskedForByItsProcessOrItsStartupIdentifierWhileItRuns)
{
    // The processes running, by number, with their starts.
    std::map<std::int64_t, std::uint64_t> running {{100, 7}, {400, 9}};
    platform::ProgramsAskedFor programs([&](std::int64_t process) -> std::optional<std::uint64_t> {
        const auto found = running.find(process);
        return found == running.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
    });
    EXPECT_TRUE(programs.empty());
    programs.add(100, "converter-1");
    // The desktop's opener, ended by the time it is noted: its identifier is kept, its number is not.
    programs.add(150, "opener-2");
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::int64_t process;
        std::string startupIdentifier;
        bool claimed;
    } cases[] = {
        {"the process started", {}, 100, "", true},
        {"an unknown process without identifier", {}, 200, "", false},
        {"an identifier of another launch", {}, 300, "other-9", false},
        {"the number of the opener, which had ended", [&] { running[150] = 3; }, 150, "", false},
        // A browser started by the desktop's opener carries the identifier the opener was given...
        {"the identifier given", {}, 400, "opener-2", true},
        // ... and its process's later windows come in front too, without it.
        {"a later window of that process", {}, 400, "", true},
        {"a window that tells no process", {}, 0, "", false},
        {"the process started, once it has ended", [&] { running.erase(100); }, 100, "", false},
        {"its number given to another process later", [&] { running[100] = 11; }, 100, "", false},
        {"the browser's number given to another process", [&] { running[400] = 12; }, 400, "", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.meanwhile)
            each.meanwhile();
        EXPECT_EQ(programs.claims(each.process, each.startupIdentifier), each.claimed);
    }
    EXPECT_NE(platform::newStartupIdentifier("Varnel"), platform::newStartupIdentifier("Varnel"));
}

// A process's start tells it apart from a later process of the same number: this process's start is read, one
// that does not run has none.
TEST(ProgramsAskedForTest, TheStartOfAProcessIsReadFromTheSystem)
{
    const std::optional<std::uint64_t> own = platform::ProgramsAskedFor::processStartTime(::getpid());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(platform::ProgramsAskedFor::processStartTime(::getpid()), own);
    QProcess child;
    child.start("/bin/sh", {"-c", "read line"});
    ASSERT_TRUE(child.waitForStarted(5000));
    const std::optional<std::uint64_t> started = platform::ProgramsAskedFor::processStartTime(child.processId());
    ASSERT_TRUE(started.has_value());
    EXPECT_GE(*started, *own);
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_FALSE(platform::ProgramsAskedFor::processStartTime(child.processId()).has_value());
    EXPECT_FALSE(platform::ProgramsAskedFor::processStartTime(0).has_value());
}

// The program is started with its startup identifier in DESKTOP_STARTUP_ID, and the window system
// knows its process and identifier: its process until it ends, its identifier after.
TEST(ProgramsAskedForTest, AProgramAskedForIsStartedWithItsStartupIdentifier)
{
    platform::InMemoryWindowSystem windows;
    platform::ScopedWindowSystem installed(windows);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string written = folder.filePath("written").toStdString();
    const std::string done = folder.filePath("done").toStdString();
    ASSERT_TRUE(platform::startProgramAskedFor("/bin/sh",
        {"-c", "printf '%s %s' \"$$\" \"$DESKTOP_STARTUP_ID\" > \"$0\"; touch \"$1\"; exec sleep 60", written, done}));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return std::filesystem::exists(done); }));
    std::ifstream file(written);
    std::int64_t process = 0;
    std::string identifier;
    file >> process >> identifier;
    ASSERT_GT(process, 0);
    const auto end = qScopeGuard([&] { ::kill(static_cast<pid_t>(process), SIGKILL); });
    EXPECT_EQ(identifier.rfind("sh-", 0), 0u) << identifier;
    platform::ProgramsAskedFor& programs = windows.programsAskedFor();
    EXPECT_TRUE(programs.claims(process, ""));
    ::kill(static_cast<pid_t>(process), SIGTERM);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return !programs.claims(process, ""); }))
        << "the process is forgotten once it has ended";
    EXPECT_TRUE(programs.claims(99999999, identifier));
}
