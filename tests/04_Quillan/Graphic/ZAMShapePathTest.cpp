/*
 * Tests rectangles, ellipses and triangles by creating them with a simulated drag and then
 * checking bounds, hit tests, erasing and rendered pixels. The drag helper runs the begin, drag
 * and end calls in the order the shapes expect, and nearly all tests start from it. A hit test
 * answers 12 for a hit and 0 for a miss. Erasing answers with an empty list when the shape goes
 * away whole and with no value when it is left alone.
 */
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "GraphicTestSupport.h"
#include "conversion/testkit/CaseNames.h"

using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

// Width, colour and the aspect mark are set before beginCreating, so they apply during the whole
// drag. One intermediate point near the middle is passed, so the shape has to replace an earlier
// end point and not only take the last one.
template <class Shape>
std::shared_ptr<Shape> drag(Point from, Point to, double width = 2.0, bool fixedAspect = false)
{
    auto shape = std::make_shared<Shape>();
    shape->setStrokeWidth(width);
    shape->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    shape->setFixedAspect(fixedAspect);
    shape->beginCreating(from);
    shape->dragCreating(Point((from.x + to.x) / 2 + 0.25, (from.y + to.y) / 2));
    shape->endCreating(to);
    return shape;
}

// One drag that starts at the origin: where it ends, where the end point lands once the square is
// enforced, and the resulting bounds with the smaller corner as origin.
struct AspectCase {
    Point drag;
    Point constrained;
    Rect bounds;
};

class FixedAspect : public ::testing::TestWithParam<AspectCase> {};

// The side is the longer of the two distances and each axis keeps its sign, so (10, -30) becomes
// (30, -30) with bounds (0, -30, 30, 30). A distance of zero counts as negative: (0, 20) becomes
// (-20, 20). The triangle keeps the plain drag, with each side at least 1, so (0, 20) gives it a
// width of 1.
TEST_P(FixedAspect, SquareGrowsIntoTheQuadrantOfTheDrag)
{
    const auto& c = GetParam();
    EXPECT_EQ(ZAMRectanglePath::updatePointToFixedAspectToPoint({0, 0}, c.drag), c.constrained);
    EXPECT_EQ(drag<ZAMRectanglePath>({0, 0}, c.drag, 2, true)->bounds(), c.bounds);
    EXPECT_EQ(drag<ZAMCirclePath>({0, 0}, c.drag, 2, true)->bounds(), c.bounds);
    // The triangle ignores the mark.
    EXPECT_EQ(drag<ZAMTrianglePath>({0, 0}, c.drag, 2, true)->bounds(),
        Rect(std::min(0.0, c.drag.x), std::min(0.0, c.drag.y), std::max(1.0, std::abs(c.drag.x)),
            std::max(1.0, std::abs(c.drag.y))));
}

INSTANTIATE_TEST_SUITE_P(Quadrants, FixedAspect,
    ::testing::Values(AspectCase {{30, 10}, {30, 30}, {0, 0, 30, 30}},
        AspectCase {{10, -30}, {30, -30}, {0, -30, 30, 30}}, AspectCase {{0, 20}, {-20, 20}, {-20, 0, 20, 20}},
        AspectCase {{20, 0}, {20, -20}, {0, -20, 20, 20}}, AspectCase {{-30, 10}, {-30, 30}, {-30, 0, 30, 30}},
        AspectCase {{-10, -10}, {-10, -10}, {-10, -10, 10, 10}}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.drag.x, info.param.drag.y); });

TEST(ShapeCreation, SizesBelowOneAndRepeatedPoints)
{
    // The drag is 0.5 wide. The ellipse widens its stored bounds to 1, while the rectangle below
    // keeps 0.5 and widens only the path it draws.
    auto circle = drag<ZAMCirclePath>({5, 5}, {5.5, 40});
    EXPECT_EQ(circle->bounds(), Rect(5, 5, 1, 35));
    auto rectangle = drag<ZAMRectanglePath>({5, 5}, {5.5, 40});
    EXPECT_EQ(rectangle->bounds(), Rect(5, 5, 0.5, 35));
    EXPECT_EQ(rectangle->bezierPathForDrawing()->bounds(), Rect(5, 5, 1, 35));
}

