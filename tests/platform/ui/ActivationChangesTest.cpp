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
