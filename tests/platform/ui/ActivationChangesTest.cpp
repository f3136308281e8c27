// The application's activation as the delegate hears it: a loss that lasts, and none for the focus
// passing through none of our windows.

#include "platform/ui/ActivationChanges.h"

#include "platform/foundation/VirtualTimerScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ActivationChangesTest : public ::testing::Test {
protected:
    std::vector<std::string> taken() { return std::exchange(heard, {}); }

    platform::VirtualTimerScheduler scheduler;
    platform::ScopedMainTimerScheduler installed {scheduler};
    std::vector<std::string> heard;
    platform::ActivationChanges changes {[this](bool active) { heard.push_back(active ? "active" : "resigned"); }};
};

} // namespace

TEST_F(ActivationChangesTest, ALossCountsOnceItHasLastedAndAPassageThroughNoneIsNoLoss)
{
    changes.noteActive(true);
    changes.noteActive(true);
    EXPECT_THAT(taken(), ElementsAre("active"));

    // The window manager passes the focus through none of our windows.
    changes.noteActive(false);
    scheduler.advanceBy(platform::ActivationChanges::kSettleTime - 1ms);
    changes.noteActive(true);
    scheduler.advanceBy(1s);
    EXPECT_THAT(taken(), IsEmpty());

    // Another program takes the focus: the loss is told once, and the return after it.
    changes.noteActive(false);
    scheduler.advanceBy(100ms);
    changes.noteActive(false);
    scheduler.advanceBy(platform::ActivationChanges::kSettleTime - 100ms);
    EXPECT_THAT(taken(), ElementsAre("resigned"));
    changes.noteActive(false);
    scheduler.advanceBy(1s);
    changes.noteActive(true);
    EXPECT_THAT(taken(), ElementsAre("active"));
}

TEST_F(ActivationChangesTest, ALossIsAResignationWhenAnotherProgramHoldsTheKeyboardAsItSettles)
{
    // Who holds the keyboard when the loss begins and when it has lasted: only another program's
    // holding it then ends the activation.
    struct Case {
        bool atTheLoss;
        bool asItSettles;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {}},
        {false, true, {"resigned"}},
        {true, true, {"resigned"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.atTheLoss) + " then " + std::to_string(test.asItSettles));
        bool elsewhere = test.atTheLoss;
        std::vector<std::string> told;
        platform::ActivationChanges judged {
            [&](bool active) { told.push_back(active ? "active" : "resigned"); }, [&] { return elsewhere; }};
        judged.noteActive(true);
        told.clear();
        judged.noteActive(false);
        scheduler.advanceBy(platform::ActivationChanges::kSettleTime - 1ms);
        elsewhere = test.asItSettles;
        scheduler.advanceBy(1s);
        EXPECT_EQ(told, test.told);
        // Kept active, the application is told nothing as it takes the focus again.
        told.clear();
        judged.noteActive(true);
        EXPECT_EQ(told, test.told.empty() ? std::vector<std::string>() : std::vector<std::string> {"active"});
    }
}