TEST(EllipseHitTest, BandOrWholeOval)
{
    auto thin = drag<ZAMCirclePath>({0, 0}, {40, 8}, 2);
    EXPECT_EQ(thin->hitTestRadius({20, 4}, 0), 12) << "height not above 10: the whole oval";
    EXPECT_EQ(thin->hitTestRadius({20, -4.9}, 0), 0) << "outside the coarse hit";
    EXPECT_EQ(thin->hitTestRadius({20, -0.9}, 0), 12);

    // At 100 points high the unfilled ellipse is hit only near its line: 4 points inside the top
    // edge is a hit, 6 points is a miss.
    auto ring = drag<ZAMCirclePath>({0, 0}, {100, 100}, 2); // h = 5
    EXPECT_EQ(ring->hitTestRadius({50, 50}, 0), 0);
    EXPECT_EQ(ring->hitTestRadius({50, 4}, 0), 12);
    EXPECT_EQ(ring->hitTestRadius({50, 6}, 0), 0);
    EXPECT_EQ(ring->hitTestRadius({50, -0.9}, 0), 12);
    EXPECT_EQ(ring->hitTestRadius({50, -2.5}, 1), 0) << "the radius serves the coarse hit only";
    // With radius 1 a point 2 above the top edge still hits, while 2.5 above misses.
    EXPECT_EQ(ring->hitTestRadius({50, -2}, 1), 12);
    ring->setFillColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(ring->hitTestRadius({50, 50}, 0), 12);

    auto erased = ring->erasePrePtRadius({50, -3}, {}, 4);
    ASSERT_TRUE(erased);
    EXPECT_TRUE(erased->empty());
    EXPECT_FALSE(ring->erasePrePtRadius({50, -5}, {}, 4));
}

TEST(RectangleHitTest, OutlineBandAndFilledInside)
{
    auto box = drag<ZAMRectanglePath>({0, 0}, {100, 100}, 2); // R = 0.5 + 5
    // The band reaches 5.5 points inward from the edge at x = 0, so 5.4 hits and 5.6 misses.
    EXPECT_EQ(box->hitTestRadius({5.4, 50}, 0), 12);
    EXPECT_EQ(box->hitTestRadius({5.6, 50}, 0), 0);
    EXPECT_EQ(box->hitTestRadius({50, 50}, 0), 0);
    box->setFillColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(box->hitTestRadius({50, 50}, 0), 12);

    auto turned = drag<ZAMRectanglePath>({0, 0}, {100, 20}, 2);
    turned->setRotate(90);
    // Turned about (50, 10): the long edges run vertically at x = 40 and x = 60.
    EXPECT_EQ(turned->hitTestRadius({40, 10}, 0), 12);
    // The centre is 10 points from the long edges and so beyond the band. The next point, (10, 0),
    // lies on the outline as it was before the turn and must miss now.
    EXPECT_EQ(turned->hitTestRadius({50, 10}, 0), 0);
    EXPECT_EQ(turned->hitTestRadius({10, 0}, 0), 0);

    auto erased = turned->erasePrePtRadius({60, 30}, {}, 3);
    ASSERT_TRUE(erased);
    EXPECT_TRUE(erased->empty());
    EXPECT_FALSE(turned->erasePrePtRadius({50, 10}, {}, 3));
}

// The direction comes from the vertical sense of the drag: toward larger y gives an upper
// triangle, with its apex at the smaller y, and toward smaller y gives the other one. Once
// creation has ended the direction is fixed, and it has to survive resizing and the property
// dictionary.
TEST(TriangleDirection, FollowsTheDragUntilSettled)
{
    auto down = drag<ZAMTrianglePath>({0, 100}, {100, 0});
    EXPECT_FALSE(down->isUpper());
    EXPECT_TRUE(down->isFixDirection());
    auto up = drag<ZAMTrianglePath>({0, 0}, {100, 100});
    EXPECT_TRUE(up->isUpper());

    // While creating, every outline re-derives the direction.
    ZAMTrianglePath creating;
    creating.beginCreating({0, 50});
    creating.dragCreating({20, 80});
    // Called for its side effect, the result is dropped: asking for the outline is what updates
    // isUpper while the drag is going on.
    creating.bezierPathForDrawing();
    EXPECT_TRUE(creating.isUpper());
    creating.dragCreating({20, 10});
    creating.bezierPathForDrawing();
    EXPECT_FALSE(creating.isUpper());

    down->beginResizing();
    down->resize(Rect(0, 0, 200, 300));
    down->endResizing();
    // Asks for the outline again after the resize, which would flip the triangle if the direction
    // were still derived at this point.
    down->bezierPathForDrawing();
    EXPECT_FALSE(down->isUpper());
    EXPECT_EQ(down->bounds(), Rect(0, 0, 200, 300));

    auto rebuilt = ZAMGraphic::graphicWithClassNameProperty("ZAMTrianglePath", down->property());
    EXPECT_FALSE(std::static_pointer_cast<ZAMTrianglePath>(rebuilt)->isUpper());
}

