/*
 * Checks the geometry behind marquee selection from the lowest layer up: lines and cubic curves in
 * coefficient form, then one segment against a rectangle, then whole paths. Several curve tests
 * share one arch, whose real top and much higher control box give different answers and so show
 * which of the two decided. The y axis grows downward, so minY is the top of a rectangle. Inputs
 * that could keep a halving search going without end, such as a NaN tolerance or an infinite
 * point, are tried beside the ordinary ones.
 */
#include "04_Quillan/Graphic/ZAMCurveGeometry.h"
#include "platform/graphics/BezierTestSupport.h"

#include <limits>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

// Sums the power form p0 + t c1 + t² c2 + t³ c3. At t = 0 this is the start point, and at t = 1
// the sum of the four coefficients, which is the end point.
Point evaluate(const ParamCurve& c, double t)
{
    return {c.p0.x + t * c.c1.x + t * t * c.c2.x + t * t * t * c.c3.x,
        c.p0.y + t * c.c1.y + t * t * c.c2.y + t * t * t * c.c3.y};
}

// The arch from (0, 100) to (100, 100) with control points (0, 0) and (100, 0); its top is y = 25.
ParamCurve arch()
{
    // The coefficients come to c1 (0, -300), c2 (300, 300) and c3 (-200, 0), so at t = 0.5 y is
    // 100 - 150 + 75 = 25.
    ParamCurve c;
    param_curve(c, {0, 100}, {100, 100}, {0, 0}, {100, 0});
    return c;
}

TEST(ParamForms, LineAndCurveCoefficients)
{
    ParamLine line;
    param_line(line, {1, 2}, {4, -2});
    EXPECT_EQ(line.x0, 1);
    EXPECT_EQ(line.y0, 2);
    // A line keeps its start and the difference to its end, not the end itself: 4 - 1 = 3 and -2 -
    // 2 = -4.
    EXPECT_EQ(line.dx, 3);
    EXPECT_EQ(line.dy, -4);

    ParamCurve c;
    param_curve(c, {0, 0}, {4, 0}, {1, 2}, {3, 2}); // end point before the control points
    // With points P0 to P3 in drawing order, c1 is 3(P1 - P0) = (3, 6), c2 is 3(P0 - 2 P1 + P2) =
    // (3, -6), and c3 is what remains to the end point: (4, 0) - (3, 6) - (3, -6) = (-2, 0).
    EXPECT_EQ(c.c1, Point(3, 6));
    EXPECT_EQ(c.c2, Point(3, -6));
    EXPECT_EQ(c.c3, Point(-2, 0));
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        // The reference function takes the points in drawing order, with the end point last,
        // unlike param_curve.
        const Point a = evaluate(c, t), b = platform::test::bezierPointAt({0, 0}, {1, 2}, {3, 2}, {4, 0}, t);
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
    }
}

TEST(ParamForms, ControlBoxUsesDecimalThirdsAndMinimumOfOne)
{
    Rect box;
    ParamCurve flat;
    param_curve(flat, {0, 5}, {30, 5}, {10, 5}, {20, 5});
    paramCurveBounds(box, flat);
    EXPECT_EQ(box, Rect(0, 5, 30, 1)); // a horizontal curve: height 1 starting at 5

    // The control point (0, -30) is seen at 0.3333 of the way, not exactly one third.
    ParamCurve peak;
    // Here c1.y is 3 * -30 = -90, which puts the top of the box at -90 * 0.3333 = -29.997 instead
    // of -30. x is 0 along the whole curve, so the width is raised to 1.
    param_curve(peak, {0, 0}, {0, 0}, {0, -30}, {0, 0});
    paramCurveBounds(box, peak);
    EXPECT_DOUBLE_EQ(box.minY(), 3 * -30 * 0.3333);
    EXPECT_EQ(box.width(), 1.0);

    paramCurveBounds(box, arch());
    // This is 100 - 99.99 = 0.01, the top edge that the inside tests further down depend on.
    EXPECT_NEAR(box.minY(), 100 - 300 * 0.3333, 1e-9);
    EXPECT_NEAR(box.maxX(), 100, 1e-9);
}

