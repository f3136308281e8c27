#include "04_Quillan/Window/ZAMWindowGrip.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Rect;
using platform::Size;
using namespace ZAMWindowGrip;

namespace {

struct OverlapCase {
    Point press;
    Direction firstWins;
    Direction laterWins;
};

} // namespace

// A frame 8 x 8 with bands of 5 on every side: the bands overlap in the middle, where the two windows
// that grip this way disagree on which band wins.
TEST(ZAMWindowGripTest, OverlappingBandsGoToTheFirstOrTheLaterBand)
{
    const Rect frame(100, 100, 8, 8);
    const Bands bands {5, 5, 5, 5};
    const OverlapCase cases[] = {
        {Point(104, 101), kLeftBottom, kRightBottom}, // x in both side bands, y in the bottom band only
        {Point(101, 104), kLeftBottom, kTop}, // y in both bands: the later top band takes the edge alone
        {Point(104, 104), kLeftBottom, kTop},
        {Point(107, 107), kRightTop, kRightTop}, // only the right and top bands
        {Point(99, 120), kNone, kNone},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
        EXPECT_EQ(directionAtPoint(frame, c.press, bands, Overlap::kFirstBandWins), c.firstWins);
        EXPECT_EQ(directionAtPoint(frame, c.press, bands, Overlap::kLaterBandWins), c.laterWins);
    }
}

TEST(ZAMWindowGripTest, AResizeMovesOnlyTheGrippedEdgesWithinTheLimits)
{
    const Rect frame(100, 100, 300, 200);
    const Size minimum(100, 100);
    const Size maximum(1000, 400);
    EXPECT_EQ(resizedFrame(frame, kRightTop, 50, 30, minimum, maximum), Rect(100, 100, 350, 230));
    EXPECT_EQ(resizedFrame(frame, kLeftBottom, 50, 30, minimum, maximum), Rect(150, 130, 250, 170));
    // The low edges stop at the minimum and the maximum; the high edges stay where they were.
    EXPECT_EQ(resizedFrame(frame, kLeft, 250, 0, minimum, maximum), Rect(300, 100, 100, 200));
    EXPECT_EQ(resizedFrame(frame, kBottom, 0, -500, minimum, maximum), Rect(100, -100, 300, 400));
    EXPECT_EQ(resizedFrame(frame, kRight, -500, 0, minimum, maximum), Rect(100, 100, 100, 200));
    // No edge held: only the limits apply.
    EXPECT_EQ(resizedFrame(Rect(0, 0, 50, 500), kNone, 10, 10, minimum, maximum), Rect(0, 0, 100, 400));
}
