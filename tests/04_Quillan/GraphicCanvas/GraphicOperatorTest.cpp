// The move, resize and rotate operators on plain drawing objects.

#include "04_Quillan/GraphicCanvas/GraphicOperator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Point;
using platform::Rect;

// Runs the move, resize and rotate operators on bare rectangles, without a canvas or pens, and
// compares the bounds or the rotation with worked numbers. An operator takes its objects when it
// is made and is then driven by start, optional drags and end; the change follows from the points
// given after start. The helper registers the built-in classes on each call, so the tests need no
// fixture.
std::shared_ptr<ZAMGraphic> rectangle(const Rect& bounds, double rotate = 0.0, bool fixedAspect = false)
{
    registerBuiltInGraphicClasses();
    auto made = ZAMGraphicClassRegistry::makeGraphic("ZAMRectanglePath");
    made->setStrokeWidth(2.0);
    made->setBounds(bounds);
    made->setRotate(rotate);
    made->setFixedAspect(fixedAspect);
    return made;
}

TEST(ResizeOperatorTest, ScreenPartsFollowTheRotationQuarters)
{
    struct Case {
        std::int64_t part;
        long rotate;
        std::int64_t screen;
    };
    // Each quarter adds 2 to the part, wrapping after 8, so 7 at 90 degrees gives 9 - 8 = 1. The
    // cases on both sides of 135, 215 and 305 pin down where the next quarter begins.
    for (const Case& test : {Case {1, 0, 1}, Case {7, 90, 1}, Case {1, 135, 3}, Case {1, 136, 5}, Case {1, 215, 5},
             Case {1, 216, 7}, Case {1, 305, 7}, Case {1, 306, 1}, Case {8, 90, 2}}) {
        EXPECT_EQ(ResizeOperator::convertPart(test.part, test.rotate), test.screen) << test.part << "@" << test.rotate;
        EXPECT_EQ(ResizeOperator::reverseConvertPart(test.screen, test.rotate), test.part)
            << test.screen << "@" << test.rotate;
    }
}

TEST(ResizeOperatorTest, AnOppositeHandleStaysWhereItWas)
{
    struct Case {
        std::int64_t part;
        Point delta;
        Rect expected;
    };
    // Part 5 moves the lower right corner, so both sides grow. Part 1 moves the upper left one,
    // leaving 100 - 30 by 50 - 10. Part 4 is the right side and ignores the vertical 10.
    for (const Case& test : {Case {5, Point(30, 10), Rect(100, 100, 130, 60)},
             Case {1, Point(30, 10), Rect(130, 110, 70, 40)}, Case {4, Point(30, 10), Rect(100, 100, 130, 50)}}) {
        auto graphic = rectangle(Rect(100, 100, 100, 50));
        ResizeOperator resize({graphic}, test.part);
        resize.start(Point(0, 0), 0);
        // No drag comes before, so end must apply the step itself.
        resize.end(test.delta, 0);
        EXPECT_EQ(graphic->bounds(), test.expected) << test.part;
    }
}

TEST(ResizeOperatorTest, AFixedAspectObjectTakesTheLargerSide)
{
    auto corner = rectangle(Rect(100, 100, 100, 50), 0.0, true);
    ResizeOperator byCorner({corner}, 5);
    byCorner.start(Point(0, 0), 0);
    byCorner.end(Point(30, 10), 0);
    // The corner asks for 130 by 60, and the larger one goes to both sides.
    EXPECT_EQ(corner->bounds().size, platform::Size(130, 130));

    auto side = rectangle(Rect(100, 100, 100, 50), 0.0, true);
    ResizeOperator bySide({side}, 6);
    bySide.start(Point(0, 0), 0);
    bySide.end(Point(0, 20), 0);
    // On a side handle the dragged side decides: 50 + 20 = 70, although the width was 100.
    EXPECT_EQ(side->bounds().size, platform::Size(70, 70));
}

TEST(ResizeOperatorTest, APartOutsideTheHandlesGivesNoAnchor)
{
    const ZAMGraphic::ResizePoints points {};
    EXPECT_FALSE(ResizeOperator::anchorPointWithPart(-9, 0, points).has_value());
    EXPECT_FALSE(ResizeOperator::anchorPointWithPart(9, 0, points).has_value());
    EXPECT_TRUE(ResizeOperator::anchorPointWithPart(0, 0, points).has_value());
}

TEST(RotateOperatorTest, TurningAcrossTheTopFoldsTheRotation)
{
    auto graphic = rectangle(Rect(100, 100, 100, 100), 10.0);
    RotateOperator rotate({graphic}, *graphic, 9);
    const Point centre(150, 150);
    // A point on a circle of 50 around the centre, counted clockwise from the top, since y grows
    // downwards.
    const auto at = [&](double degrees) {
        const double radians = degrees * std::numbers::pi / 180.0;
        return Point(centre.x + 50 * std::sin(radians), centre.y - 50 * std::cos(radians));
    };
    rotate.start(at(359), 0);
    rotate.drag(at(1), 0);
    // From 359 to 1 the raw difference is -358. Folding adds 360, so the object turns by 2, from
    // 10 to 12.
    EXPECT_NEAR(graphic->rotateDoubleValue(), 10.0 - 358.0 + 360.0, 1e-6);
    // A drag across the exact centre keeps the angle finite.
    rotate.drag(centre, 0);
    rotate.end(at(90), 0);
    EXPECT_TRUE(std::isfinite(graphic->rotateDoubleValue()));
    // The centre has no angle, and passing it must not cost any: from 1 to 90 adds exactly 89.
    EXPECT_NEAR(graphic->rotateDoubleValue(), 10.0 - 358.0 + 360.0 + 89.0, 1e-6);
}

TEST(MoveOperatorTest, EveryObjectMovesByThePensStep)
{
    auto first = rectangle(Rect(10, 10, 20, 20));
    auto second = rectangle(Rect(100, 10, 20, 20));
    MoveOperator move({first, second}, 12);
    move.start(Point(15, 15), 0);
    move.drag(Point(25, 20), 0);
    move.end(Point(25, 20), 0);
    // The step is (10, 5) for both objects. Ending where the last drag was adds nothing.
    EXPECT_EQ(first->bounds().origin, Point(20, 15));
    EXPECT_EQ(second->bounds().origin, Point(110, 15));
}

} // namespace