TEST(ParamForms, HalvesFollowTheCurve)
{
    const ParamCurve c = arch();
    ParamCurve right;
    splitParamCurveRight(c, right);
    for (double t : {0.0, 0.3, 1.0}) {
        // Position t on the right half is 0.5 + t / 2 on the whole curve, so t = 0.3 must match
        // 0.65.
        const Point a = evaluate(right, t), b = evaluate(c, 0.5 + t / 2);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }
    ParamCurve inPlace = c;
    // Source and result may be the same object, so the split must not read a coefficient it has
    // already overwritten.
    splitParamCurveRight(inPlace, inPlace);
    EXPECT_EQ(inPlace.p0, right.p0);
    EXPECT_EQ(inPlace.c3, right.c3);
}

TEST(StraightLine, AgainstRectangleEdges)
{
    // The left and top edges belong to the rectangle. The right edge is subtler: a line that
    // reaches it from outside counts within the y range, but a vertical line or a single point
    // lying on it does not.
    const Rect r(10, 10, 20, 20); // x 10..30, y 10..30
    struct Case {
        Point a, b;
        bool hits;
        const char* what;
    };
    const Case cases[] = {
        {{15, 15}, {100, 100}, true, "starts inside"},
        {{0, 15}, {10, 15}, true, "ends on the left edge"},
        {{40, 15}, {30, 15}, true, "ends on the right edge inside the y range"},
        {{40, 30}, {30, 30}, false, "ends on the right edge at the bottom (excluded)"},
        {{40, 10}, {30, 10}, true, "ends on the right edge at the top"},
        {{20, 0}, {20, 40}, true, "vertical through the rectangle"},
        {{10, 0}, {10, 40}, true, "vertical along the left edge"},
        {{30, 0}, {30, 40}, false, "vertical along the right edge"},
        {{20, 0}, {20, 9}, false, "vertical stopping short"},
        {{0, 0}, {40, 40}, true, "diagonal through"},
        {{0, 0}, {5, 5}, false, "outside"},
        {{35, 35}, {35, 35}, false, "a point outside"},
        {{30, 20}, {30, 20}, false, "a point on the right edge"},
    };
    for (const auto& c : cases) {
        ParamLine line;
        param_line(line, c.a, c.b);
        EXPECT_EQ(straightLineIntersectsRect(line, r), c.hits) << c.what;
    }
}

TEST(CurvedLine, IntersectsFollowsTheCurveDownToTheTolerance)
{
    const ParamCurve c = arch();
    // The rectangle lies within the control box but below the curve, which runs near y = 25 here,
    // so halving has to go on until the pieces' boxes no longer reach it.
    EXPECT_FALSE(curvedLineIntersectsRect(c, 1, Rect(40, 40, 20, 20))); // under the arch
    EXPECT_TRUE(curvedLineIntersectsRect(c, 1, Rect(45, 20, 10, 10))); // across its top
    EXPECT_FALSE(curvedLineIntersectsRect(c, 1, Rect(200, 0, 10, 10)));
    // A huge tolerance stops at the first control box.
    EXPECT_TRUE(curvedLineIntersectsRect(c, 1000, Rect(40, 40, 20, 20)));

    // A box 1 wide and tolerance 1: YES as soon as the box and the rectangle intersect,
    // though the curve itself (x = 5) stays left of the rectangle.
    ParamCurve vertical;
    // The box starts at x = 5 and is widened to 1, so it covers 5 to 6. A rectangle from 5.5
    // overlaps it, while one from 6 merely touches its edge.
    param_curve(vertical, {5, 0}, {5, 100}, {5, 30}, {5, 60});
    EXPECT_TRUE(curvedLineIntersectsRect(vertical, 1, Rect(5.5, 40, 10, 10)));
    EXPECT_FALSE(curvedLineIntersectsRect(vertical, 1, Rect(6, 40, 10, 10)));
}

