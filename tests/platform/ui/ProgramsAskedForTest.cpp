// Programs the user asked for from ours: which windows of other programs belong to them, and the
// startup identifier a program asked for is started with.

#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/WindowSystem.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

TEST(ProgramsAskedForTest, AWindowBelongsToAProgramAskedForByItsProcessOrItsStartupIdentifier)
{
    platform::ProgramsAskedFor programs;
    EXPECT_TRUE(programs.empty());
    programs.add(100, "converter-1");
    const struct {
        const char* what;
        std::int64_t process;
        std::string startupIdentifier;
        bool claimed;
    } cases[] = {
        {"the process started", 100, "", true},
        {"an unknown process without identifier", 200, "", false},
        {"an identifier of another launch", 300, "other-9", false},
        // A browser started by the desktop's opener carries the identifier the opener was given...
        {"the identifier given", 400, "converter-1", true},
        // ... and its process's later windows come in front too, without it.
        {"a later window of that process", 400, "", true},
        {"a window that tells no process", 0, "", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(programs.claims(each.process, each.startupIdentifier), each.claimed);
    }
    EXPECT_NE(platform::newStartupIdentifier("Varnel"), platform::newStartupIdentifier("Varnel"));
}

// The program is started with its startup identifier in DESKTOP_STARTUP_ID, and the window system
// knows its process and identifier.
TEST(ProgramsAskedForTest, AProgramAskedForIsStartedWithItsStartupIdentifier)
{
    platform::InMemoryWindowSystem windows;
    platform::ScopedWindowSystem installed(windows);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string written = folder.filePath("written").toStdString();
    const std::string done = folder.filePath("done").toStdString();
    ASSERT_TRUE(platform::startProgramAskedFor(
        "/bin/sh", {"-c", "printf '%s %s' \"$$\" \"$DESKTOP_STARTUP_ID\" > \"$0\"; touch \"$1\"", written, done}));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return std::filesystem::exists(done); }));
    std::ifstream file(written);
    std::int64_t process = 0;
    std::string identifier;
    file >> process >> identifier;
    EXPECT_GT(process, 0);
    EXPECT_EQ(identifier.rfind("sh-", 0), 0u) << identifier;
    platform::ProgramsAskedFor& programs = windows.programsAskedFor();
    EXPECT_TRUE(programs.claims(process, ""));
    EXPECT_TRUE(programs.claims(99999999, identifier));
}