TEST(TriangleGeometry, CircumscribedBoundsCoverTheMitreSpikes)
{
    // The triangle covers x 10 to 70 and y 20 to 60. Its grown bounds add 15 left and right, 13.33
    // beyond the apex and 5 beyond the base, so the width is 60 + 30 = 90 and the height 40 +
    // 13.33 + 5 = 58.33. Turning it upside down swaps the two vertical margins.
    auto triangle = drag<ZAMTrianglePath>({10, 20}, {70, 60}, 2);
    ASSERT_TRUE(triangle->isUpper());
    const Rect bounds = triangle->calcCircumscribedBounds(0);
    EXPECT_NEAR(bounds.minX(), 10 - 15, 1e-9);
    EXPECT_NEAR(bounds.minY(), 20 - 13.3333333333, 1e-9);
    EXPECT_NEAR(bounds.width(), 90, 1e-9);
    EXPECT_NEAR(bounds.height(), 58.3333333333, 1e-9);

    triangle->setIsUpper(false);
    const Rect lower = triangle->calcCircumscribedBounds(0);
    EXPECT_NEAR(lower.minY(), 20 - 5, 1e-9);
    EXPECT_NEAR(lower.height(), 58.3333333333, 1e-9);

    triangle->setDrawScale(2);
    // The handle margin is 12 divided by the draw scale, so 6 at scale 2. A scale of 0 must not
    // divide and leaves the full 12.
    EXPECT_NEAR(triangle->handleBounds().minX(), 10 - 15 - 6, 1e-9);
    triangle->setDrawScale(0);
    EXPECT_NEAR(triangle->handleBounds().minX(), 10 - 15 - 12, 1e-9) << "no draw scale: undivided margin";
    EXPECT_EQ(triangle->rotateBoundsForCalcGrouping(), triangle->calcCircumscribedBounds(0));
}

TEST(TriangleHitTest, BandInwardPolygonAndSmallTriangles)
{
    auto big = drag<ZAMTrianglePath>({0, 0}, {200, 200}, 2); // apex up at (100, 0), band 5
    EXPECT_EQ(big->hitTestRadius({100, 150}, 0), 0) << "inside, away from the edges";
    EXPECT_EQ(big->hitTestRadius({100, 198}, 0), 12) << "near the base";
    EXPECT_EQ(big->hitTestRadius({100, 207}, 0), 0);
    big->setFillColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(big->hitTestRadius({100, 150}, 0), 12);

    // The largest circle that fits into this triangle has a radius of about 3.7, so moving the
    // edges inward by 5 leaves nothing. With radius 1 an inner polygon still exists, and (6, 9), 3
    // points above the base, lies inside it.
    auto small = drag<ZAMTrianglePath>({0, 0}, {12, 12}, 2);
    EXPECT_FALSE(small->pointsOnInsideRadius(true, 5).has_value());
    EXPECT_EQ(small->hitTestRadius({6, 9}, 0), 12) << "no inward polygon: hit anywhere inside";
    EXPECT_TRUE(ZAMTrianglePath::bezierPathWithPoints(std::nullopt).isEmpty());

    EXPECT_FALSE(small->erasePrePtRadius({6, 9}, {}, 1)) << "inside the inward polygon for radius 1";
    auto erased = small->erasePrePtRadius({6, 11.5}, {}, 1);
    ASSERT_TRUE(erased);
    EXPECT_TRUE(erased->empty());
}

TEST(TriangleGeometry, GroupingResizeNeedsOneByOne)
{
    ZAMTrianglePath triangle;
    EXPECT_FALSE(triangle.isGroupingResizePossible(Rect(0, 0, 0.5, 40)));
    EXPECT_TRUE(triangle.isGroupingResizePossible(Rect(0, 0, 1, 1)));
    EXPECT_TRUE(ZAMRectanglePath().isGroupingResizePossible(Rect(0, 0, 0.5, 0.5)));
}

TEST(ShapeDrawing, FilledAndStrokedUnderTheirRotation)
{
    auto box = drag<ZAMRectanglePath>({20, 40}, {80, 60}, 4);
    box->setFillColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    box->setRotate(90);
    auto image = graphic_test::renderGraphics(100, 100, {box});
    EXPECT_EQ(image.pixel(50, 30), qRgb(255, 0, 0)) << "turned: the box now spans y 20..80";
    EXPECT_EQ(image.pixel(30, 50), qRgb(255, 255, 255));
    // The turned top edge lies at y = 20 and the stroke of 4 covers 18 to 22, so this pixel shows
    // the stroke and not the red fill.
    EXPECT_EQ(image.pixel(50, 20), qRgb(0, 0, 0));

    // An ellipse thinner than its stroke is filled through in the stroke colour.
    auto dot = drag<ZAMCirclePath>({45, 45}, {51, 51}, 20);
    auto dotImage = graphic_test::renderGraphics(100, 100, {dot});
    EXPECT_EQ(dotImage.pixel(48, 48), qRgb(0, 0, 0));
    // The clip reaches 10 + 1 points above the top edge at 45, which is y = 34, so row 33 stays
    // white.
    EXPECT_EQ(dotImage.pixel(48, 33), qRgb(255, 255, 255)) << "clipped to the bounds grown by half the stroke + 1";

    // The triangle's sharp corners are cut at the circumscribed bounds.
    auto sharp = drag<ZAMTrianglePath>({40, 10}, {44, 90}, 20);
    auto sharpImage = graphic_test::renderGraphics(100, 100, {sharp});
    const Rect clip = sharp->calcCircumscribedBounds(0);
    EXPECT_EQ(graphic_test::inkedPixels(sharpImage.copy(0, 0, 100, int(clip.minY()) - 1)), 0);
    EXPECT_GT(graphic_test::inkedPixels(sharpImage), 500);
}

} // namespace
