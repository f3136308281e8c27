/*
 * Checks whether the left and right buttons are reported as swapped, first through the cache that
 * limits how often its source is asked, then against a real X server. The cache test uses a
 * counting source and a clock it moves by hand, so it does not sleep; the server test changes the
 * pointer mapping and puts it back.
 */
#include "platform/input/PointerButtonMapping.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

class CountingMapping final : public platform::PointerButtonMapping {
public:
    bool isLeftRightSwapped() override
    {
        ++asked;
        return answer;
    }
    bool answer = false;
    int asked = 0;
};

} // namespace

TEST(CachedPointerButtonMappingTest, AsksItsSourceAtMostOncePerPeriod)
{
    auto source = std::make_shared<CountingMapping>();
    // The clock function captures this by reference, so adding to it moves the cache's time.
    std::chrono::steady_clock::time_point now {10s};
    platform::CachedPointerButtonMapping cached(source, 1s, [&] { return now; });

    EXPECT_FALSE(cached.isLeftRightSwapped());
    source->answer = true;
    now += 999ms;
    EXPECT_FALSE(cached.isLeftRightSwapped()) << "within the second the last answer stands";
    EXPECT_EQ(source->asked, 1);
    // 999 ms + 1 ms is exactly the period: at its end the source is asked again.
    now += 1ms;
    EXPECT_TRUE(cached.isLeftRightSwapped());
    EXPECT_EQ(source->asked, 2);
}

TEST(XPointerButtonMappingTest, ReadsTheSwapFromTheServersPointerMapping)
{
    // Changes the pointer mapping of the display it is given: runs only on the private server the test
    // command starts for it.
    if (!std::getenv("QUILLAN_PRIVATE_X_SERVER"))
        GTEST_SKIP() << "needs the private X server of the test command";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    unsigned char original[256];
    const int buttons = XGetPointerMapping(display, original, sizeof original);
    ASSERT_GE(buttons, 3);

    auto mapping = platform::makeXPointerButtonMapping();
    EXPECT_FALSE(mapping->isLeftRightSwapped());
    unsigned char swapped[256];
    std::copy(original, original + buttons, swapped);
    // Index 0 is the left button and index 2 the right, so a mapping of 1, 2, 3 becomes 3, 2, 1.
    std::swap(swapped[0], swapped[2]);
    ASSERT_EQ(XSetPointerMapping(display, swapped, buttons), MappingSuccess);
    XSync(display, False);
    // The same object sees the change, so it must not keep its first answer.
    EXPECT_TRUE(mapping->isLeftRightSwapped());
    XSetPointerMapping(display, original, buttons);
    XCloseDisplay(display);

    EXPECT_FALSE(platform::makeXPointerButtonMapping(":4321")->isLeftRightSwapped()) << "no such display: not swapped";
}