TEST(CurvedLine, InsideNeedsTheControlBox)
{
    const ParamCurve c = arch();
    // The curve (top at 25) lies inside, but its control box reaches up to about 0.01.
    EXPECT_FALSE(curvedLineInsideRect(c, 1, Rect(-1, 20, 102, 90)));
    // The rectangle leaves a margin of 1 at the left, right and bottom, so its top edge alone
    // decides: 0 lies above the box top of 0.01, and 0.02 below it.
    EXPECT_TRUE(curvedLineInsideRect(c, 1, Rect(-1, 0, 102, 101)));
    EXPECT_FALSE(curvedLineInsideRect(c, 1, Rect(-1, 0.02, 102, 100))); // box top is 0.01
}

TEST(CurvedLine, SmallOrBrokenTolerancesStillEnd)
{
    const ParamCurve c = arch();
    const Rect around(-1, 0, 102, 101);
    // Tolerances below 1 and NaN must give the same answers as 1. A computed box is at least 1 in
    // size, so it can never shrink to a smaller limit, and a comparison with NaN is false.
    for (double tolerance : {0.0, 0.5, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(curvedLineInsideRect(c, tolerance, around)) << tolerance;
        EXPECT_EQ(curvedLineIntersectsRect(c, tolerance, Rect(45, 20, 10, 10)),
            curvedLineIntersectsRect(c, 1, Rect(45, 20, 10, 10)));
        EXPECT_EQ(curvedLineIntersectsRect(c, tolerance, Rect(40, 40, 20, 20)),
            curvedLineIntersectsRect(c, 1, Rect(40, 40, 20, 20)));
    }
    // Halving an infinite curve does not make it smaller, so size alone cannot end the search. The
    // results are ignored because returning is the whole check.
    ParamCurve infinite;
    const double inf = std::numeric_limits<double>::infinity();
    param_curve(infinite, {0, 0}, {inf, 10}, {1, 1}, {2, 2});
    curvedLineIntersectsRect(infinite, 1, Rect(0, 0, 1e300, 1e300)); // returns at all
    curvedLineInsideRect(infinite, 1, Rect(-1e300, -1e300, inf, inf));
}

BezierPath rectPath(const Rect& r)
{
    return BezierPath::bezierPathWithRect(r);
}

TEST(PathInRect, MarqueeSelection)
{
    const Rect object(10, 10, 20, 20);
    struct Case {
        BezierPath path;
        Rect marquee;
        bool inside;
        const char* what;
    };
    BezierPath horizontal;
    horizontal.moveTo({0, 5});
    horizontal.lineTo({10, 5});
    BezierPath loneMove;
    loneMove.moveTo({500, 500});
    BezierPath noMove;
    noMove.lineTo({50, 50});
    noMove.lineTo({60, 50});
    BezierPath curve;
    curve.moveTo({0, 100});
    curve.curveTo({100, 100}, {0, 0}, {100, 0});
    BezierPath twoParts = rectPath(object);
    twoParts.moveTo({40, 40});
    twoParts.lineTo({45, 40});
    // Two rules meet in this table. A path whose outline has an area is judged by that outline, so
    // a marquee equal to it passes, right edge included. A path of zero height is judged by its
    // points, for which the right edge is outside.
    const Case cases[] = {
        {BezierPath(), Rect(0, 0, 100, 100), false, "empty path"},
        {rectPath(object), object, true, "marquee exactly the outline"},
        {rectPath(object), Rect(10, 10, 19, 20), false, "marquee one point narrower"},
        {rectPath(object), Rect(0, 0, 100, 100), true, "marquee around"},
        {horizontal, Rect(0, 0, 11, 10), true, "zero-height path decided by its points"},
        {horizontal, Rect(0, 0, 10, 10), false, "end point on the right edge"},
        {horizontal, Rect(0, 5, 11, 10), true, "start point on the top edge"},
        {loneMove, Rect(0, 0, 10, 10), true, "a lone move-to always passes"},
        {noMove, Rect(0, 0, 10, 10), false, "first element not a move-to"},
        {curve, Rect(-1, 0, 102, 101), true, "curve with its control box inside"},
        {curve, Rect(-1, 20, 102, 90), true, "curve outline inside, control box not"},
        {curve, Rect(-1, 26, 102, 90), false, "curve top sticking out"},
        {twoParts, Rect(0, 0, 46, 41), true, "both sub-paths inside"},
        {twoParts, Rect(0, 0, 44, 41), false, "second sub-path sticks out"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containPathPointInRectPath(c.marquee, c.path, 1.0), c.inside) << c.what;
    // A flat curve has an outline of zero height, so its control box (at least 1 high) decides;
    // the stroke width is the tolerance, and below 1 it still ends.
    BezierPath flat;
    // The control box covers y 5 to 6, so a marquee ending at 10 holds it and one ending at 5.5
    // does not.
    flat.moveTo({0, 5});
    flat.curveTo({30, 5}, {10, 5}, {20, 5});
    EXPECT_TRUE(containPathPointInRectPath(Rect(-1, 0, 40, 10), flat, 0.0));
    EXPECT_FALSE(containPathPointInRectPath(Rect(-1, 0, 40, 5.5), flat, 0.0));
}

TEST(PathTouchesRect, WalksElements)
{
    BezierPath triangle;
    triangle.moveTo({0, 0});
    triangle.lineTo({100, 0});
    triangle.lineTo({100, 100});
    // The copy differs from the open triangle by its closing side alone, so differing answers can
    // come from nothing else.
    BezierPath closedTriangle = triangle;
    closedTriangle.closePath();
    const Rect onDiagonal(48, 48, 4, 4); // only the closing side (100,100)-(0,0) passes here
    EXPECT_FALSE(intersectsRectWithBezier(onDiagonal, triangle));
    EXPECT_TRUE(intersectsRectWithBezier(onDiagonal, closedTriangle));
    EXPECT_TRUE(intersectsRectWithBezier(Rect(90, 40, 20, 4), triangle));
    // This rectangle lies wholly inside the triangle without touching a side: the outline counts,
    // not the filled area.
    EXPECT_FALSE(intersectsRectWithBezier(Rect(60, 10, 10, 10), closedTriangle));

    BezierPath oneElement;
    // A path of one element touches nothing, even with its point inside the rectangle, whereas the
    // containment test above lets a lone move-to pass.
    oneElement.moveTo({50, 50});
    EXPECT_FALSE(intersectsRectWithBezier(Rect(0, 0, 100, 100), oneElement));
    BezierPath noMove;
    noMove.lineTo({50, 50});
    noMove.lineTo({60, 50});
    EXPECT_FALSE(intersectsRectWithBezier(Rect(0, 0, 100, 100), noMove));
    EXPECT_FALSE(intersectsRectWithBezier(Rect(0, 0, 100, 100), BezierPath()));

    // A close after a second move-to goes back to that move-to's point, even when the first
    // sub-path was left open.
    BezierPath twoParts;
    twoParts.moveTo({0, 0});
    twoParts.lineTo({10, 0});
    twoParts.moveTo({100, 100});
    twoParts.lineTo({110, 100});
    twoParts.lineTo({110, 110});
    twoParts.closePath();
    // A close that wrongly returned to (0, 0) would cross this rectangle on its way from (110,
    // 110).
    EXPECT_FALSE(intersectsRectWithBezier(Rect(48, 48, 4, 4), twoParts));
    EXPECT_TRUE(intersectsRectWithBezier(Rect(103, 104, 2, 2), twoParts));

    // Curves are tested at the path's line width + 1.
    BezierPath arch;
    arch.moveTo({0, 100});
    arch.curveTo({100, 100}, {0, 0}, {100, 0});
    EXPECT_FALSE(intersectsRectWithBezier(Rect(40, 40, 20, 20), arch));
    EXPECT_TRUE(intersectsRectWithBezier(Rect(45, 20, 10, 10), arch));
    // The tolerance becomes 201, more than the arch's whole control box of about 100 by 100, so
    // that box is accepted without halving and the rectangle under the arch now counts as touched.
    arch.setLineWidth(200);
    EXPECT_TRUE(intersectsRectWithBezier(Rect(40, 40, 20, 20), arch));
}

} // namespace
