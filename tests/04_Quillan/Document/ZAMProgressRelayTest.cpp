// The relay that thins out progress reports on their way to the main thread, on a virtual clock.

#include "04_Quillan/Document/ZAMProgressRelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ZAMProgressRelayTest : public ::testing::Test {
protected:
    // Reports rate k / count at k times `interval`, from the virtual start on; answers what was relayed.
    std::vector<double> report(int count, Clock::duration interval)
    {
        std::vector<double> relayed;
        for (int k = 1; k <= count; ++k) {
            now = start + k * interval;
            const double rate = static_cast<double>(k) / count;
            if (relay.shouldRelay(rate))
                relayed.push_back(rate);
        }
        return relayed;
    }

    const Clock::time_point start = Clock::time_point() + 1h;
    Clock::time_point now = start;
    ZAMProgressRelay relay {[this] { return now; }};
};

TEST_F(ZAMProgressRelayTest, ManyFastReportsArriveThinnedInOrderAndEndAtOne)
{
    // 50,000 element ends read in two seconds.
    const std::vector<double> relayed = report(50000, 40us);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(relayed.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(relayed.begin(), relayed.end()));
    EXPECT_EQ(std::adjacent_find(relayed.begin(), relayed.end()), relayed.end());
    // A few at once, then 30 a second, and the last one.
    EXPECT_LE(relayed.size(), ZAMProgressRelay::kBurst + 2 * ZAMProgressRelay::kReportsPerSecond + 1);
    // The window still moves all along: never a twentieth of a second (2.5 % of the work) without a report.
    EXPECT_GE(relayed.size(), 2 * ZAMProgressRelay::kReportsPerSecond - 1);
    for (std::size_t index = 1; index < relayed.size(); ++index)
        EXPECT_LT(relayed[index] - relayed[index - 1], 0.025) << index;
}

TEST_F(ZAMProgressRelayTest, SlowAndFewReportsAllArrive)
{
    // The pages of a picture export, each well apart: every page reaches the window.
    EXPECT_EQ(report(10, 100ms).size(), 10u);
    relay.reset();
    // A short burst (three pages written in no time) passes whole.
    EXPECT_EQ(report(3, 0ms), (std::vector<double> {1.0 / 3.0, 2.0 / 3.0, 1.0}));
}

TEST_F(ZAMProgressRelayTest, TheCompletingReportPassesOncePerRunEvenWithoutAllowance)
{
    for (int k = 0; k < 10; ++k)
        relay.shouldRelay(0.1 * k / 10);
    EXPECT_FALSE(relay.shouldRelay(0.5));
    EXPECT_TRUE(relay.shouldRelay(1.0));
    // The same report again is not passed on twice.
    EXPECT_FALSE(relay.shouldRelay(1.0));
    // The next run (an export after a save) completes again.
    EXPECT_FALSE(relay.shouldRelay(0.2));
    EXPECT_TRUE(relay.shouldRelay(1.0));
    relay.reset();
    EXPECT_TRUE(relay.shouldRelay(1.0));
}

} // namespace
